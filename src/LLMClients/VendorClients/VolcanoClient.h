#pragma once

#include "LLMClients/MediaClients/OpenAICompatibleSpeechAdapter.h"
#include "LLMClients/MediaClients/OpenAICompatibleTranscription.h"
#include "LLMClients/VendorClients/BearerKeyClient.h"

#include <QMap>

namespace velmora {

// Volcano Engine: the user's deployments, each an endpoint id the vendor
// knows mapped to the model name the user picks. Chat sends the endpoint id;
// everything else in the system, the reply included, uses the model name.
class VolcanoClient : public BearerKeyClient<OpenAICompatibleCompletion>,
                     public OpenAICompatibleSpeechAdapter,
                     public OpenAICompatibleTranscription {
public:
    using LLMClient::stream;

    static constexpr char16_t defaultBaseURL[] = u"https://ark.cn-beijing.volces.com/api/v3";

    explicit VolcanoClient(QString apiKey, QMap<QString, QString> modelMapping = {},
                           QString baseURL = QString::fromUtf16(defaultBaseURL))
        : BearerKeyClient(std::move(apiKey), {}, std::move(baseURL)), m_modelMapping(std::move(modelMapping))
    {
    }

    QString name() const override { return QStringLiteral("Volcano"); }
    // The model names of the mapping, not the endpoint ids.
    bool supportsModel(const QString &model) const override;
    // Sends the endpoint id of the first entry (in key order) whose model name
    // is the request's model; a model the mapping lacks goes unchanged.
    QCoro::Task<EventChannel<StreamEvent>> stream(ChatCompletionsRequest request) override;
    // One "hello" to the first endpoint id of the mapping, whatever model is
    // given; (false, "No available model") without a request when the mapping is empty.
    QCoro::Task<TestResult> test(QString model, std::stop_token stop = {}) override;

    const QMap<QString, QString> &modelMapping() const { return m_modelMapping; }

protected:
    // Its model mapping lives in stream(), which carries every reply.
    bool readHere(ChatCompletionsRequest, const EventSink *, const TextSink *) override { return false; }

private:
    QMap<QString, QString> m_modelMapping;
};

} // namespace velmora
