#pragma once

#include "LLMClients/VendorClients/BearerKeyClient.h"

namespace velmora {

// Poe's bots, by the names the user added. Poe refuses stream options, so no
// request carries them.
class PoeClient : public BearerKeyClient<OpenAICompatibleFetch> {
public:
    static constexpr char16_t defaultBaseURL[] = u"https://api.poe.com/v1";

    explicit PoeClient(QString apiKey, QStringList customModels = {}, QString baseURL = QString::fromUtf16(defaultBaseURL))
        : BearerKeyClient(std::move(apiKey), std::move(customModels), std::move(baseURL))
    {
    }

    QString name() const override { return QStringLiteral("Poe"); }
    bool supportsModel(const QString &model) const override { return isCustomModel(model); }

protected:
    ChatCompletionsRequest rewriteRequest(ChatCompletionsRequest request) const override
    {
        request.streamOptions.reset();
        return request;
    }
};

} // namespace velmora
