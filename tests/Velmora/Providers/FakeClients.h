/*
 * Lets routing be tested without a network, with the provider's name as the one script.
 * fakeProvider() puts the name into ordinary settings, makeFakeClient() reads it back to pick a
 * client class, and the client answers supportsModel() from the same string. Calls that would
 * reach a service give a fixed failure or an empty result, so a test can judge only which client
 * was chosen.
 */
#pragma once

// Clients that stand for a provider in routing tests: they serve the models
// listed in the provider's name ("serves gpt-4o o3") and offer the media
// interfaces the name mentions ("+speech", "+transcription", "+image").

#include "Foundation/Error.h"
#include "LLMClients/ImageClient.h"
#include "LLMClients/LLMClient.h"
#include "LLMClients/SpeechClient.h"
#include "LLMClients/TranscriptionClient.h"
#include "Velmora/Providers/LLMProvider.h"

#include <QSet>

#include <memory>

namespace velmora::test {

class FakeClient : public LLMClient {
public:
    explicit FakeClient(QString name) : m_name(std::move(name)) {}
    QString name() const override { return m_name; }
    bool supportsModel(const QString &model) const override
    {
        // The first word is a label and is dropped. The rest must match as whole words in the same
        // case: "a gpt-4o" serves "gpt-4o" but not "gpt-4", and a name without a space serves
        // nothing.
        return m_name.split(u' ').mid(1).contains(model);
    }
    QCoro::Task<EventChannel<StreamEvent>> stream(ChatCompletionsRequest) override
    {
        // The task itself completes normally; the error travels inside the returned channel.
        co_return EventChannel<StreamEvent>::failed(std::make_exception_ptr(Error(QStringLiteral("fake"))));
    }

private:
    QString m_name;
};

class FakeSpeechClient : public FakeClient, public SpeechClient {
public:
    using FakeClient::FakeClient;
    QStringList voices() const override { return {QStringLiteral("alloy")}; }
    QCoro::Task<QByteArray> speech(QString, std::optional<QString>, QString, std::optional<QString>) override
    {
        co_return QByteArray();
    }
};

class FakeTranscriptionClient : public FakeClient, public TranscriptionClient {
public:
    using FakeClient::FakeClient;
    QCoro::Task<EventChannel<TranscriptionChunk>> transcribe(TranscriptionRequest, std::stop_token) override
    {
        co_return EventChannel<TranscriptionChunk>::failed(std::make_exception_ptr(Error(QStringLiteral("fake"))));
    }
};

class FakeImageClient : public FakeClient, public ImageClient {
public:
    using FakeClient::FakeClient;
    QCoro::Task<QList<GeneratedImage>> generateImages(QString, QString) override { co_return {}; }
};

inline std::shared_ptr<LLMClient> makeFakeClient(const LLMProviderSettings &settings)
{
    const QString name = settings.name();
    // The first mark found wins, so a name with both "+speech" and "+image" gets a speech client
    // only.
    if (name.contains(u"+speech"))
        return std::make_shared<FakeSpeechClient>(name);
    if (name.contains(u"+transcription"))
        return std::make_shared<FakeTranscriptionClient>(name);
    if (name.contains(u"+image"))
        return std::make_shared<FakeImageClient>(name);
    return std::make_shared<FakeClient>(name);
}

inline LLMProvider fakeProvider(const QString &name, QUuid id = QUuid::createUuid())
{
    // The vendor is the same for every fake, so only the name and id tell them apart. The default
    // id is made anew at each call.
    return {id, LLMProviderSettings(LLMVendor::groq, APIKeyProviderSettings(name, LLMVendor::groq))};
}

} // namespace velmora::test
