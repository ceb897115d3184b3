#pragma once

#include "LLMClients/NvidiaChatCompletionsEncoder.h"
#include "LLMClients/VendorClients/BearerKeyClient.h"

namespace velmora {

// NVIDIA's hosted models: only the ids the user added, with NVIDIA's own
// reasoning switches in the body.
class NvidiaClient : public BearerKeyClient<OpenAICompatibleFetch> {
public:
    static constexpr char16_t defaultBaseURL[] = u"https://integrate.api.nvidia.com/v1";

    explicit NvidiaClient(QString apiKey, QStringList customModels = {}, QString baseURL = QString::fromUtf16(defaultBaseURL))
        : BearerKeyClient(std::move(apiKey), std::move(customModels), std::move(baseURL))
    {
    }

    QString name() const override { return QStringLiteral("Nvidia"); }
    bool supportsModel(const QString &model) const override { return isCustomModel(model); }
    std::unique_ptr<ChatCompletionsEncoder> makeEncoder(ChatCompletionsRequest request) const override
    {
        return std::make_unique<NvidiaChatCompletionsEncoder>(std::move(request));
    }
};

} // namespace velmora
