/*
 * Describes DashScope's compatible mode as a bearer-key client: an address, a name and a rule for
 * model ids, with the chat itself left to the base class.
 */
#pragma once

#include "LLMClients/VendorClients/BearerKeyClient.h"

namespace velmora {

// Alibaba's Qwen models through DashScope's compatible mode.
class QwenClient : public BearerKeyClient<OpenAICompatibleFetch> {
public:
    static constexpr char16_t defaultBaseURL[] = u"https://dashscope.aliyuncs.com/compatible-mode/v1";

    explicit QwenClient(QString apiKey, QStringList customModels = {}, QString baseURL = QString::fromUtf16(defaultBaseURL))
        : BearerKeyClient(std::move(apiKey), std::move(customModels), std::move(baseURL))
    {
    }

    QString name() const override { return QStringLiteral("Qwen"); }
    bool supportsModel(const QString &model) const override
    {
        // "qwen-max" passes by its prefix; an id with neither prefix has to be among the custom
        // models.
        return startsWithAny(model, {u"qwen", u"qwq"}) || isCustomModel(model);
    }
};

} // namespace velmora
