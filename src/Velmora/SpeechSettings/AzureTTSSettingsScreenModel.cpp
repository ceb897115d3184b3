/*
 * Drives the settings page for Azure speech: it keeps the edited region and token, checks them
 * with a real synthesis, lists the voices by locale, stores the user's selection and plays
 * samples. Storage, clients and playback are reached through the Services functions, which the
 * default constructor fills with the application's own. Network work runs in coroutines that set a
 * busy flag, await, and touch the object again only after a QPointer shows that it still exists.
 * Errors, and also the success message, reach the page through alert().
 */
#include "Velmora/SpeechSettings/AzureTTSSettingsScreenModel.h"

#include "Velmora/Preferences/Credentials.h"
#include "Velmora/Preferences/SecretStore.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/SharedDefaults.h"
#include "Velmora/Preferences/UserSettings.h"
#include "Velmora/Speech/QueuedAudioPlayer.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>

#include <algorithm>
#include <map>

namespace velmora {

namespace {

// The inverse of toMap(): the keys must stay the same in both, or a voice coming back from the
// page would not equal the stored one. A missing key gives an empty field.
AzureTTSClient::Voice voiceFrom(const QVariantMap &map)
{
    return {map.value(QStringLiteral("localName")).toString(), map.value(QStringLiteral("shortName")).toString(),
            map.value(QStringLiteral("gender")).toString(), map.value(QStringLiteral("locale")).toString()};
}

QVariantMap toMap(const AzureTTSClient::Voice &voice)
{
    return {{QStringLiteral("localName"), voice.localName},
            {QStringLiteral("shortName"), voice.shortName},
            {QStringLiteral("gender"), voice.gender},
            {QStringLiteral("locale"), voice.locale}};
}

// One sample at a time, the page's own.
QueuedAudioPlayer &samplePlayer()
{
    // Created at the first sample, so the application object must exist by then; as its parent,
    // that object also deletes the player.
    static QueuedAudioPlayer *player = new QueuedAudioPlayer({}, qApp);
    return *player;
}

AzureTTSSettingsScreenModel::Services azureApplicationServices()
{
    AzureTTSSettingsScreenModel::Services s;
    s.clientFor = [](AzureProvider provider) { return AzureTTSClient::fromSettings(provider); };
    s.availableClient = [] { return AzureTTSClient::fromSettings(); };
    // Uses the values passed in rather than the settings, so that a validation tests exactly what
    // was typed.
    s.directClient = [](QString region, QString token) { return AzureTTSClient(region, token, false); };
    s.storedRegion = [] {
        return sharedDefaults().string(StorageKey::azureSpeechRegion).value_or(QStringLiteral("eastasia"));
    };
    s.storedToken = [] { return Credentials::shared().value(StorageKey::azureSpeechToken); };
    // The region goes to the shared defaults and the token to the credential store. An exception
    // from the latter becomes false with the reason in why, which must not be null.
    s.store = [](const QString &region, const QString &token, QString *why) {
        sharedDefaults().set(region, StorageKey::azureSpeechRegion);
        try {
            Credentials::shared().setValue(StorageKey::azureSpeechToken, token);
        } catch (const std::exception &error) {
            *why = velmora::errorMessage(error);
            return false;
        }
        return true;
    };
    s.setValid = [](bool valid) { UserSettings::shared().setIsAzureTTSValid(valid); };
    s.storedVoices = [] { return AzureTTSClient::azureVoices(sharedDefaults()); };
    s.storeVoices = [](const QList<AzureTTSClient::Voice> &voices) { AzureTTSClient::setAzureVoices(sharedDefaults(), voices); };
    s.play = [](QByteArray audio) {
        // Without the stop, a new sample would wait in the queue behind the one still playing.
        samplePlayer().stop();
        samplePlayer().enqueue(std::move(audio));
    };
    return s;
}

} // namespace

AzureTTSSettingsScreenModel::AzureTTSSettingsScreenModel(QObject *parent)
    : AzureTTSSettingsScreenModel(azureApplicationServices(), parent)
{
}

// value_or() evaluates its argument in any case, so clientFor must be set even when services name
// a provider.
AzureTTSSettingsScreenModel::AzureTTSSettingsScreenModel(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
    // Through the vendor cloud when the user has its token; else the own key.
    m_provider = m_services.provider.value_or(m_services.clientFor(AzureProvider::cloud) ? AzureProvider::cloud
                                                                                          : AzureProvider::apiKey);
}

// In alphabetical order. The list includes eastasia, the region used when none is stored.
QStringList AzureTTSSettingsScreenModel::regions()
{
    return {QStringLiteral("australiaeast"), QStringLiteral("brazilsouth"), QStringLiteral("canadacentral"),
            QStringLiteral("centralindia"), QStringLiteral("centralus"), QStringLiteral("eastasia"),
            QStringLiteral("eastus"), QStringLiteral("eastus2"), QStringLiteral("francecentral"),
            QStringLiteral("germanywestcentral"), QStringLiteral("japaneast"), QStringLiteral("japanwest"),
            QStringLiteral("koreacentral"), QStringLiteral("northcentralus"), QStringLiteral("northeurope"),
            QStringLiteral("norwayeast"), QStringLiteral("southafricanorth"), QStringLiteral("southcentralus"),
            QStringLiteral("southeastasia"), QStringLiteral("switzerlandnorth"), QStringLiteral("switzerlandwest"),
            QStringLiteral("uaenorth"), QStringLiteral("uksouth"), QStringLiteral("westcentralus"),
            QStringLiteral("westeurope"), QStringLiteral("westus"), QStringLiteral("westus2"), QStringLiteral("westus3")};
}

// Changes only the edited value; saving is left to runValidation(). An equal value emits nothing,
// which keeps a two-way binding from looping.
void AzureTTSSettingsScreenModel::setRegion(const QString &region)
{
    if (region == m_region)
        return;
    m_region = region;
    Q_EMIT regionChanged();
}

void AzureTTSSettingsScreenModel::setToken(const QString &token)
{
    if (token == m_token)
        return;
    m_token = token;
    Q_EMIT tokenChanged();
}

void AzureTTSSettingsScreenModel::setShowError(bool show)
{
    if (show == m_showError)
        return;
    m_showError = show;
    Q_EMIT stateChanged();
}

// Emits stateChanged itself, so callers clear their busy flags first and let this one signal
// announce both changes.
void AzureTTSSettingsScreenModel::alert(const QString &text)
{
    m_errorMessage = text;
    m_showError = true;
    Q_EMIT stateChanged();
}

QVariantList AzureTTSSettingsScreenModel::selectedVoices() const
{
    QVariantList list;
    for (const AzureTTSClient::Voice &voice : m_selected)
        list.append(toMap(voice));
    return list;
}

QVariantList AzureTTSSettingsScreenModel::groupedVoices() const
{
    QVariantList list;
    for (const auto &[locale, voices] : m_grouped) {
        QVariantList entries;
        for (const AzureTTSClient::Voice &voice : voices)
            entries.append(toMap(voice));
        list.append(QVariantMap{{QStringLiteral("locale"), locale},
                                {QStringLiteral("count"), int(voices.size())},
                                {QStringLiteral("voices"), entries}});
    }
    return list;
}

QList<QPair<QString, QList<AzureTTSClient::Voice>>> AzureTTSSettingsScreenModel::group(const QList<AzureTTSClient::Voice> &voices)
{
    // std::greater sorts the locales in descending order, while voices keep their incoming order
    // within a locale. Voices of en-US, zh-CN and en-US become zh-CN with one voice, then en-US
    // with two.
    std::map<QString, QList<AzureTTSClient::Voice>, std::greater<>> byLocale;
    for (const AzureTTSClient::Voice &voice : voices)
        byLocale[voice.locale].append(voice);
    QList<QPair<QString, QList<AzureTTSClient::Voice>>> groups;
    for (auto &[locale, list] : byLocale)
        groups.append({locale, list});
    return groups;
}

QString AzureTTSSettingsScreenModel::sampleText(const QString &shortName)
{
    // The second test catches Chinese voices whose name starts with another language code, such as
    // wuu-CN.
    if (shortName.startsWith(QLatin1String("zh")) || shortName.contains(QLatin1String("-CN")))
        return QStringLiteral("你好，很高兴见到你");
    if (shortName.startsWith(QLatin1String("ja")))
        return QStringLiteral("はじめまして");
    return QStringLiteral("Hello, nice to meet you");
}

// Reloads everything from storage, so edits that were not saved by a validation are replaced. The
// stored selection is published before the voice listing starts and does not depend on its
// success.
void AzureTTSSettingsScreenModel::appear()
{
    setToken(m_services.storedToken());
    setRegion(m_services.storedRegion());
    m_selected = m_services.storedVoices();
    Q_EMIT voicesChanged();
    // Nothing to check yet: no alert for a service the user never set up.
    m_setUp = m_services.fixedVoices || m_services.clientFor(m_provider).has_value();
    Q_EMIT stateChanged();
    // The returned task is dropped: a QCoro task starts at once and runs on without its handle. No
    // one receives an exception from it, so loadVoices() reports its failures through alert().
    if (m_setUp)
        loadVoices();
}

// Runs synchronously up to the first await, so m_loadingVoice is already set when the call
// returns. When it fails, the groups from an earlier listing stay in place.
QCoro::Task<> AzureTTSSettingsScreenModel::loadVoices()
{
    QPointer<AzureTTSSettingsScreenModel> self(this);
    m_loadingVoice = true;
    Q_EMIT stateChanged();
    if (m_services.fixedVoices) {
        m_loadingVoice = false;
        m_grouped = group(m_services.fixedVoices());
        Q_EMIT stateChanged();
        Q_EMIT voicesChanged();
        co_return;
    }
    // Lives in the coroutine's frame and therefore outlasts the request started on it.
    const std::optional<AzureTTSClient> client = m_services.clientFor(m_provider);
    if (!client) {
        m_loadingVoice = false;
        alert(tr("Azure TTS client configuration failed. Please validate your settings."));
        co_return;
    }
    QList<AzureTTSClient::Voice> voices;
    QString failure;
    try {
        QCoro::Task<QList<AzureTTSClient::Voice>> listing = client->voices();
        voices = co_await std::move(listing);
    } catch (const std::exception &error) {
        failure = velmora::errorMessage(error);
    }
    // The page may have been closed during the request. This check has to come before any use of a
    // member, including the alert for a failure.
    if (!self)
        co_return;
    m_loadingVoice = false;
    if (!failure.isEmpty()) {
        alert(failure);
        co_return;
    }
    m_grouped = group(voices);
    Q_EMIT stateChanged();
    Q_EMIT voicesChanged();
}

void AzureTTSSettingsScreenModel::validate()
{
    // runValidation() sets m_loading before it first suspends, so a second click cannot start a
    // parallel run.
    if (m_loading)
        return;
    runValidation();
}

// Saves the values, tries them with a short synthesis, records the verdict and then lists the
// voices. Both the saving and the creation of the client happen before the first await, so the
// same region and token are stored and tested even if the user goes on typing.
QCoro::Task<> AzureTTSSettingsScreenModel::runValidation()
{
    QPointer<AzureTTSSettingsScreenModel> self(this);
    m_loading = true;
    Q_EMIT stateChanged();
    QString why;
    // If saving fails, no request is made and the recorded validity stays as it was.
    if (!m_services.store(m_region, m_token, &why)) {
        m_loading = false;
        alert(why);
        co_return;
    }
    QString failure;
    try {
        const AzureTTSClient client = m_services.directClient(m_region, m_token);
        QCoro::Task<QByteArray> speaking = client.synthesize(QStringLiteral("Hello world"), QStringLiteral("en-US-ChristopherNeural"));
        // The audio is discarded; what counts is that the request did not throw.
        co_await std::move(speaking);
    } catch (const std::exception &error) {
        failure = velmora::errorMessage(error);
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        m_services.setValid(false);
        m_loading = false;
        alert(failure);
        co_return;
    }
    m_services.setValid(true);
    m_setUp = true;
    // Shown before the listing begins, so a listing that fails afterwards replaces this text with
    // its own. m_loading stays set until the listing is over.
    alert(tr("Validate Success"));
    QCoro::Task<> listing = loadVoices();
    co_await std::move(listing);
    // Needed again: loadVoices() returns normally when the object is destroyed during its request.
    if (!self)
        co_return;
    m_loading = false;
    Q_EMIT stateChanged();
}

bool AzureTTSSettingsScreenModel::isSelected(const QVariantMap &voice) const
{
    return m_selected.contains(voiceFrom(voice));
}

void AzureTTSSettingsScreenModel::toggleVoice(const QVariantMap &map)
{
    const AzureTTSClient::Voice voice = voiceFrom(map);
    // Found by equality of the voice, not by its position in the list. A voice that is removed and
    // selected again moves to the end. The whole selection is stored after each toggle, with no
    // separate save step.
    const qsizetype at = m_selected.indexOf(voice);
    if (at < 0)
        m_selected.append(voice);
    else
        m_selected.removeAt(at);
    m_services.storeVoices(m_selected);
    Q_EMIT voicesChanged();
}

void AzureTTSSettingsScreenModel::playSample(const QVariantMap &voice)
{
    runSample(voiceFrom(voice));
}

// Takes the voice by value because the coroutine outlives the map it was made from.
QCoro::Task<> AzureTTSSettingsScreenModel::runSample(AzureTTSClient::Voice voice)
{
    QPointer<AzureTTSSettingsScreenModel> self(this);
    m_loadingVoice = true;
    Q_EMIT stateChanged();
    // Not bound to m_provider: the sample uses whichever client the settings make available, while
    // loadVoices() asks for that one provider.
    const std::optional<AzureTTSClient> client = m_services.availableClient();
    if (!client) {
        m_loadingVoice = false;
        alert(tr("Azure TTS client configuration failed. Please validate your settings."));
        co_return;
    }
    QByteArray audio;
    QString failure;
    try {
        QCoro::Task<QByteArray> speaking = client->synthesize(sampleText(voice.shortName), voice.shortName);
        audio = co_await std::move(speaking);
    } catch (const std::exception &error) {
        failure = velmora::errorMessage(error);
    }
    if (!self)
        co_return;
    if (failure.isEmpty())
        m_services.play(std::move(audio));
    // Cleared before either signal below. Each branch emits stateChanged once, the first through
    // alert().
    m_loadingVoice = false;
    if (!failure.isEmpty())
        alert(failure);
    else
        Q_EMIT stateChanged();
}

} // namespace velmora
