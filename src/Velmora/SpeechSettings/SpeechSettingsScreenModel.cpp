/*
 * Holds the state behind the speech settings page and reaches voices, settings and downloads
 * through the functions in Services, so a caller can supply its own set. Voice choices are cached
 * by refresh(), while the default voice and the installed models are read anew on each call, and a
 * change signal is what makes the page ask again. A download runs as a coroutine: downloadModel()
 * sets the name and the stop source, runDownload() clears both when it ends, and cancelDownload()
 * or the destructor only request a stop in between.
 */
#include "Velmora/SpeechSettings/SpeechSettingsScreenModel.h"

#include "LLMClients/SpeechClient.h"
#include "LocalLLMClient/ModelHubDownloader.h"
#include "Threading/Cancellation.h"
#include "Velmora/Preferences/UserSettings.h"
#include "Velmora/Providers/LLMRouter.h"
#include "Velmora/Speech/WhisperModels.h"

#include <QFile>
#include <QLocale>
#include <QPointer>

namespace velmora {

namespace {

SpeechSettingsScreenModel::Services speechApplicationServices()
{
    SpeechSettingsScreenModel::Services services;
    // Having no speech client and failing to load one both give an empty list, so the page still
    // offers the system voice.
    services.providerVoices = []() -> QStringList {
        try {
            if (const auto client = LLMRouter::load().speechClient())
                return client->voices();
        } catch (const std::exception &) {
        }
        return {};
    };
    services.readVoice = [] { return UserSettings::shared().defaultSpeechVoice(); };
    services.writeVoice = [](const QString &voice) { UserSettings::shared().setDefaultSpeechVoice(voice); };
    // The lambda captures nothing: its by-value parameters live in the coroutine frame and stay
    // valid across the suspension, as does the local downloader.
    services.download = [](QString repository, QString file, std::function<void(double)> progress,
                           std::stop_token stop) -> QCoro::Task<> {
        ModelHubDownloader downloader;
        const QString base = whisperModelsFolder();
        QCoro::Task<QString> fetching = downloader.downloadFiles(repository, {file}, base, std::move(progress), stop);
        co_await std::move(fetching);
    };
    return services;
}

} // namespace

SpeechSettingsScreenModel::SpeechSettingsScreenModel(QObject *parent)
    : SpeechSettingsScreenModel(speechApplicationServices(), parent)
{
}

SpeechSettingsScreenModel::SpeechSettingsScreenModel(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
    if (m_services.modelsFolder.isEmpty())
        m_services.modelsFolder = whisperModelsFolder();
    refresh();
}

SpeechSettingsScreenModel::~SpeechSettingsScreenModel()
{
    if (m_stop)
        m_stop->request_stop();
}

void SpeechSettingsScreenModel::refresh()
{
    QVariantList choices{QVariantMap{{QStringLiteral("label"), tr("System Voice")}, {QStringLiteral("value"), QString()}}};
    for (const QString &voice : m_services.providerVoices())
        choices.append(QVariantMap{{QStringLiteral("label"), voice}, {QStringLiteral("value"), voice}});
    m_voiceChoices = choices;
    Q_EMIT voiceChoicesChanged();
    // Neither value is cached here, so these signals are sent without comparing old and new.
    Q_EMIT defaultSpeechVoiceChanged();
    Q_EMIT recognitionModelsChanged();
}

QString SpeechSettingsScreenModel::defaultSpeechVoice() const
{
    return m_services.readVoice();
}

void SpeechSettingsScreenModel::setDefaultSpeechVoice(const QString &voice)
{
    // Writing the same voice again neither touches the settings nor signals.
    if (voice == defaultSpeechVoice())
        return;
    m_services.writeVoice(voice);
    Q_EMIT defaultSpeechVoiceChanged();
}

QString SpeechSettingsScreenModel::defaultVoiceLabel() const
{
    const QString voice = defaultSpeechVoice();
    // A stored voice the provider no longer offers is shown as it is.
    return voice.isEmpty() ? tr("System Voice") : voice;
}

QVariantList SpeechSettingsScreenModel::recognitionModels() const
{
    // The first installed one of the registry's order is the one in use.
    QString inUse;
    // With the first entry missing and the second and third on disk, the second is marked in use.
    for (const WhisperModelInfo &info : whisperModelRegistry()) {
        if (const QString path = whisperModelPath(info, m_services.modelsFolder); QFile::exists(path)) {
            inUse = path;
            break;
        }
    }
    QVariantList list;
    for (const WhisperModelInfo &info : whisperModelRegistry()) {
        const QString path = whisperModelPath(info, m_services.modelsFolder);
        const bool installed = QFile::exists(path);
        // Sizes are rounded to whole SI units: 148,000,000 bytes reads as 148 MB in an English
        // locale.
        list.append(QVariantMap{
            {QStringLiteral("name"), info.name},
            {QStringLiteral("displayName"), info.displayName},
            {QStringLiteral("note"), info.note},
            {QStringLiteral("size"), QLocale().formattedDataSize(info.approximateBytes, 0, QLocale::DataSizeSIFormat)},
            {QStringLiteral("installed"), installed},
            {QStringLiteral("inUse"), installed && path == inUse},
            {QStringLiteral("downloading"), m_downloading == info.name},
        });
    }
    return list;
}

void SpeechSettingsScreenModel::downloadModel(const QString &name)
{
    // One download at a time: a request made meanwhile is dropped, whichever model it names.
    if (!m_downloading.isEmpty())
        return;
    m_downloading = name;
    m_progress = 0;
    m_downloadError.clear();
    // Must precede runDownload(), which takes its token from here. A stop request cannot be
    // withdrawn, so each download gets a new source.
    m_stop.emplace();
    Q_EMIT downloadProgressChanged();
    Q_EMIT recognitionModelsChanged();
    runDownload(name);
}

QCoro::Task<> SpeechSettingsScreenModel::runDownload(QString name)
{
    const auto found = std::find_if(whisperModelRegistry().begin(), whisperModelRegistry().end(),
                                    [&](const WhisperModelInfo &info) { return info.name == name; });
    // The page can be destroyed while the download is suspended; the coroutine and the progress
    // callback both check this pointer before touching a member.
    QPointer<SpeechSettingsScreenModel> self(this);
    QString failure;
    if (found != whisperModelRegistry().end()) {
        const std::stop_token stop = m_stop->get_token();
        auto progress = [self](double value) {
            if (!self)
                return;
            self->m_progress = value;
            Q_EMIT self->downloadProgressChanged();
        };
        // Cancelling leaves failure empty, so it ends without an error text, as does a name the
        // registry lacks.
        try {
            QCoro::Task<> fetching = m_services.download(found->repository, found->file, progress, stop);
            co_await std::move(fetching);
        } catch (const Cancelled &) {
        } catch (const std::exception &error) {
            failure = errorMessage(error);
        }
    }
    if (!self)
        co_return;
    // All three change before the one signal, which also notifies downloadError.
    m_downloading.clear();
    m_stop.reset();
    m_downloadError = failure;
    Q_EMIT recognitionModelsChanged();
}

void SpeechSettingsScreenModel::cancelDownload()
{
    // The model stays marked as downloading until the coroutine ends, and new downloads are
    // refused until then.
    if (m_stop)
        m_stop->request_stop();
}

void SpeechSettingsScreenModel::removeModel(const QString &name)
{
    for (const WhisperModelInfo &info : whisperModelRegistry())
        if (info.name == name)
            QFile::remove(whisperModelPath(info, m_services.modelsFolder));
    // The list is rebuilt from the files on disk, so the next installed model in registry order
    // becomes the one in use.
    Q_EMIT recognitionModelsChanged();
}

} // namespace velmora
