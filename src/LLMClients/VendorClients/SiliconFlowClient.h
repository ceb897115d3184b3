/*
 * Combines bearer-key chat with the speech and transcription adapters, so one key and one base URL
 * serve all three.
 */
#pragma once

#include "LLMClients/MediaClients/OpenAICompatibleSpeechAdapter.h"
#include "LLMClients/MediaClients/OpenAICompatibleTranscription.h"
#include "LLMClients/VendorClients/BearerKeyClient.h"

namespace velmora {

// SiliconFlow's hosted models, by the ids the user added; no model list.
class SiliconFlowClient : public BearerKeyClient<OpenAICompatibleCompletion>,
                         public OpenAICompatibleSpeechAdapter,
                         public OpenAICompatibleTranscription {
public:
    // A char16_t array can be constexpr where a QString cannot; the default argument builds the
    // QString from it.
    static constexpr char16_t defaultBaseURL[] = u"https://api.siliconflow.cn/v1";

    explicit SiliconFlowClient(QString apiKey, QStringList customModels = {},
                               QString baseURL = QString::fromUtf16(defaultBaseURL))
        : BearerKeyClient(std::move(apiKey), std::move(customModels), std::move(baseURL))
    {
    }

    QString name() const override { return QStringLiteral("SiliconFlow"); }
    // No prefix is recognised here, so a client built without custom models supports none.
    bool supportsModel(const QString &model) const override { return isCustomModel(model); }
};

} // namespace velmora
