/*
 * Points the OpenAI-style completion client at DeepSeek with a default address and a prefix test
 * for ids; the custom model list goes to the base empty, so users cannot add ids here.
 */
#pragma once

#include "LLMClients/VendorClients/BearerKeyClient.h"

namespace velmora {

// DeepSeek's API: its own models only, no model list.
class DeepSeekClient : public BearerKeyClient<OpenAICompatibleCompletion> {
public:
    static constexpr char16_t defaultBaseURL[] = u"https://api.deepseek.com";

    explicit DeepSeekClient(QString apiKey, QString baseURL = QString::fromUtf16(defaultBaseURL))
        : BearerKeyClient(std::move(apiKey), {}, std::move(baseURL))
    {
    }

    QString name() const override { return QStringLiteral("DeepSeek"); }
    bool supportsModel(const QString &model) const override { return startsWithAny(model, {u"deepseek"}); }
};

} // namespace velmora
