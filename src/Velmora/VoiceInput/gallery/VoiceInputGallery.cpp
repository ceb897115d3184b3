/*
 * Assembles voice-input screens from fixed data, picked by scene name. The first request for a
 * name builds the object and stores it in Scenes; later ones return that same object, with
 * whatever has changed in it since. All dictations share one settings suite, while each settings
 * page has a suite and a model service under its own name. QML receives bare pointers, which stay
 * valid as long as the gallery lives.
 */
#include "VoiceInputGallery.h"

#include "Velmora/Models/ModelCapabilityService.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Providers/ModelService.h"
#include "Velmora/Providers/ProviderModels.h"
#include "Velmora/Speech/AudioEngineState.h"
#include "Velmora/VoiceInput/VoiceInputSettings.h"

#include <QHash>
#include <QQmlEngine>
#include <QTemporaryDir>

namespace velmora::gallery {

// Members are destroyed from the bottom up: pages go before the models and settings they were
// built on, settings before their stores, and the folder, which deletes its files, last. Keep that
// order when adding a member.
struct VoiceInputGallery::Scenes {
    QTemporaryDir folder;
    QHash<QString, std::shared_ptr<SettingsStore>> stores;
    QHash<QString, std::shared_ptr<VoiceInputSettings>> voiceSettings;
    QHash<QString, std::shared_ptr<ModelService>> models;
    QHash<QString, std::shared_ptr<VoiceInputState>> dictations;
    QHash<QString, std::shared_ptr<AudioEngineState>> levels;
    QHash<QString, std::shared_ptr<VoiceInputSettingsScreenModel>> pages;

    VoiceInputSettings &settings(const QString &name)
    {
        // A reference into the hash, valid throughout because the only insertion made while it is
        // held goes into another hash, stores.
        auto &settings = voiceSettings[name];
        if (!settings) {
            auto &store = stores[name];
            store = std::make_shared<SettingsStore>(folder.filePath(name + QStringLiteral(".sqlite")));
            settings = std::make_shared<VoiceInputSettings>(*store);
        }
        return *settings;
    }
};

VoiceInputGallery::VoiceInputGallery(QObject *parent) : QObject(parent), m_scenes(std::make_unique<Scenes>()) {}

// Defined here, where Scenes is complete: unique_ptr could not delete it from the header, which
// only declares it.
VoiceInputGallery::~VoiceInputGallery() = default;

VoiceInputState *VoiceInputGallery::dictation(const QString &scene)
{
    auto &state = m_scenes->dictations[scene];
    if (state)
        return state.get();
    using Phase = VoiceInputState::WindowState;
    state = std::make_shared<VoiceInputState>(m_scenes->settings(QStringLiteral("dictation")), DictationEnvironment{});
    if (scene != QLatin1String("silent") && scene != QLatin1String("accessibility")) {
        auto &levels = m_scenes->levels[scene];
        levels = std::make_shared<AudioEngineState>();
        // Oldest first, and twelve of them, more than the ten bars Waveform shows by default. By
        // Waveform's rule -44 lies under the -40 floor and gives 0, while -27 gives 1.5 * sqrt(13
        // / 40), about 0.86.
        for (float level : {-44.0f, -37.0f, -31.0f, -27.0f, -34.0f, -39.0f, -29.0f, -33.0f, -38.0f, -30.0f, -35.0f, -28.0f})
            levels->appendPower(level);
        state->setAudioEngineState(levels.get());
    }
    // Names without a branch, "recording" and "silent" among them, stay in the phase a new state
    // starts with.
    if (scene == QLatin1String("uploading")) {
        state->setInputState(Phase::uploading);
    } else if (scene == QLatin1String("transcripting")) {
        state->setInputState(Phase::transcripting);
        state->setTranscriptText(QStringLiteral("Meet me at the station at half past four"));
    } else if (scene == QLatin1String("longText")) {
        state->setInputState(Phase::transcripting);
        state->setTranscriptText(QStringLiteral("so the plan for tomorrow is to take the early train, have breakfast "
                                                "near the harbour and then walk up to the old lighthouse"));
    } else if (scene == QLatin1String("error") || scene == QLatin1String("errorWithRecording")) {
        state->setInputState(Phase::error);
        state->setError(VoiceInputError(VoiceInputError::Kind::unknown,
                                        QStringLiteral("The transcription service did not answer.")));
        if (scene == QLatin1String("errorWithRecording"))
            state->setRecordedFile(QStringLiteral("/tmp/recording.wav"));
    } else if (scene == QLatin1String("notLanded") || scene == QLatin1String("unchecked")
               || scene == QLatin1String("typedUnchecked") || scene == QLatin1String("unconfirmed")) {
        state->setInputState(Phase::error);
        // "typedUnchecked" is not tested here and ends up as unchecked; only the road passed to
        // hold() tells it from "unchecked": typing instead of paste.
        const WriteOutcome outcome = scene == QLatin1String("notLanded")     ? WriteOutcome::notLanded
                                     : scene == QLatin1String("unconfirmed") ? WriteOutcome::unconfirmed
                                                                             : WriteOutcome::unchecked;
        state->hold(QStringLiteral("Meet me at the station at half past four, and bring the tickets for the "
                                   "early train: the later one is full."),
                    outcome, scene == QLatin1String("typedUnchecked") ? WriteRoad::typing : WriteRoad::paste);
    } else if (scene == QLatin1String("accessibility")) {
        state->setInputState(Phase::error);
        state->setError(VoiceInputError(VoiceInputError::Kind::noAccessibilityPermission));
    }
    // The scene keeps it; the engine must not collect it.
    QQmlEngine::setObjectOwnership(state.get(), QQmlEngine::CppOwnership);
    return state.get();
}

VoiceInputSettingsScreenModel *VoiceInputGallery::settings(const QString &scene)
{
    auto &page = m_scenes->pages[scene];
    if (page)
        return page.get();
    VoiceInputSettings &settings = m_scenes->settings(scene);
    auto &models = m_scenes->models[scene];
    models = std::make_shared<ModelService>(ModelCapabilityService::shared());
    if (scene != QLatin1String("noProviders")) {
        // Fixed ids, because the selection made for "defaults" has to carry the same id as its
        // provider in the list.
        const QUuid openai(QStringLiteral("{8B1D5C2E-1111-4C44-9C3B-0A1B2C3D4E5F}"));
        const QUuid groq(QStringLiteral("{8B1D5C2E-2222-4C44-9C3B-0A1B2C3D4E5F}"));
        models->setProvidersModels(
            {ProviderModels::create(openai, QStringLiteral("OpenAI"),
                                    {QStringLiteral("gpt-4o-transcribe"), QStringLiteral("gpt-4o-mini-transcribe"),
                                     QStringLiteral("whisper-1")}),
             ProviderModels::create(groq, QStringLiteral("Groq"), {QStringLiteral("whisper-large-v3")})});
        if (scene == QLatin1String("defaults"))
            settings.setModel({openai, QStringLiteral("gpt-4o-transcribe")});
    }
    // This scene still has both providers from above; only its selection names none.
    if (scene == QLatin1String("onDevice"))
        settings.setModel(SelectedProviderModel::withoutProvider(QStringLiteral("siri")));
    settings.setShortcutKey(scene == QLatin1String("noProviders") ? ShortcutKey::none : ShortcutKey::rightOption);
    page = std::make_shared<VoiceInputSettingsScreenModel>(settings, *models);
    page->setShortcutAvailable(true);
    // Without this QML could take the parentless object returned by an invokable for its own and
    // delete it, though the shared_ptr in pages deletes it too.
    QQmlEngine::setObjectOwnership(page.get(), QQmlEngine::CppOwnership);
    return page.get();
}

} // namespace velmora::gallery
