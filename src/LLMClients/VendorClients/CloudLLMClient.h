#pragma once

// The vendor's own cloud: one service, reached with the user's cloud token,
// that relays several vendors' models, each under a path of its own. The model
// chooses the protocol: Claude models speak the Claude Messages protocol under
// "/claude/v1", Gemini models the Gemini protocol under "/gemini", GPT models
// the Responses protocol under "/openai/v1", and every other model chat
// completions at the base URL.

#include "LLMClients/ChatCompletions/OpenAICompatibleCompletion.h"
#include "LLMClients/ImageGenerationPayload.h"
#include "LLMClients/MediaClients/OpenAICompatibleImageAdapter.h"
#include "LLMClients/MediaClients/OpenAICompatibleSpeechAdapter.h"
#include "LLMClients/MediaClients/OpenAICompatibleTranscription.h"
#include "LLMClients/ServiceAddresses.h"

#include <optional>

namespace velmora {

class GeminiChatClient;

class CloudLLMClient : public OpenAICompatibleCompletion,
                       public OpenAICompatibleImageAdapter,
                       public OpenAICompatibleSpeechAdapter,
                       public OpenAICompatibleTranscription {
public:
    enum class Route { claude, gemini, responses, chatCompletions };
    // Images: "gpt-…" and "dall…" models through the OpenAI images road under
    // "/openai/v1", "gemini-…" through Gemini, anything else the cloud's own request.
    enum class ImageRoute { openAI, gemini, cloud };

    // imageBase: where the cloud's own image requests go, whatever the base URL.
    CloudLLMClient(std::optional<QString> token, QString baseURL,
                   QString imageBase = QString::fromUtf16(Constants::cloudAPIBaseURL));

    QString name() const override { return QStringLiteral("Cloud"); }
    // Ids beginning with "gpt", "o1", "o3", "claude", "gemini", "grok",
    // "deepseek", "qwen", "moonshot" or "kimi".
    bool supportsModel(const QString &model) const override;
    QString baseURL() const override { return m_baseURL; }
    // The bearer token when there is one, and the cloud's fixed fields:
    // content type, accept, connection and the user's locale.
    HttpHeaders headers() const override;
    std::unique_ptr<ChatCompletionsEncoder> makeEncoder(ChatCompletionsRequest request) const override;
    // The route of the request's model; Claude, Gemini and GPT models through
    // a Claude, Gemini or Responses client made for the reply.
    QCoro::Task<EventChannel<StreamingEventType>> streamingEvents(ChatCompletionsRequest request) override;
    // Its routes have no road on the calling thread: stream() carries every reply.
    bool streamingEventsHere(ChatCompletionsRequest, const RawEventSink &) override { return false; }

    // "claude-…" to Claude, "gemini-…" to Gemini, "gpt-…" without
    // "search-preview" to Responses; everything else to chat completions.
    static Route route(const QString &model);
    static ImageRoute imageRoute(const QString &model);

    // By the image route. The cloud's own request answers every image of
    // its answer (none is no failure); its stream holds them all at once.
    // Gemini models through a Gemini client made for the call.
    QCoro::Task<QList<GeneratedImage>> generateImages(QString prompt, QString model) override;
    QCoro::Task<EventChannel<GeneratedImage>> streamImages(QString prompt, QString model) override;

    // The base URL with its path replaced ("/claude/v1", "/gemini",
    // "/openai/v1"); the built-in cloud address with that path when the base
    // URL has no host.
    QString claudeBaseURL() const { return derivedBaseURL(u"/claude/v1"); }
    QString geminiBaseURL() const { return derivedBaseURL(u"/gemini"); }
    QString openAIBaseURL() const { return derivedBaseURL(u"/openai/v1"); }

    // POST "/1/images/generations" under the image base with the payload. Throws
    // OpenAIError for any answer but 200, DecodingError for an unreadable one.
    QCoro::Task<ImageResponse> requestImages(ImageGenerationPayload payload) const;

    const std::optional<QString> &token() const { return m_token; }

private:
    QString derivedBaseURL(QStringView path) const;
    // The OpenAI client of the first image route: the token as key, the
    // OpenAI base of the cloud.
    std::unique_ptr<OpenAICompatibleProtocol> openAIImageClient() const;
    GeminiChatClient geminiClient() const;
    static ImageGenerationPayload imagePayload(QString prompt, QString model);

    std::optional<QString> m_token;
    QString m_baseURL;
    QString m_imageBase;
};

} // namespace velmora
