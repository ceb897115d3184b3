#pragma once

// The Reka chat API as a chat backend: text only (no tools, images or
// reasoning), a conversation that strictly alternates user and assistant, and
// a reply whose chunks may repeat the text so far.

#include "Foundation/Json.h"
#include "LLMClients/LLMClient.h"

#include <QStringList>

#include <functional>

namespace velmora {

class RekaClient : public ComposedLLMClient {
public:
    // The vendor's public API (scheme and host).
    static QString defaultBaseURL();

    RekaClient(QString apiKey, QStringList customModels, QString baseURL = defaultBaseURL());

    const QString &apiKey() const { return m_apiKey; }
    const QStringList &customModels() const { return m_customModels; }

    QString name() const override { return QStringLiteral("Reka"); }
    // Ids beginning "reka" (case-sensitive) and the custom models.
    bool supportsModel(const QString &model) const override;
    // The vendor's ids (entries without one skipped); the custom models are not added.
    QCoro::Task<QStringList> fetchModels() override;
    bool listsModels() const override { return true; }
    // Fails before anything is sent when no user message is left to send.
    QCoro::Task<EventChannel<StreamingEventType>> streamingEvents(ChatCompletionsRequest request) override;

    // Strictly alternating, from and to a user message: a message is kept
    // when its role is the one expected next; a last assistant message goes.
    static QList<ChatMessage> alternatingMessages(const QList<ChatMessage> &messages);
    // The JSON body of a request (temperature clamped to 0...2, no max_tokens).
    static OrderedJson makeBody(const ChatCompletionsRequest &request);
    // An OpenAI-style error body fails first (even with 200); another status
    // than 200 fails with httpError and the message of a flat body.
    static void validate(const QByteArray &body, int statusCode);

private:
    QString m_apiKey;
    QStringList m_customModels;
    QString m_baseURL;
};

// The events of one reply, fed line by line: what a line stands for, or the
// error that ends the reply. Kept apart from the transfer so that its rules
// can be checked line by line.
class RekaEventMapper {
public:
    using Sink = std::function<void(StreamingEventType &&)>;
    explicit RekaEventMapper(Sink sink) : m_sink(std::move(sink)) {}

    // Throws OpenAIError (an error line or body) or DecodingError (a line
    // that is neither skipped nor a chunk).
    void line(QByteArrayView raw);

private:
    Sink m_sink;
    bool m_started = false;
    QString m_previous;
};

} // namespace velmora
