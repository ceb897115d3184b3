/*
 * Sets up the OpenAI-style client for Moonshot with a default address, and accepts an id by its
 * prefix or by the user's own list.
 */
#pragma once

#include "LLMClients/VendorClients/BearerKeyClient.h"

namespace velmora {

// Moonshot's Kimi models, and the ones the user added.
class MoonshotClient : public BearerKeyClient<OpenAICompatibleFetch> {
public:
    static constexpr char16_t defaultBaseURL[] = u"https://api.moonshot.cn/v1";

    explicit MoonshotClient(QString apiKey, QStringList customModels = {},
                            QString baseURL = QString::fromUtf16(defaultBaseURL))
        : BearerKeyClient(std::move(apiKey), std::move(customModels), std::move(baseURL))
    {
    }

    QString name() const override { return QStringLiteral("Moonshot"); }
    bool supportsModel(const QString &model) const override
    {
        // "kimi-test" passes by its prefix, while "my-model" passes only if the user added it.
        return startsWithAny(model, {u"moonshot", u"kimi"}) || isCustomModel(model);
    }
};

} // namespace velmora
