#pragma once

// OpenRouter, which serves many vendors' models under vendor-qualified ids
// ("anthropic/claude-sonnet-4.5"). Plain ids are qualified before every chat,
// two headers name the application, its error bodies are dug for the message
// of the provider behind it, and models come from its public catalogue.

#include "LLMClients/ServiceAddresses.h"
#include "LLMClients/MediaClients/OpenAICompatibleSpeechAdapter.h"
#include "LLMClients/MediaClients/OpenAICompatibleTranscription.h"
#include "LLMClients/VendorClients/BearerKeyClient.h"

namespace velmora {

class OpenRouterClient : public BearerKeyClient<OpenAICompatibleCompletion>,
                        public OpenAICompatibleSpeechAdapter,
                        public OpenAICompatibleTranscription {
public:
    // The catalogue's answer; entries without an id are skipped.
    struct ModelResult {
        struct Model {
            std::optional<QString> id;
            friend bool operator==(const Model &, const Model &) = default;
            static Model fromJson(const OrderedJson &value, KeyStyle style);
            OrderedJson toJson(KeyStyle style) const;
        };
        std::optional<QList<Model>> data;
        friend bool operator==(const ModelResult &, const ModelResult &) = default;
        static ModelResult fromJson(const OrderedJson &value, KeyStyle style);
        OrderedJson toJson(KeyStyle style) const;
    };

    // catalogueBase: where the model catalogue is asked for, whatever the base URL.
    explicit OpenRouterClient(QString apiKey, QStringList customModels = {},
                              QString baseURL = QString::fromUtf16(openRouterAPIBase),
                              QString catalogueBase = QString::fromUtf16(openRouterAPIBase));

    QString name() const override { return QStringLiteral("OpenRouter"); }
    bool supportsModel(const QString &model) const override;
    // The key, the product's site as "HTTP-Referer" and "X-Title": "Velmora".
    HttpHeaders headers() const override;
    ResponseCheck responseCheck() const override { return &check; }
    std::unique_ptr<ChatCompletionsEncoder> makeEncoder(ChatCompletionsRequest request) const override;
    // GET on the catalogue, without the key; checked like a chat answer.
    QCoro::Task<QStringList> fetchModels() override;
    bool listsModels() const override { return true; }

    // The router's id for a model: an id holding "/" is kept; otherwise the
    // vendor's prefix ("openai/", "anthropic/" with the dotted Claude version,
    // "google/", ...). A Claude model asked to reason gets the ":thinking"
    // variant; absent, fast and none do not.
    static QString mapModelID(const QString &model, std::optional<ChatCompletionsRequest::ThinkingEffort> effort);
    // The message of the provider behind the router, carried as JSON text in
    // the body's error.metadata.raw; nullopt when the body holds none.
    static std::optional<QString> upstreamErrorMessage(const QByteArray &body);
    // The upstream message as apiError whatever the status; else the check of
    // errorBodyCheck().
    static void check(const QByteArray &body, int statusCode);

protected:
    ChatCompletionsRequest rewriteRequest(ChatCompletionsRequest request) const override;

private:
    QString m_catalogueBase;
};

} // namespace velmora
