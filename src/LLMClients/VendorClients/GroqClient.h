/*
 * Declares a chat client that also inherits the speech and transcription adapters. Its built-in
 * models form an enum; allModels() lists the values and rawValue() turns one into the id that
 * supportsModel() compares.
 */
#pragma once

#include "LLMClients/MediaClients/OpenAICompatibleSpeechAdapter.h"
#include "LLMClients/MediaClients/OpenAICompatibleTranscription.h"
#include "LLMClients/VendorClients/BearerKeyClient.h"

namespace velmora {

// Groq's API: four models of its own and the ones the user added.
class GroqClient : public BearerKeyClient<OpenAICompatibleFetch>,
                  public OpenAICompatibleSpeechAdapter,
                  public OpenAICompatibleTranscription {
public:
    enum class Model { mixtral8x7b, gemma7bIt, llama31_8bInstant, llama31_70bVersatile };
    static const QList<Model> &allModels();
    static QString rawValue(Model model);

    static constexpr char16_t defaultBaseURL[] = u"https://api.groq.com/openai/v1";

    // Ids in customModels are accepted next to the built-in ones, through isCustomModel() in
    // supportsModel().
    explicit GroqClient(QString apikey, QStringList customModels = {}, QString baseURL = QString::fromUtf16(defaultBaseURL))
        : BearerKeyClient(std::move(apikey), std::move(customModels), std::move(baseURL))
    {
    }

    QString name() const override { return QStringLiteral("Groq"); }
    bool supportsModel(const QString &model) const override;
};

} // namespace velmora
