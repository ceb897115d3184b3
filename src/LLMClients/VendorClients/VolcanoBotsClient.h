#pragma once

#include "LLMClients/VendorClients/BearerKeyClient.h"

namespace velmora {

// Volcano Engine's bot endpoints, by the bot ids the user added; no model list.
class VolcanoBotsClient : public BearerKeyClient<OpenAICompatibleCompletion> {
public:
    static constexpr char16_t defaultBaseURL[] = u"https://ark.cn-beijing.volces.com/api/v3/bots";

    explicit VolcanoBotsClient(QString apiKey, QStringList customModels = {},
                               QString baseURL = QString::fromUtf16(defaultBaseURL))
        : BearerKeyClient(std::move(apiKey), std::move(customModels), std::move(baseURL))
    {
    }

    QString name() const override { return QStringLiteral("VolcanoBots"); }
    bool supportsModel(const QString &model) const override { return isCustomModel(model); }
};

} // namespace velmora
