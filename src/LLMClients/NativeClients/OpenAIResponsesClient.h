#pragma once

// A chat held through an OpenAI-style Responses endpoint: the chat request
// becomes Responses parameters (system messages as "developer" items, tool
// calls and results as items, efforts as reasoning settings) and the answer's
// events become the normalized stream events.

#include "LLMClients/LLMClient.h"
#include "OpenAISDK/ResponsesClient.h"

namespace velmora {

class OpenAIResponsesClient : public ComposedLLMClient {
public:
    // The public API base of OpenAI (path "/v1").
    static QString defaultBaseURL();

    // The base as given, or the default when absent.
    static OpenAIResponsesClient withBaseURL(QString apiKey, std::optional<QString> baseURL);
    // A non-empty custom domain overrides the default base's scheme, host
    // and port (and path when it has one); else the default base.
    static OpenAIResponsesClient withCustomDomain(QString apiKey, std::optional<QString> customDomain);
    explicit OpenAIResponsesClient(ResponsesClient client);

    const ResponsesClient &client() const { return m_client; }
    void setAllowsKeyInTheClear(bool allowed) { m_client.setAllowsKeyInTheClear(allowed); }

    QString name() const override { return QStringLiteral("OpenAIResponses"); }
    bool supportsModel(const QString &) const override { return true; }
    QCoro::Task<EventChannel<StreamingEventType>> streamingEvents(ChatCompletionsRequest request) override;

    // The parameters a chat request is sent as ("stream" is set by the client).
    static ResponseCreateParams makeParams(const ChatCompletionsRequest &request);

private:
    ResponsesClient m_client;
};

} // namespace velmora
