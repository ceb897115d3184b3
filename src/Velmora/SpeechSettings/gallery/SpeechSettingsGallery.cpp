/*
 * Builds settings page models whose services are closures over canned data, so no scene depends on
 * the user's setup. The scene name only picks between two variants; an unrecognised one gets the
 * system voice or own key variant. Stored choices sit in shared memory held by the closures, so
 * what a model writes it can read back. Each call makes a new model owned by the gallery object.
 */
#include "SpeechSettingsGallery.h"

#include "Velmora/Speech/WhisperModels.h"

#include <QCoro/QCoroTimer>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

namespace velmora::gallery {

namespace {

QString galleryModelsFolder(bool withModel)
{
    // One temporary directory serves all calls and is deleted at program exit. The "without" path
    // is returned but not created, so no model is found there.
    static QTemporaryDir folder;
    const QString path = folder.path() + (withModel ? QStringLiteral("/with") : QStringLiteral("/without"));
    if (withModel) {
        // An empty file is enough, as the page's model only checks that it exists. Being first in
        // the registry, it is also the one marked as in use.
        const QString file = whisperModelPath(whisperModelRegistry().first(), path);
        QDir().mkpath(QFileInfo(file).path());
        QFile model(file);
        model.open(QIODevice::WriteOnly);
    }
    return path;
}

} // namespace

SpeechSettingsScreenModel *SpeechSettingsGallery::speech(const QString &scene)
{
    const bool provider = scene == QLatin1String("provider");
    auto voice = std::make_shared<QString>(provider ? QStringLiteral("nova") : QString());
    SpeechSettingsScreenModel::Services services;
    services.providerVoices = [provider] {
        return provider ? QStringList{QStringLiteral("alloy"), QStringLiteral("nova")} : QStringList{};
    };
    services.readVoice = [voice] { return *voice; };
    services.writeVoice = [voice](const QString &v) { *voice = v; };
    // Reports 40 % at once, then stays suspended for an hour, so the row keeps showing a download
    // under way. The stop token is ignored, so cancelling changes nothing meanwhile.
    services.download = [](QString, QString, std::function<void(double)> progress, std::stop_token) -> QCoro::Task<> {
        progress(0.4);
        co_await QCoro::sleepFor(std::chrono::hours(1));
    };
    services.modelsFolder = galleryModelsFolder(provider);
    auto *model = new SpeechSettingsScreenModel(std::move(services), this);
    if (provider)
        model->downloadModel(QStringLiteral("small"));
    return model;
}

AzureTTSSettingsScreenModel *SpeechSettingsGallery::azure(const QString &scene)
{
    const bool cloud = scene == QLatin1String("cloud");
    const QList<AzureTTSClient::Voice> voices{
        {QStringLiteral("Xiaoxiao"), QStringLiteral("zh-CN-XiaoxiaoNeural"), QStringLiteral("Female"), QStringLiteral("zh-CN")},
        {QStringLiteral("Yunxi"), QStringLiteral("zh-CN-YunxiNeural"), QStringLiteral("Male"), QStringLiteral("zh-CN")},
        {QStringLiteral("Jenny"), QStringLiteral("en-US-JennyNeural"), QStringLiteral("Female"), QStringLiteral("en-US")},
        {QStringLiteral("Christopher"), QStringLiteral("en-US-ChristopherNeural"), QStringLiteral("Male"), QStringLiteral("en-US")},
        {QStringLiteral("Katja"), QStringLiteral("de-DE-KatjaNeural"), QStringLiteral("Female"), QStringLiteral("de-DE")},
    };
    // Index 2 is Jenny, the first en-US voice, so the scene starts with one voice picked.
    auto selected = std::make_shared<QList<AzureTTSClient::Voice>>(QList<AzureTTSClient::Voice>{voices.at(2)});
    AzureTTSSettingsScreenModel::Services s;
    // Set explicitly, so that the mode does not depend on a stored cloud token.
    s.provider = cloud ? AzureProvider::cloud : AzureProvider::apiKey;
    s.clientFor = [](AzureProvider) { return std::optional<AzureTTSClient>(); };
    s.availableClient = [] { return std::optional<AzureTTSClient>(); };
    s.directClient = [](QString region, QString token) { return AzureTTSClient(region, token, false); };
    s.storedRegion = [] { return QStringLiteral("westeurope"); };
    s.storedToken = [] { return QStringLiteral("0123456789abcdef"); };
    s.store = [](const QString &, const QString &, QString *) { return true; };
    s.setValid = [](bool) {};
    s.storedVoices = [selected] { return *selected; };
    s.storeVoices = [selected](const QList<AzureTTSClient::Voice> &v) { *selected = v; };
    s.play = [](QByteArray) {};
    s.fixedVoices = [voices] { return voices; };
    auto *model = new AzureTTSSettingsScreenModel(std::move(s), this);
    model->appear();
    return model;
}

} // namespace velmora::gallery
