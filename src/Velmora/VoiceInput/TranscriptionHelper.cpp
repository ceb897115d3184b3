/*
 * Resolves a model and provider to one decision, then builds the recognizer that decision names.
 * makeRecognizer() and choice() both go through decide(), so the kind reported and the kind built
 * follow the same rules. They differ on failure: a standard exception thrown while the providers
 * are read leaves makeRecognizer(), while choice() turns it into the system kind. No decision is
 * kept between calls.
 */
#include "Velmora/VoiceInput/TranscriptionHelper.h"

#include "LLMClients/ServiceAddresses.h"
#include "Velmora/Providers/TranscriptionModel.h"
#include "Velmora/Speech/ElevenLabsRealtimeSpeechRecognizer.h"
#include "Velmora/Speech/LLMStreamingSpeechRecognizer.h"
#include "Velmora/Speech/LiveSpeechRecognizer.h"

namespace velmora::TranscriptionHelper {

namespace {

struct Decision {
    // Starts as system, so a path through decide() that finds nothing else falls back to it
    // without setting anything.
    Choice choice = Choice::system;
    // realtime
    QString key;
    std::optional<QString> endpoint;
    std::optional<ElevenLabsRealtimeClient::Headers> headers;
    // recording
    std::shared_ptr<TranscriptionClient> client;
};

bool isSystemModel(const QString &model)
{
    return model.isEmpty() || model == QLatin1String("siri");
}

Decision decide(const QString &model, const std::optional<QUuid> &providerId, const Makers &makers)
{
    Decision decision;
    if (isSystemModel(model))
        return decision;
    const LLMRouter router = makers.loadRouter ? makers.loadRouter() : LLMRouter::load();
    // A realtime model whose provider is missing, or fits neither case below, is not refused: it
    // drops through to the recording lookup at the end.
    if (model == TranscriptionModel(TranscriptionModel::scribeV2Realtime).rawValue()) {
        if (const std::optional<LLMProvider> provider = router.provider(model, providerId)) {
            if (const auto *cloud = provider->settings.as<CloudProviderSettings>()) {
                decision.choice = Choice::realtime;
                decision.key = cloud->token;
                decision.endpoint = QString::fromUtf16(Constants::cloudAPIBaseURL);
                decision.headers = ElevenLabsRealtimeClient::Headers{
                    {QStringLiteral("Authorization"), QStringLiteral("Bearer ") + cloud->token}};
                return decision;
            }
            const auto *keyed = provider->settings.as<APIKeyProviderSettings>();
            // The settings type alone is not taken to settle the vendor, so the kind is checked
            // too. Endpoint and headers stay empty on this path.
            if (keyed && provider->settings.kind() == LLMVendor::elevenLabs) {
                decision.choice = Choice::realtime;
                decision.key = keyed->key;
                return decision;
            }
        }
    }
    if (auto client = router.transcriptionClient(model, providerId)) {
        decision.choice = Choice::recording;
        decision.client = std::move(client);
    }
    return decision;
}

} // namespace

// For a name it does not know, QLocale gives the C locale, not the user's.
QLocale recognizerLocale(const QString &language)
{
    return language.isEmpty() ? QLocale::system() : QLocale(language);
}

std::unique_ptr<TranscriptionPipelineProtocol> makeRecognizer(const QString &model, const std::optional<QUuid> &providerId,
                                                              const QString &language, const Makers &makers)
{
    Decision decision = decide(model, providerId, makers);
    switch (decision.choice) {
    case Choice::realtime:
        if (makers.realtime)
            return makers.realtime(decision.key, decision.endpoint, decision.headers);
        return std::make_unique<ElevenLabsRealtimeSpeechRecognizer>(decision.key, decision.endpoint, decision.headers);
    case Choice::recording:
        if (makers.recording)
            return makers.recording(std::move(decision.client), model);
        return std::make_unique<LLMStreamingSpeechRecognizer>(std::move(decision.client), model);
    // Model "" ends here, for example: decide() returns its untouched Decision, and with language
    // "de" the recognizer below is made for QLocale("de").
    case Choice::system:
        break;
    }
    // The language goes to the system recognizer only.
    const QLocale locale = recognizerLocale(language);
    if (makers.system)
        return makers.system(locale);
    return std::make_unique<LiveSpeechRecognizer>(locale);
}

Choice choice(const QString &model, const std::optional<QUuid> &providerId, const Makers &makers)
{
    try {
        return decide(model, providerId, makers).choice;
    } catch (const std::exception &) {
        return Choice::system;
    }
}

// When reading the providers fails with a standard exception, choice() gives system, so the answer
// is true.
bool canTranscribeFiles(const QString &model, const std::optional<QUuid> &providerId, const Makers &makers)
{
    return choice(model, providerId, makers) != Choice::realtime;
}

} // namespace velmora::TranscriptionHelper
