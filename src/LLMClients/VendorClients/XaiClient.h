/*
 * Joins bearer-key chat and the image adapter in one client, so both work from the same key and
 * base URL.
 */
#pragma once

#include "LLMClients/MediaClients/OpenAICompatibleImageAdapter.h"
#include "LLMClients/VendorClients/BearerKeyClient.h"

namespace velmora {

// xAI's Grok models, and the ones the user added; its image models too.
class XaiClient : public BearerKeyClient<OpenAICompatibleFetch>, public OpenAICompatibleImageAdapter {
public:
    static constexpr char16_t defaultBaseURL[] = u"https://api.x.ai/v1";

    explicit XaiClient(QString apiKey, QStringList customModels = {}, QString baseURL = QString::fromUtf16(defaultBaseURL))
        : BearerKeyClient(std::move(apiKey), std::move(customModels), std::move(baseURL))
    {
    }

    QString name() const override { return QStringLiteral("xAI"); }
    // "grok-3" passes by prefix alone; an id with another start has to be among the custom models
    // the constructor received.
    bool supportsModel(const QString &model) const override { return startsWithAny(model, {u"grok"}) || isCustomModel(model); }
};

} // namespace velmora
