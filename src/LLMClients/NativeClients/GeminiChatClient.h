#pragma once

// The Gemini generateContent protocol as a chat backend: a chat request
// becomes a Gemini request (system instruction, turns with their function
// calls and responses, tools, thinking settings per model family) and the
// reply's chunks become the normalized stream events.

#include "GeminiSDK/GeminiClient.h"
#include "LLMClients/LLMClient.h"

namespace velmora {

class GeminiChatClient : public ComposedLLMClient {
public:
    explicit GeminiChatClient(GeminiClient client) : m_client(std::move(client)) {}

    const GeminiClient &client() const { return m_client; }

    QString name() const override { return QStringLiteral("Gemini"); }
    // Ids beginning "gemini" (case-sensitive) and the client's custom models.
    bool supportsModel(const QString &model) const override;
    QCoro::Task<QStringList> fetchModels() override;
    QCoro::Task<EventChannel<StreamingEventType>> streamingEvents(ChatCompletionsRequest request) override;

    // Every tool call of an assistant turn gets its functionCall part, and a
    // tool result is named by the function of the call it answers (found by
    // the call's id earlier in the conversation), as the protocol pairs them.
    // A turn left without any part is not sent.
    static GeminiGenerateContentRequest makeRequest(const ChatCompletionsRequest &request);
    static std::optional<GeminiGenerationConfig::ThinkingConfig> thinkingConfig(const QString &model,
                                                                                 ChatCompletionsRequest::ThinkingEffort effort);

private:
    GeminiClient m_client;
};

} // namespace velmora
