/*
 * Turns model names and hub ids into folders, sizes and display text. A local name has to pass
 * isSafeName before modelDirectory joins it to the models folder; localModelSize then walks that
 * folder and formats the sum. The remote route runs from the stored hub address through treePath
 * and one HTTP request to a JSON file list, from which the files a download would fetch are added
 * up. Failures on that route are logged and come back as no value, while a missing local folder
 * counts as zero bytes.
 */
#include "Velmora/Providers/LocalModelPathManager.h"

#include "Foundation/HttpClient.h"
#include "Foundation/Json.h"
#include "Foundation/Logger.h"
#include "LocalLLMClient/LocalModelRegistry.h"
#include "LocalLLMClient/ModelHubDownloader.h"
#include "LocalLLMClient/ModelHubFiles.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/SharedDefaults.h"
#include "Velmora/Preferences/StorageKey.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>


namespace velmora {

namespace {

const Logger &log()
{
    static const Logger logger(QStringLiteral("LocalModelPathManager"));
    return logger;
}

// Guards the join in modelDirectory: QDir::filePath hands back an absolute path as it is and
// leaves ".." unresolved, so such a name could end up outside the models folder. The leading-dot
// test refuses "." and ".." together with names like ".cache".
bool isSafeName(const QString &name)
{
    return !name.isEmpty() && !name.startsWith(u'.') && !name.contains(u'/') && !name.contains(u'\\')
        && !name.contains(QChar(0));
}

// The hub's model-tree path with each segment of the id encoded on its own, so
// an id cannot add segments, a query or a fragment.
std::optional<QString> treePath(const QString &modelId)
{
    const QStringList segments = modelId.split(u'/');
    QString path = QStringLiteral("/api/models");
    for (const QString &segment : segments) {
        // Percent-encoding leaves dots alone, so "." and ".." have to be refused here. An empty id
        // splits into one empty segment and is refused the same way as "a//b".
        if (segment.isEmpty() || segment == u"." || segment == u"..")
            return std::nullopt;
        // The id "org/my model" ends up as "/api/models/org/my%20model/tree/main".
        path += u'/' + QString::fromLatin1(QUrl::toPercentEncoding(segment));
    }
    return path + QStringLiteral("/tree/main");
}

} // namespace

const QString &LocalModelPathManager::baseDirectory()
{
    // Qt derives this location from the organisation and application names, so both have to be set
    // before the first call; a later change does not reach the stored path.
    static const QString base =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("huggingface"));
    return base;
}

QString LocalModelPathManager::modelsDirectory()
{
    return QDir(baseDirectory()).filePath(QStringLiteral("models/mlx-community"));
}

QString LocalModelPathManager::tempDownloadsDirectory()
{
    return QDir(baseDirectory()).filePath(QStringLiteral("temp_downloads"));
}

std::optional<QString> LocalModelPathManager::modelDirectory(const QString &name)
{
    if (!isSafeName(name))
        return std::nullopt;
    return QDir(modelsDirectory()).filePath(name);
}

qint64 LocalModelPathManager::folderSize(const QString &folder)
{
    QFileInfo root(folder);
    if (!root.exists())
        return 0;
    qint64 total = 0;
    // Folders still to be read wait in this list, so a deep tree costs heap memory rather than
    // call depth.
    QStringList pending{folder};
    while (!pending.isEmpty()) {
        const QDir dir(pending.takeLast());
        const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        for (const QFileInfo &entry : entries) {
            if (entry.isDir()) {
                // A linked folder is not walked into: it may lead outside, or in a circle.
                if (!entry.isSymLink())
                    pending.append(entry.filePath());
            } else {
                // For a symbolic link to a file, QFileInfo::size() gives the size of the target,
                // not of the link.
                total += entry.size();
            }
        }
    }
    return total;
}

QString LocalModelPathManager::localModelSize(const QString &name)
{
    const auto folder = modelDirectory(name);
    return formatByteCount(folder ? folderSize(*folder) : 0);
}

QUrl LocalModelPathManager::hubURL()
{
    return hubURL(standardDefaults());
}

QUrl LocalModelPathManager::hubURL(const SettingsStore &settings)
{
    // Strict parsing makes a malformed setting invalid instead of repairing it. The host test
    // below turns away an address that has a scheme but names no server.
    const QUrl stored(settings.string(StorageKey::modelHubURL).value_or(QString()), QUrl::StrictMode);
    const QString scheme = stored.scheme().toLower();
    if (stored.isValid() && (scheme == u"https" || scheme == u"http") && !stored.host().isEmpty())
        return stored;
    return ModelHubDownloader::defaultHub();
}

QCoro::Task<std::optional<QString>> LocalModelPathManager::remoteModelSize(QString modelId)
{
    // Not a coroutine itself: the hub address and this thread's client are looked up in the
    // caller's thread, at the call.
    return remoteModelSize(std::move(modelId), hubURL(), HttpClient::forCurrentThread());
}

// The id and the hub are taken by value so that they live in the coroutine frame across the
// request; client is a reference and has to outlive the task.
QCoro::Task<std::optional<QString>> LocalModelPathManager::remoteModelSize(QString modelId, QUrl hub, HttpClient &client)
{
    const std::optional<QString> path = treePath(modelId);
    if (!path) {
        VLOG_WARNING(log(), QCoreApplication::translate("LocalModelPathManager", "Invalid model id: %1").arg(modelId));
        co_return std::nullopt;
    }
    QUrl url = hub;
    // Both parts are already percent-encoded, and StrictMode takes them as such instead of
    // encoding them again. One trailing slash of the hub is dropped, so the hub path "/mirror/"
    // gives "/mirror/api/models/..." without a double slash.
    url.setPath(hub.path(QUrl::FullyEncoded).chopped(hub.path().endsWith(u'/') ? 1 : 0) + *path, QUrl::StrictMode);
    url.setQuery(QStringLiteral("recursive=true")); // quantisations often live in folders of their own
    HttpRequest request;
    request.url = url;
    request.headers.add("Content-Type", "application/json");
    request.idleTimeout = std::chrono::seconds(60);
    request.redirects = RedirectPolicy::SameOrigin; // a renamed model moves within the hub
    HttpClient::Complete answer;
    try {
        answer = co_await client.fetch(std::move(request), 16 * 1024 * 1024);
    } catch (const std::exception &e) {
        VLOG_WARNING(log(),
                     QCoreApplication::translate("LocalModelPathManager", "Getting the remote model size failed: %1")
                         .arg(errorMessage(e)));
        co_return std::nullopt;
    }
    if (answer.head.status != 200) {
        VLOG_WARNING(log(), QCoreApplication::translate("LocalModelPathManager",
                                                        "Getting the model file information failed, status code: %1")
                                .arg(answer.head.status));
        co_return std::nullopt;
    }
    Json files;
    try {
        files = json::parse(answer.body);
    } catch (const std::exception &e) {
        VLOG_WARNING(log(),
                     QCoreApplication::translate("LocalModelPathManager", "Getting the remote model size failed: %1")
                         .arg(errorMessage(e)));
        co_return std::nullopt;
    }
    // This check separates an unusable answer, which yields no value, from a file list that can be
    // summed; an empty array passes it. The body is read a second time by parseTree below.
    if (!files.is_array() || !std::all_of(files.begin(), files.end(), [](const Json &f) { return f.is_object(); })) {
        VLOG_WARNING(log(),
                     QCoreApplication::translate("LocalModelPathManager", "Cannot parse the model file information"));
        co_return std::nullopt;
    }
    // Only what a download fetches counts: one quantisation of the weights
    // and the projector, not every file of the repository.
    const auto entry = LocalModelRegistry::shared().entry(modelId);
    qint64 total = 0;
    for (const ModelHubFile &file :
         ModelHubFiles::select(ModelHubFiles::parseTree(answer.body).value_or(QList<ModelHubFile>()),
                             entry ? entry->quantization : QString()))
        total += file.size;
    co_return formatByteCount(total);
}

QString LocalModelPathManager::formatByteCount(qint64 bytes)
{
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    // The decimal sign follows the system locale, so 1,500,000 bytes read "1.5 MB" or "1,5 MB";
    // the unit names are fixed text.
    const QLocale locale = QLocale::system();
    // Rounds to the nearest kilobyte but not below 1, so a tiny file does not look empty: 1 byte
    // and 1499 bytes give 1, 1500 bytes give 2.
    if (bytes < 1000 * 1000)
        return locale.toString(std::max<qint64>(1, (bytes + 500) / 1000)) + QStringLiteral(" KB");
    if (bytes < qint64(1000) * 1000 * 1000)
        return locale.toString(double(bytes) / 1e6, 'f', 1) + QStringLiteral(" MB");
    return locale.toString(double(bytes) / 1e9, 'f', 2) + QStringLiteral(" GB");
}

} // namespace velmora
