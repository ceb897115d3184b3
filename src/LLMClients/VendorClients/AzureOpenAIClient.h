#pragma once

// Models the user deployed on an Azure OpenAI resource. Every request names a
// deployment rather than a model, every URL carries the api-version of its
// endpoint, and the key travels in "api-key".

#include "LLMClients/ChatCompletions/OpenAICompatibleCompletion.h"
#include "LLMClients/MediaClients/OpenAICompatibleImageAdapter.h"
#include "LLMClients/MediaClients/OpenAICompatibleSpeechAdapter.h"
#include "LLMClients/MediaClients/OpenAICompatibleTranscription.h"

#include <QList>

#include <optional>

namespace velmora {

struct AzureDeployment {
    QString deploymentId;
    // The model id the deployment serves, as the user sees it.
    QString model;
    friend bool operator==(const AzureDeployment &, const AzureDeployment &) = default;
};

class AzureOpenAIClient : public OpenAICompatibleCompletion,
                          public OpenAICompatibleImageAdapter,
                          public OpenAICompatibleSpeechAdapter,
                          public OpenAICompatibleTranscription {
public:
    // The resource's deployment listing.
    struct Deployments {
        struct Data {
            QString id;
            QString model;
            QString object;
            friend bool operator==(const Data &, const Data &) = default;
            static Data fromJson(const OrderedJson &value);
        };
        QList<Data> data;
        QString object;

        friend bool operator==(const Deployments &, const Deployments &) = default;
        // Every key required. Throws DecodingError.
        static Deployments fromJson(const OrderedJson &value);
        OrderedJson toJson() const;
    };

    // Without a base URL the endpoint, unchanged.
    AzureOpenAIClient(QString apiKey, QString endpoint, QList<AzureDeployment> deployments = {},
                      std::optional<QString> baseURL = std::nullopt);

    QString name() const override { return QStringLiteral("Azure"); }
    // Exactly the models of the deployments: without deployments, none.
    bool supportsModel(const QString &model) const override;
    QString baseURL() const override { return m_baseURL; }
    // The deployment of the model under "/openai/deployments/", with the
    // endpoint's api-version; the model list at "/openai/models". Images:
    // OpenAIError::unimplemented().
    QUrl url(OpenAIEndpoint endpoint, const std::optional<QString> &model) const override;
    HttpHeaders headers() const override;
    // Lists the deployments; the model is not used. (false, the failure's
    // text) on any failure.
    QCoro::Task<TestResult> test(QString model, std::stop_token stop = {}) override;

    // The deployment a model goes to: the first deployment serving it; else,
    // with "." and "," removed from the model ("gpt-3.5-turbo" gives
    // "gpt-35-turbo"), a deployment of that name, the first deployment serving
    // that name, or that name itself.
    QString deploymentName(const std::optional<QString> &model) const;

    // GET "/openai/deployments?api-version=2022-12-01" under the endpoint. An
    // error body fails as apiError whatever the status, 200 included.
    QCoro::Task<Deployments> listDeployments(std::stop_token stop = {}) const;

    // Azure has no image endpoint here: both fail with
    // OpenAIError::unimplemented() and send nothing.
    QCoro::Task<QList<GeneratedImage>> generateImages(QString prompt, QString model) override;
    QCoro::Task<EventChannel<GeneratedImage>> streamImages(QString prompt, QString model) override;

    const QString &apiKey() const { return m_apiKey; }
    const QString &endpoint() const { return m_endpoint; }
    const QList<AzureDeployment> &deployments() const { return m_deployments; }

private:
    QString m_apiKey;
    QString m_endpoint;
    QList<AzureDeployment> m_deployments;
    QString m_baseURL;
};

} // namespace velmora
