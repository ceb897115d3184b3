#pragma once

// GitHub Models: chat under "/inference", models from a catalogue that
// answers a bare JSON list, no image endpoint.

#include "LLMClients/ServiceAddresses.h"
#include "LLMClients/VendorClients/BearerKeyClient.h"

namespace velmora {

class GitHubModelsClient : public BearerKeyClient<OpenAICompatibleFetch> {
public:
    explicit GitHubModelsClient(QString apiKey, QStringList customModels = {},
                                QString baseURL = QString::fromUtf16(gitHubModelsOrigin))
        : BearerKeyClient(std::move(apiKey), std::move(customModels), std::move(baseURL))
    {
    }

    QString name() const override { return QStringLiteral("GitHubModels"); }
    bool supportsModel(const QString &model) const override;
    QUrl url(OpenAIEndpoint endpoint, const std::optional<QString> &model) const override;
    // GET "/catalog/models": the ids of the list in order. Throws OpenAIError:
    // httpError with the status and no message for any status but 200,
    // httpError 500 "Decode error: ..." for an answer that is no such list.
    QCoro::Task<QStringList> fetchModels() override;
};

} // namespace velmora
