#pragma once

// The OpenAI API, or a proxy of it at a custom domain.

#include "LLMClients/ChatCompletions/OpenAICompatibleFetch.h"
#include "LLMClients/MediaClients/OpenAICompatibleImageAdapter.h"
#include "LLMClients/MediaClients/OpenAICompatibleSpeechAdapter.h"
#include "LLMClients/MediaClients/OpenAICompatibleTranscription.h"

#include <QStringList>

namespace velmora {

class OpenAIClient : public OpenAICompatibleFetch,
                     public OpenAICompatibleImageAdapter,
                     public OpenAICompatibleSpeechAdapter,
                     public OpenAICompatibleTranscription {
public:
    // The credit-grant summary of an account; keys as written.
    struct GrantResponse {
        struct Grants {
            QString object;
            friend bool operator==(const Grants &, const Grants &) = default;
        };
        double total_used = 0;
        double total_granted = 0;
        double total_available = 0;
        QString object;
        Grants grants;

        friend bool operator==(const GrantResponse &, const GrantResponse &) = default;
        static GrantResponse fromJson(const OrderedJson &value); // every key required; throws DecodingError
    };

    // The host of the public API.
    static constexpr char apiHost[] = "api.openai.com";

    // Without a base URL: the custom domain as normalizedBaseAddress() makes it,
    // followed by "/v1"; without a custom domain the public API's "/v1".
    // allowInsecureSendKey true also lets the key go over plain http.
    explicit OpenAIClient(QString apiKey, std::optional<QString> customDomain = std::nullopt,
                          std::optional<bool> allowInsecureSendKey = std::nullopt, QStringList customModels = {},
                          std::optional<QString> baseURL = std::nullopt);

    QString name() const override { return QStringLiteral("OpenAI"); }
    bool supportsModel(const QString &model) const override;
    QString baseURL() const override { return m_baseURL; }
    // The key goes to a custom domain unless sending it there is switched off.
    HttpHeaders headers() const override;
    std::unique_ptr<ChatCompletionsEncoder> makeEncoder(ChatCompletionsRequest request) const override;

    // Asks for the model list: (true, "") when the key works, else a readable
    // reason ("Incorrect API Key" for 401). Never fails.
    QCoro::Task<TestResult> checkAPIKey() const;
    QCoro::Task<GrantResponse> creditGrants() const;

    const QString &apiKey() const { return m_apiKey; }
    const std::optional<QString> &customDomain() const { return m_customDomain; }
    const std::optional<bool> &allowInsecureSendKey() const { return m_allowInsecureSendKey; }
    const QStringList &customModels() const { return m_customModels; }

private:
    // GET on the public API host (or the custom domain) for a path that
    // already holds "/v1"; the body of a 200 answer, else the OpenAIError of
    // the answer.
    QCoro::Task<QByteArray> request(QString path) const;

    QString m_apiKey;
    std::optional<QString> m_customDomain;
    std::optional<bool> m_allowInsecureSendKey;
    QStringList m_customModels;
    QString m_baseURL;
};

} // namespace velmora
