/*
 * Holds the speaking mode and builds the menu of voices that can read aloud. The selection is not
 * stored here: the choose methods write a model and a voice to the settings, and the settings'
 * change signals come back as menuChanged(), after which the rows are built anew. Three kinds of
 * voice share those two settings: a provider's speech model, "azure" and "siri", the last two
 * stored without a provider. The cloud voices come from the shared suite and are reloaded whenever
 * speaking is turned on.
 */
#include "Velmora/ChatInputBar/SpeakerButtonModel.h"

#include "Foundation/Json.h"
#include "Foundation/UuidText.h"
#include "Velmora/ChatInputBar/RouterSpeech.h"
#include "Velmora/Models/ModelCapabilityName.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/SharedDefaults.h"
#include "Velmora/Preferences/UserSettings.h"
#include "Velmora/Providers/ModelService.h"
#include "Velmora/Providers/ModelUtils.h"
#include "Velmora/Providers/ProviderModels.h"

#include <QCoreApplication>
#include <QVariantMap>

namespace velmora {

SpeakerButtonModel::SpeakerButtonModel(QObject *parent) : SpeakerButtonModel(Services{}, parent) {}

SpeakerButtonModel::SpeakerButtonModel(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
    // Each service left empty gets the application's own before the connections below use it, so a
    // caller can replace just some of them.
    if (!m_services.settings)
        m_services.settings = &UserSettings::shared();
    if (!m_services.sharedSuite)
        m_services.sharedSuite = &sharedDefaults();
    if (!m_services.models)
        m_services.models = &ModelService::shared();
    if (!m_services.voices)
        m_services.voices = [](const QUuid &provider) { return providerVoices(provider); };
    if (!m_services.systemVoice)
        m_services.systemVoice = systemDefaultVoice;
    connect(m_services.settings, &UserSettings::defaultTTSModelChanged, this, &SpeakerButtonModel::menuChanged);
    connect(m_services.settings, &UserSettings::defaultSpeechVoiceChanged, this, &SpeakerButtonModel::menuChanged);
    connect(m_services.models, &ModelService::providersModelsChanged, this, &SpeakerButtonModel::menuChanged);
}

// toggled() is emitted on every call, even when the mode stays the same; speakingModeChanged() and
// the reload of voices happen only on a real change.
void SpeakerButtonModel::setSpeaking(bool on)
{
    if (m_speakingMode != on) {
        m_speakingMode = on;
        Q_EMIT speakingModeChanged();
        if (on)
            loadCloudVoices();
    }
    Q_EMIT toggled(m_speakingMode);
}

void SpeakerButtonModel::loadCloudVoices()
{
    m_cloudVoices.clear();
    // A list that cannot be read counts as no list.
    try {
        const QString text = m_services.sharedSuite->object(QStringLiteral("azureSpeechVoices")).toString();
        const Json list = json::parse(text.toUtf8());
        // Valid JSON that is not an array leaves the list empty.
        if (list.is_array()) {
            for (const Json &voice : list) {
                m_cloudVoices.append({QString::fromStdString(voice.at("shortName").get<std::string>()),
                                      QString::fromStdString(voice.at("localName").get<std::string>()),
                                      QString::fromStdString(voice.at("locale").get<std::string>())});
            }
        }
    } catch (const std::exception &) {
        // Entries read before the failure are dropped too: if the third of five lacks "locale",
        // the menu shows none, not the first two.
        m_cloudVoices.clear();
    }
    Q_EMIT menuChanged();
}

// One row for each model of each provider that supports speech, with that provider's voices nested
// inside.
QVariantList SpeakerButtonModel::modelVoices() const
{
    const SelectedProviderModel stored = m_services.settings->defaultTTSModel();
    const QString storedVoice = m_services.settings->defaultSpeechVoice();
    QVariantList rows;
    for (const auto &entry : m_services.models->providersModelsSupporting(ModelCapabilityName::speech)) {
        // Asked once per provider, outside the model loop, because by default each call loads a
        // router.
        const QStringList voices = m_services.voices(entry->id());
        for (const QString &model : entry->models()) {
            // Both parts must match, so a model name offered by two providers is marked under only
            // the chosen one.
            const bool chosen = stored.providerId == entry->id() && stored.model == model;
            QVariantList voiceRows;
            for (const QString &voice : voices)
                voiceRows << QVariantMap{{QStringLiteral("name"), voice},
                                         {QStringLiteral("selected"), chosen && storedVoice == voice}};
            rows << QVariantMap{
                {QStringLiteral("providerId"), uuidText(entry->id())},
                {QStringLiteral("model"), model},
                {QStringLiteral("title"), entry->name() + QStringLiteral(" · ") + ModelUtils::displayName(model)},
                {QStringLiteral("subtitle"), QCoreApplication::translate("SpeakerButton", "Human like, high quality")},
                {QStringLiteral("selected"), chosen},
                {QStringLiteral("voices"), voiceRows},
            };
        }
    }
    return rows;
}

QVariantList SpeakerButtonModel::azureVoices() const
{
    // The voice id alone is not enough: a stored voice belongs to the model stored beside it, so
    // nothing is marked here while another kind is chosen.
    const bool azure = m_services.settings->defaultTTSModel().model == QStringLiteral("azure");
    const QString storedVoice = m_services.settings->defaultSpeechVoice();
    QVariantList rows;
    for (const CloudVoice &voice : m_cloudVoices) {
        rows << QVariantMap{{QStringLiteral("id"), voice.id},
                            {QStringLiteral("title"), voice.display + QStringLiteral(" \t (") + voice.language
                                                          + QLatin1Char(')')},
                            {QStringLiteral("selected"), azure && storedVoice == voice.id}};
    }
    return rows;
}

bool SpeakerButtonModel::siriSelected() const
{
    return m_services.settings->defaultTTSModel().model == QStringLiteral("siri");
}

void SpeakerButtonModel::chooseModelVoice(const QString &providerId, const QString &model, const QString &voice)
{
    // QUuid gives a null id for text it cannot parse, so providerId should be the string
    // modelVoices() put in the row.
    m_services.settings->setDefaultTTSModel(SelectedProviderModel{QUuid(providerId), model});
    m_services.settings->setDefaultSpeechVoice(voice);
}

void SpeakerButtonModel::chooseAzureVoice(const QString &id)
{
    // azureVoices() compares against this same literal, and siriSelected() does likewise for
    // "siri", so each pair has to change together.
    m_services.settings->setDefaultTTSModel(SelectedProviderModel::withoutProvider(QStringLiteral("azure")));
    m_services.settings->setDefaultSpeechVoice(id);
}

void SpeakerButtonModel::chooseSiri()
{
    m_services.settings->setDefaultTTSModel(SelectedProviderModel::withoutProvider(QStringLiteral("siri")));
    // The voice is overwritten as well, so one left from a provider or cloud choice does not stay
    // paired with "siri".
    m_services.settings->setDefaultSpeechVoice(m_services.systemVoice());
}

} // namespace velmora
