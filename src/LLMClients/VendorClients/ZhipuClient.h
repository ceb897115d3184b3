/*
 * Sets up bearer-key chat for the GLM models, with custom ids accepted beside the "glm" prefix.
 */
#pragma once

#include "LLMClients/VendorClients/BearerKeyClient.h"

namespace velmora {

// Zhipu's GLM models.
class ZhipuClient : public BearerKeyClient<OpenAICompatibleFetch> {
public:
    // The path ends in the vendor's own version, "/v4", so code must not assume "/v1".
    static constexpr char16_t defaultBaseURL[] = u"https://open.bigmodel.cn/api/paas/v4";

    explicit ZhipuClient(QString apiKey, QStringList customModels = {}, QString baseURL = QString::fromUtf16(defaultBaseURL))
        : BearerKeyClient(std::move(apiKey), std::move(customModels), std::move(baseURL))
    {
    }

    QString name() const override { return QStringLiteral("Zhipu"); }
    bool supportsModel(const QString &model) const override { return startsWithAny(model, {u"glm"}) || isCustomModel(model); }
};

} // namespace velmora
