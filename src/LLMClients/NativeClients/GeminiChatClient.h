#pragma once

// The Gemini generateContent protocol as a chat backend: a chat request
// becomes a Gemini request (system instruction, turns with their function
// calls and responses, tools, thinking settings per model family) and the
// reply's chunks become the normalized stream events. The same client speaks
// (a speech-capable model's AUDIO reply) and paints (an image model's inline
// images).

#include "GeminiSDK/GeminiClient.h"
#include "LLMClients/ImageClient.h"
#include "LLMClients/LLMClient.h"
#include "LLMClients/SpeechClient.h"

namespace velmora {

class GeminiChatClient : public ComposedLLMClient, public SpeechClient, public ImageClient {
public:
    explicit GeminiChatClient(GeminiClient client) : m_client(std::move(client)) {}

    const GeminiClient &client() const { return m_client; }
    void setAllowsKeyInTheClear(bool allowed) { m_client.setAllowsKeyInTheClear(allowed); }

    QString name() const override { return QStringLiteral("Gemini"); }
    // Ids beginning "gemini" (case-sensitive) and the client's custom models.
    bool supportsModel(const QString &model) const override;
    QCoro::Task<QStringList> fetchModels() override;
    QCoro::Task<EventChannel<StreamingEventType>> streamingEvents(ChatCompletionsRequest request) override;

    // Through a GeminiSpeechClient over this client, made for the call.
    QStringList voices() const override;
    QCoro::Task<QByteArray> speech(QString model, std::optional<QString> voice, QString text,
                                   std::optional<QString> instructions) override;
    QCoro::Task<EventChannel<QByteArray>> streamSpeech(QString model, std::optional<QString> voice, QString text,
                                                       std::optional<QString> instructions) override;

    // One image per inline image of the answer, in order; only the first
    // carries the answer's text as its revised prompt. The whole call fails
    // as the client's does when no image came.
    QCoro::Task<QList<GeneratedImage>> generateImages(QString prompt, QString model) override;
    // The same as the images arrive; only the very first image of the whole
    // stream carries a revised prompt. Nothing at all is no failure here.
    QCoro::Task<EventChannel<GeneratedImage>> streamImages(QString prompt, QString model) override;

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
