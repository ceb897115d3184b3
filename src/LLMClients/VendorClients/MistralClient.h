#pragma once

// Mistral's API: a connection is tested by listing models, and no model is
// claimed by its name or offered as a list to the rest of the system.

#include "LLMClients/ServiceAddresses.h"
#include "LLMClients/VendorClients/BearerKeyClient.h"

namespace velmora {

class MistralClient : public BearerKeyClient<OpenAICompatibleCompletion> {
public:
    struct MistralModel {
        QString id;
        QString object;
        friend bool operator==(const MistralModel &, const MistralModel &) = default;
        static MistralModel fromJson(const OrderedJson &value);
    };
    struct MistralModelResult {
        std::optional<QList<MistralModel>> data;
        friend bool operator==(const MistralModelResult &, const MistralModelResult &) = default;
        static MistralModelResult fromJson(const OrderedJson &value);
    };

    // modelsBase: where the connection test lists models, whatever the base URL.
    explicit MistralClient(QString apiKey, QString baseURL = QString::fromUtf16(mistralAPIBase),
                           QString modelsBase = QString::fromUtf16(mistralAPIBase))
        : BearerKeyClient(std::move(apiKey), {}, std::move(baseURL)), m_modelsBase(std::move(modelsBase))
    {
    }

    QString name() const override { return QStringLiteral("Mistral"); }
    bool supportsModel(const QString &) const override { return false; }
    // GET "/models" with the key; the model is not used. Never fails: (false,
    // the failure's text) for a refused key, an unreadable list or no answer.
    QCoro::Task<TestResult> test(QString model, std::stop_token stop = {}) override;

private:
    QString m_modelsBase;
};

} // namespace velmora
