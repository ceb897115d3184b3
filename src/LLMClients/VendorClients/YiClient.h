/*
 * Sets up bearer-key chat for Yi with an address, a name and one model prefix.
 */
#pragma once

#include "LLMClients/VendorClients/BearerKeyClient.h"

namespace velmora {

// 01.AI's Yi models; no model list.
class YiClient : public BearerKeyClient<OpenAICompatibleCompletion> {
public:
    static constexpr char16_t defaultBaseURL[] = u"https://api.lingyiwanwu.com/v1";

    // Takes no custom models and gives the base an empty list, so the "yi" prefix alone decides
    // support.
    explicit YiClient(QString apiKey, QString baseURL = QString::fromUtf16(defaultBaseURL))
        : BearerKeyClient(std::move(apiKey), {}, std::move(baseURL))
    {
    }

    QString name() const override { return QStringLiteral("Yi"); }
    bool supportsModel(const QString &model) const override { return startsWithAny(model, {u"yi"}); }
};

} // namespace velmora
