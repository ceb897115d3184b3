/*
 * Downloads local models, moves them into the models folder and keeps the tasks and installed
 * names that the screens show. startDownload and resumeDownload queue a task or hand it to
 * beginDownload, which registers a Job and runs the coroutine runJob; that ends in
 * completeDownload or handleDownloadError, and processQueue then fills the freed slot. A pause or
 * cancel takes the Job out of m_jobs, which is how a late result of the old transfer is recognised
 * and dropped. Progress is posted from the transfer's thread to the application's before members
 * are touched. Downloading and paused tasks are saved in the settings and read back by the
 * constructor.
 */
#include "Velmora/LocalModels/LocalModelDownloader.h"

#include "Foundation/FilePermissions.h"
#include "Foundation/HttpClient.h"
#include "Foundation/Logger.h"
#include "LocalLLMClient/LocalModelCache.h"
#include "LocalLLMClient/LocalModelRegistry.h"
#include "LocalLLMClient/ModelHubFiles.h"
#include "Threading/Cancellation.h"
#include "Velmora/Analytics/AnalyticsService.h"
#include "Velmora/LocalModels/PersistedDownloadState.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/SharedDefaults.h"
#include "Velmora/Preferences/StorageKey.h"
#include "Velmora/Providers/LLMRouter.h"
#include "Velmora/Providers/LocalModelPathManager.h"
#include "Velmora/Providers/ModelService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileSystemWatcher>
#include <QFileInfo>
#include <QPointer>
#include <QRandomGenerator>

#include <algorithm>

namespace velmora {

namespace {

// The logger is built at the first call, so it does not depend on the order in which static
// objects are initialised.
const Logger &downloaderLog()
{
    static const Logger logger(QStringLiteral("LocalModelDownloader"));
    return logger;
}

// persistDownloadStates writes under this key and restoreDownloadStates reads it; with another
// key, tasks saved earlier would no longer be found.
QString statesKey()
{
    return rawValue(StorageKey::MLXDownloadStates); // stored/external: the settings key, kept
}

// QString's operator< compares code units, so capitals come before small letters: "Zeta" sorts
// ahead of "alpha". Models of equal name keep the order they were appended in.
void sortByName(QList<LocalModelInfo> &models)
{
    std::stable_sort(models.begin(), models.end(),
                     [](const LocalModelInfo &a, const LocalModelInfo &b) { return a.name() < b.name(); });
}

// Deletes path with everything in it, except the folders in keep and what
// leads to them.
bool removeExcept(const QString &path, const QStringList &keep)
{
    // Paths are compared as plain text, so path and keep must be written in the same form;
    // cleanupAllTempFiles runs both through cleanPath for this. A kept folder counts as success.
    if (keep.contains(path))
        return true;
    // The added slash limits the match to real parents: with "t/a/b" kept, "t/a" leads to it, but
    // "t/ab" or "t/a/bc" does not.
    const bool leadsToKept =
        std::any_of(keep.begin(), keep.end(), [&](const QString &k) { return k.startsWith(path + u'/'); });
    const QFileInfo info(path);
    // A symbolic link is removed as a link and its target is left alone. removeRecursively is for
    // real folders; QFile::remove takes files and links.
    if (!leadsToKept || !info.isDir() || info.isSymLink())
        return info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
    // A folder that leads to a kept one stays itself and loses its other entries. The recursive
    // call stands before "&& ok", so after one failure the remaining entries are still tried and
    // the failure is still reported.
    bool ok = true;
    const QDir dir(path);
    for (const QString &entry : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        ok = removeExcept(dir.filePath(entry), keep) && ok;
    return ok;
}

// The platform's network interruptions: the hub cannot be reached, or the
// connection dropped or went silent. A resumed transfer goes on from there.
bool isNetworkInterruption(const HttpError &e)
{
    switch (e.kind()) {
    case HttpError::Kind::Connect:
    case HttpError::Kind::Timeout:
    case HttpError::Kind::Reset:
        return true;
    // Any other kind, Cancelled included, makes handleDownloadError end the task as failed instead
    // of paused.
    default:
        return false;
    }
}

} // namespace

// networkInterrupted uses the code -1 as well, so the two can be told apart by the domain but not
// by the code alone.
LocalModelDownloadFailure LocalModelDownloadFailure::cancelled()
{
    return {QStringLiteral("Downloader"), -1, LocalModelDownloader::tr("Download cancelled")};
}

LocalModelDownloadFailure LocalModelDownloadFailure::networkInterrupted()
{
    return {QStringLiteral("LocalModelDownloader"), -1,
            QStringLiteral("Network connection interrupted. Download has been paused.")};
}

// One running transfer: its stop source. The transfer's thread and the
// progress reports read the token.
struct LocalModelDownloader::Job {
    // The Job is shared by m_jobs and the running coroutine. Its address also serves as the
    // transfer's identity: a resumed task has the same id but a new Job.
    std::stop_source stop;
};

LocalModelDownloaderEnvironment LocalModelDownloaderEnvironment::application()
{
    LocalModelDownloaderEnvironment env;
    env.modelsDirectory = LocalModelPathManager::modelsDirectory();
    env.tempDownloadsDirectory = LocalModelPathManager::tempDownloadsDirectory();
    env.settings = &standardDefaults();
    env.download = [](LocalModelIdentifier model, QString base, ModelHubDownloader::ProgressHandler progress,
                      std::stop_token stop) -> QCoro::Task<QString> {
        // The hub is read for each download: the setting may have changed.
        ModelHubDownloader downloader(LocalModelPathManager::hubURL());
        // The task is awaited here rather than returned, because downloader is a local of this
        // coroutine and has to live until the transfer ends.
        co_return co_await downloader.download(std::move(model), std::move(base), std::move(progress), stop);
    };
    env.refreshModelLists = [] {
        // This inner lambda captures nothing. It is a temporary that is gone once the coroutine
        // first suspends, so a captured value would dangle after the co_await; what is needed
        // later, such as router, is a local in the coroutine's own frame.
        []() -> QCoro::Task<> {
            std::optional<LLMRouter> router;
            try {
                router = LLMRouter::load();
            } catch (const std::exception &e) {
                VLOG_WARNING(downloaderLog(),
                             LocalModelDownloader::tr("Updating the model configuration failed: %1").arg(errorMessage(e)));
                // If the configuration cannot be loaded, the model lists stay as they were; the
                // download that led here is not affected.
                co_return;
            }
            co_await ModelService::shared().reload(router->providers(false));
            VLOG_INFO(downloaderLog(), LocalModelDownloader::tr("Model configuration updated"));
        }();
    };
    env.releaseLoadedModel = [](const QString &folder) { LocalModelCache::shared().release(folder); };
    return env;
}

LocalModelDownloader::LocalModelDownloader(LocalModelDownloaderEnvironment environment, QObject *parent)
    : QObject(parent), m_env(std::move(environment))
{
    // The scan here is the one that sets m_scanned, so from now on a changed set of names
    // refreshes the model lists. Signals emitted by these three calls reach nobody, as no one can
    // have connected yet.
    watchModelsFolder();
    scanDownloadedModels();
    restoreDownloadStates();
}

LocalModelDownloader::~LocalModelDownloader()
{
    // Transfers are asked to stop but not waited for. Their coroutines may resume after this
    // object is gone, which is why runJob checks its QPointer after the co_await.
    for (const auto &job : std::as_const(m_jobs))
        job->stop.request_stop();
}

LocalModelDownloader &LocalModelDownloader::shared()
{
    // Created at first use and never deleted, so the destructor and its stop requests do not run
    // for this instance when the program exits.
    static LocalModelDownloader *const downloader = new LocalModelDownloader(LocalModelDownloaderEnvironment::application());
    return *downloader;
}

std::optional<LocalModelDownloadTask> LocalModelDownloader::task(const QString &taskId) const
{
    // The caller gets a copy, which does not follow later changes; after downloadTasksChanged it
    // has to be asked for again.
    auto it = m_tasks.find(taskId);
    return it == m_tasks.end() ? std::nullopt : std::optional(*it);
}

void LocalModelDownloader::setTask(const LocalModelDownloadTask &task)
{
    // Replaces the whole entry under the task's id. Callers change a copy and hand it in, so
    // listeners see one finished change per signal, and slots run by the signal may themselves
    // alter m_tasks.
    m_tasks.insert(task.id, task);
    Q_EMIT downloadTasksChanged();
}

bool LocalModelDownloader::setDownloadedModels(QSet<QString> names)
{
    // Compared before the move below replaces the old set. The signal goes out even when nothing
    // changed, but the model lists are reloaded only for a real change. The return value tells
    // completeDownload whether that reload was already asked for.
    const bool changed = names != m_downloadedModels;
    m_downloadedModels = std::move(names);
    Q_EMIT downloadedModelsChanged();
    // The first scan is the launch's: it loads the lists itself.
    const bool refresh = changed && m_scanned && m_env.refreshModelLists;
    m_scanned = true;
    if (refresh)
        m_env.refreshModelLists();
    return refresh;
}

void LocalModelDownloader::watchModelsFolder()
{
    // The models folder, or the nearest folder above it that exists, so that
    // a folder made by hand is seen as well as what is put into it.
    if (!m_watcher) {
        m_watcher = new QFileSystemWatcher(this);
        // Watched first, then looked at: what is made in between is seen by
        // the look or tells the new watch.
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
            watchModelsFolder();
            scanDownloadedModels();
        });
    }
    QString folder = m_env.modelsDirectory;
    // Climbs at most three levels. For "/data/app/models" with only "/data" present, two steps end
    // at "/data"; once "app" is made there, the signal calls this again and the watch moves down
    // to it.
    for (int up = 0; up < 3 && !folder.isEmpty() && !QFileInfo(folder).isDir(); ++up)
        folder = QFileInfo(folder).absolutePath();
    // QFileSystemWatcher drops a folder that was deleted, so the list is then empty, differs from
    // the wanted folder and a new watch is set.
    const QStringList watched = m_watcher->directories();
    if (watched == QStringList{folder})
        return;
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);
    if (QFileInfo(folder).isDir())
        m_watcher->addPath(folder);
}

QString LocalModelDownloader::generateTaskId(const LocalModelInfo &model) const
{
    // The upper bound is exclusive, so the last part runs from 1000 to 9999. It keeps apart two
    // starts of the same model within one second, which would otherwise share an id and overwrite
    // each other's task.
    return model.name() + u'_' + QString::number(QDateTime::currentSecsSinceEpoch()) + u'_'
        + QString::number(QRandomGenerator::system()->bounded(1000, 10000));
}

QString LocalModelDownloader::partialDownloadFolder(const LocalModelInfo &model) const
{
    // For a folder model this is the user's own folder and not a temporary one, so code that
    // deletes the result has to rule out folder models first, as cleanupTempFiles does.
    if (model.isDirectory())
        return model.id.directoryURL().toLocalFile();
    return ModelHubDownloader::snapshotDirectory(model.id.repositoryId(), m_env.tempDownloadsDirectory);
}

QString LocalModelDownloader::startDownload(const LocalModelInfo &model, ProgressCallback progress, CompletionCallback completion)
{
    // The task and both callbacks are stored before anything starts. A folder model has nothing to
    // await, so with a free slot its whole run, completion callback included, takes place inside
    // this call, before the caller has the returned id.
    const QString id = generateTaskId(model);
    LocalModelDownloadTask task{id, model, LocalModelDownloadStatus::waiting(), {}, {}, {}, {}, {}, false, false};
    task.createdAt = task.lastUpdatedAt = QDateTime::currentDateTimeUtc();
    setTask(task);
    if (progress)
        m_progressCallbacks.insert(id, std::move(progress));
    if (completion)
        m_completionCallbacks.insert(id, std::move(completion));
    AnalyticsService::track(AnalyticsEvent::mlxDownloadStarted(model.name()));
    AnalyticsService::shared().time(AnalyticsEvent::mlxDownloadCompleted(model.name(), 0));
    if (m_activeDownloads.size() >= maxConcurrentDownloads)
        m_downloadQueue.append({id, model});
    else
        beginDownload(id, model);
    return id;
}

void LocalModelDownloader::beginDownload(const QString &taskId, const LocalModelInfo &model)
{
    // The slot is taken before the transfer starts, because updateProgress ignores reports for ids
    // that are not in this set.
    m_activeDownloads.insert(taskId);
    if (auto it = m_tasks.find(taskId); it != m_tasks.end()) {
        LocalModelDownloadTask task = *it;
        // A resumed task goes on from its paused fraction, a new one from 0. isResuming makes
        // updateProgress treat the first report of the new transfer apart.
        const bool wasPaused = task.status.kind == LocalModelDownloadStatus::Kind::paused;
        task.status = LocalModelDownloadStatus::downloading(wasPaused ? task.status.progress : 0);
        task.tempFilePath = partialDownloadFolder(model);
        task.lastUpdatedAt = QDateTime::currentDateTimeUtc();
        task.isResuming = wasPaused;
        task.hasReceivedFirstProgress = false;
        setTask(task);
    }
    auto job = std::make_shared<Job>();
    // Has to come before runJob: a folder model finishes inside that call, and runJob drops its
    // result unless this very Job is registered under the id.
    m_jobs.insert(taskId, job);
    runJob(taskId, model, job);
}

void LocalModelDownloader::processQueue()
{
    // Starts one entry at most, oldest first, which is enough because each caller frees no more
    // than one slot. Callers must release their slot beforehand, or the limit still looks reached.
    if (m_downloadQueue.isEmpty() || m_activeDownloads.size() >= maxConcurrentDownloads)
        return;
    const auto [id, model] = m_downloadQueue.takeFirst();
    beginDownload(id, model);
}

QCoro::Task<> LocalModelDownloader::runJob(QString taskId, LocalModelInfo model, std::shared_ptr<Job> job)
{
    // The parameters are taken by value because the coroutine outlives its caller's references.
    // After the co_await the object may be gone, so self is tested before any member is used.
    QPointer<LocalModelDownloader> self(this);
    VLOG_INFO(downloaderLog(), tr("Starting download task %1").arg(taskId));
    const std::stop_token stop = job->stop.get_token();
    // Reports come from the transfer's thread; each is applied here, unless
    // the job was stopped by then.
    auto progress = [self, taskId, stop](double fraction) {
        if (stop.stop_requested())
            return;
        // The call is posted to the application object, since the downloader may no longer exist;
        // self is looked at only inside the posted call. The token is tested again there because a
        // pause can fall between posting and running.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, taskId, stop, fraction] {
                if (self && !stop.stop_requested())
                    self->updateProgress(taskId, fraction);
            },
            Qt::QueuedConnection);
    };

    std::exception_ptr error;
    QString finalFolder;
    try {
        if (model.isDirectory()) {
            // A folder model is already where it is used: nothing to fetch or move.
            finalFolder = model.id.directoryURL().toLocalFile();
        } else {
            auto transfer = m_env.download(model.id, m_env.tempDownloadsDirectory, progress, stop);
            const QString folder = co_await std::move(transfer);
            if (!self)
                co_return;
            // The transfer may have finished just as a stop was requested. Without this check a
            // cancelled model would still be moved into the models folder.
            throwIfCancelled(stop);
            finalFolder = moveToFinalLocation(folder, model);
        }
    } catch (...) {
        // The error is kept and sorted out further down, so that success and failure both pass the
        // two checks that follow before any state is touched.
        error = std::current_exception();
    }
    if (!self)
        co_return;
    // A pause or a cancellation stopped this transfer and settled the task
    // already; a resumed one may be running in its place.
    if (m_jobs.value(taskId) != job)
        co_return;
    if (!error) {
        completeDownload(taskId, finalFolder, model);
        co_return;
    }
    if (isCancellation(error)) {
        endTransfer(taskId);
        co_return;
    }

    bool urlCancelled = false;
    bool network = false;
    LocalModelDownloadFailure failure;
    try {
        std::rethrow_exception(error);
    } catch (const HttpError &e) {
        // Kept apart from network errors: a Cancelled error also spares the partial files, yet the
        // task ends as failed.
        urlCancelled = e.kind() == HttpError::Kind::Cancelled;
        network = isNetworkInterruption(e);
        failure = {QStringLiteral("HttpError"), int(e.kind()), e.message()};
    } catch (const std::exception &e) {
        // This domain is shared with networkInterrupted; the code 1 against its -1 tells a general
        // failure from an interruption.
        failure = {QStringLiteral("LocalModelDownloader"), 1, errorMessage(e)};
    }
    const bool paused = isTaskPaused(taskId);
    // After an interruption the partial files have to stay, since the resumed transfer continues
    // from them. For other failures they are deleted.
    if (!network && !urlCancelled && !paused)
        cleanupTempFiles(model);
    handleDownloadError(paused, network, taskId, failure, model);
}

void LocalModelDownloader::endTransfer(const QString &taskId)
{
    // The slot is released first, as processQueue counts m_activeDownloads to decide whether the
    // next entry may start.
    m_activeDownloads.remove(taskId);
    m_jobs.remove(taskId);
    processQueue();
}

void LocalModelDownloader::updateProgress(const QString &taskId, double progress)
{
    // A report that arrives after its transfer ended (paused, cancelled,
    // finished) would turn the task back to downloading.
    if (!m_activeDownloads.contains(taskId))
        return;
    if (auto it = m_tasks.find(taskId); it != m_tasks.end()) {
        LocalModelDownloadTask task = *it;
        const double current = task.status.downloadingProgress();
        // The shown fraction does not fall during a transfer. For a task paused at 0.40, the first
        // report after resuming, whatever its value, leaves 0.40; a second report of 0.35 leaves
        // it too, and 0.55 raises it to 0.55.
        double next = std::max(current, progress);
        if (task.isResuming && !task.hasReceivedFirstProgress) {
            task.hasReceivedFirstProgress = true;
            task.isResuming = false;
            next = current;
        }
        task.status = LocalModelDownloadStatus::downloading(next);
        task.lastUpdatedAt = QDateTime::currentDateTimeUtc();
        setTask(task);
    }
    // The callback receives the fraction as reported, so unlike the task's own progress it can
    // step back.
    if (auto cb = m_progressCallbacks.find(taskId); cb != m_progressCallbacks.end())
        (*cb)(taskId, progress);
}

void LocalModelDownloader::pauseDownload(const QString &taskId)
{
    auto it = m_tasks.find(taskId);
    if (it == m_tasks.end())
        return;
    VLOG_INFO(downloaderLog(), tr("Pausing download task: %1").arg(taskId));
    // Taking the Job out, not just stopping it, is what makes runJob drop the old transfer's
    // result. A task that is still queued has no Job, and removing its queue entry keeps it from
    // starting later.
    if (auto job = m_jobs.take(taskId))
        job->stop.request_stop();
    m_downloadQueue.removeIf([&](const auto &entry) { return entry.first == taskId; });
    LocalModelDownloadTask task = *it;
    // A task that had not begun to download is paused at 0, since downloadingProgress gives 0 for
    // other states.
    task.status = LocalModelDownloadStatus::paused(task.status.downloadingProgress());
    task.lastUpdatedAt = QDateTime::currentDateTimeUtc();
    setTask(task);
    m_activeDownloads.remove(taskId);
    persistDownloadStates();
    processQueue();
}

void LocalModelDownloader::resumeDownload(const QString &taskId)
{
    auto it = m_tasks.find(taskId);
    if (it == m_tasks.end())
        return;
    VLOG_INFO(downloaderLog(), tr("Resuming download task: %1").arg(taskId));
    // Also stops a second resume of a running task, which would start another transfer into the
    // same partial folder.
    if (it->status.kind != LocalModelDownloadStatus::Kind::paused) {
        VLOG_INFO(downloaderLog(), tr("The task is not paused and cannot be resumed: %1").arg(taskId));
        return;
    }
    if (m_activeDownloads.size() >= maxConcurrentDownloads) {
        // The status stays paused while the task is queued. beginDownload relies on that to
        // recognise a resumed task and keep its fraction.
        m_downloadQueue.append({taskId, it->modelInfo});
        VLOG_INFO(downloaderLog(), tr("Task added to the queue: %1").arg(taskId));
        return;
    }
    beginDownload(taskId, it->modelInfo);
}

void LocalModelDownloader::cancelDownload(const QString &taskId)
{
    auto it = m_tasks.find(taskId);
    if (it == m_tasks.end())
        return;
    VLOG_INFO(downloaderLog(), tr("Cancelling download task: %1").arg(taskId));
    // As in pauseDownload, the Job leaves m_jobs, so when the stopped coroutine wakes up it does
    // not overwrite the failed status set below.
    if (auto job = m_jobs.take(taskId))
        job->stop.request_stop();
    m_downloadQueue.removeIf([&](const auto &entry) { return entry.first == taskId; });
    LocalModelDownloadTask task = *it;
    task.status = LocalModelDownloadStatus::failed(LocalModelDownloadFailure::cancelled());
    setTask(task);
    m_activeDownloads.remove(taskId);
    if (task.modelInfo.isHuggingFace())
        cleanupTempFiles(task.modelInfo);
    if (auto cb = m_completionCallbacks.find(taskId); cb != m_completionCallbacks.end()) {
        // The callback is copied because it may start or cancel another download, which changes
        // m_completionCallbacks and could invalidate the iterator while the function runs.
        const CompletionCallback callback = *cb;
        callback(taskId, LocalModelDownloadFailure::cancelled());
    }
    m_progressCallbacks.remove(taskId);
    m_completionCallbacks.remove(taskId);
    persistDownloadStates();
    processQueue();
}

void LocalModelDownloader::removeFailedTask(const QString &taskId)
{
    auto it = m_tasks.find(taskId);
    // A late call for a task that is gone or in another state does nothing.
    if (it == m_tasks.end() || it->status.kind != LocalModelDownloadStatus::Kind::failed)
        return;
    VLOG_INFO(downloaderLog(), tr("Removing the failed task: %1").arg(taskId));
    m_tasks.erase(it);
    Q_EMIT downloadTasksChanged();
    persistDownloadStates();
}

QList<LocalModelInfo> LocalModelDownloader::downloadingModelInfos() const
{
    QList<LocalModelInfo> models;
    for (const LocalModelDownloadTask &task : m_tasks) {
        // Queued and paused tasks are listed along with the running ones.
        if (task.status.isUnfinished())
            models.append(task.modelInfo);
    }
    sortByName(models);
    return models;
}

QString LocalModelDownloader::moveToFinalLocation(const QString &from, const LocalModelInfo &model)
{
    const QString destination = QDir(m_env.modelsDirectory).filePath(model.name());
    try {
        // The name is checked before anything else, because the folder built from it may be
        // deleted with its contents a few lines below.
        if (!LocalModelPathManager::modelDirectory(model.name()))
            throw Error(QStringLiteral("The model name %1 cannot name a folder").arg(model.name()));
        if (!makePrivateFolders(m_env.modelsDirectory))
            throw Error(QStringLiteral("Cannot create %1").arg(m_env.modelsDirectory));
        const QFileInfo existing(destination);
        // exists() is false for a link whose target is missing, so isSymLink() is asked as well.
        // When source and destination are the same folder it must not be deleted, as it holds the
        // new model.
        if ((existing.exists() || existing.isSymLink()) && existing.absoluteFilePath() != QFileInfo(from).absoluteFilePath()) {
            VLOG_INFO(downloaderLog(), tr("Deleting the existing model folder: %1").arg(destination));
            const bool removed = existing.isDir() && !existing.isSymLink() ? QDir(destination).removeRecursively()
                                                                            : QFile::remove(destination);
            if (!removed)
                throw Error(QStringLiteral("Cannot delete %1").arg(destination));
        }
        if (!QDir().rename(from, destination))
            throw Error(QStringLiteral("Cannot move %1 to %2").arg(from, destination));
        VLOG_INFO(downloaderLog(), tr("Model moved to its final place: %1 -> %2").arg(from, destination));
        return destination;
    } catch (const Error &e) {
        VLOG_WARNING(downloaderLog(), tr("Moving the model failed: %1").arg(e.message()));
        // runJob may clean up again for the same error; that second call finds no folder and
        // returns.
        cleanupTempFiles(model);
        throw;
    }
}

void LocalModelDownloader::completeDownload(const QString &taskId, const QString &finalFolder, const LocalModelInfo &model)
{
    if (auto it = m_tasks.find(taskId); it != m_tasks.end()) {
        LocalModelDownloadTask task = *it;
        task.status = LocalModelDownloadStatus::completed(finalFolder);
        setTask(task);
    }
    // The slot is free before the callback runs, so a download started from within it can begin at
    // once.
    m_activeDownloads.remove(taskId);
    if (auto cb = m_completionCallbacks.find(taskId); cb != m_completionCallbacks.end()) {
        const CompletionCallback callback = *cb;
        callback(taskId, finalFolder);
    }
    // The name is added here without waiting for the folder watcher. When the watcher's scan
    // follows, it finds the same set and does not reload the model lists a second time.
    QSet<QString> names = m_downloadedModels;
    names.insert(model.name());
    const bool refreshed = setDownloadedModels(std::move(names));
    m_progressCallbacks.remove(taskId);
    m_completionCallbacks.remove(taskId);
    m_jobs.remove(taskId);
    VLOG_INFO(downloaderLog(),
              tr("Download task %1 finished, path: %2").arg(taskId, QUrl::fromLocalFile(finalFolder).toString()));
    // The task is completed by now and so is left out of the list, which removes its saved record.
    persistDownloadStates();
    AnalyticsService::track(AnalyticsEvent::mlxDownloadCompleted(model.name(), LocalModelPathManager::folderSize(finalFolder)));
    // A model downloaded again under its name: the lists still learn of it.
    if (!refreshed && m_env.refreshModelLists)
        m_env.refreshModelLists();
    processQueue();
}

bool LocalModelDownloader::isTaskPaused(const QString &taskId) const
{
    auto it = m_tasks.find(taskId);
    return it != m_tasks.end() && it->status.kind == LocalModelDownloadStatus::Kind::paused;
}

void LocalModelDownloader::handleDownloadError(bool wasPaused, bool isNetworkError, const QString &taskId,
                                        const LocalModelDownloadFailure &failure, const LocalModelInfo &model)
{
    if (wasPaused) {
        // The pause set the status already.
    } else if (isNetworkError) {
        if (auto it = m_tasks.find(taskId); it != m_tasks.end()) {
            LocalModelDownloadTask task = *it;
            task.status = LocalModelDownloadStatus::paused(task.status.downloadingProgress());
            task.lastUpdatedAt = QDateTime::currentDateTimeUtc();
            setTask(task);
            if (auto cb = m_completionCallbacks.find(taskId); cb != m_completionCallbacks.end()) {
                // Unlike in the failure branch, the callbacks stay registered: after a resume the
                // same completion callback is called again with the final result.
                const CompletionCallback callback = *cb;
                callback(taskId, LocalModelDownloadFailure::networkInterrupted());
            }
            persistDownloadStates();
        }
    } else {
        if (auto it = m_tasks.find(taskId); it != m_tasks.end()) {
            LocalModelDownloadTask task = *it;
            task.status = LocalModelDownloadStatus::failed(failure);
            setTask(task);
        }
        if (auto cb = m_completionCallbacks.find(taskId); cb != m_completionCallbacks.end()) {
            const CompletionCallback callback = *cb;
            callback(taskId, failure);
        }
        m_progressCallbacks.remove(taskId);
        m_completionCallbacks.remove(taskId);
        AnalyticsService::track(AnalyticsEvent::mlxDownloadFailed(model.name()));
    }
    endTransfer(taskId);
}

// ---- what is kept on disk

void LocalModelDownloader::persistDownloadStates()
{
    QList<PersistedDownloadState> states;
    for (const LocalModelDownloadTask &task : std::as_const(m_tasks)) {
        const auto kind = task.status.kind;
        // Waiting, completed and failed tasks are not saved. The list is written even when empty,
        // since that is how the record of the last ended task disappears.
        if (kind != LocalModelDownloadStatus::Kind::downloading && kind != LocalModelDownloadStatus::Kind::paused)
            continue;
        PersistedDownloadState s;
        s.taskId = task.id;
        s.modelId = task.modelInfo.modelId();
        s.modelType = rawValue(task.modelInfo.type);
        s.status = kind == LocalModelDownloadStatus::Kind::paused ? QStringLiteral("paused") : QStringLiteral("downloading");
        s.downloadedBytes = task.downloadedBytes;
        s.totalBytes = task.totalBytes;
        if (!task.tempFilePath.isEmpty())
            s.tempFilePath = task.tempFilePath;
        // The fraction itself is not saved; restoreDownloadStates works it out from the partial
        // files.
        s.createdAt = task.createdAt;
        s.lastUpdatedAt = task.lastUpdatedAt;
        states.append(std::move(s));
    }
    if (!m_env.settings)
        return;
    if (!m_env.settings->setValue(statesKey(), PersistedDownloadState::encode(states))) {
        VLOG_WARNING(downloaderLog(), tr("Saving the download states failed: %1").arg(m_env.settings->filePath()));
        return;
    }
    VLOG_INFO(downloaderLog(), tr("Download task states saved: %1").arg(states.size()));
}

void LocalModelDownloader::restoreDownloadStates()
{
    if (!m_env.settings)
        return;
    const std::optional<QByteArray> data = m_env.settings->dataValue(statesKey());
    if (!data)
        return;
    QList<PersistedDownloadState> states;
    try {
        states = PersistedDownloadState::decode(*data);
    } catch (const std::exception &e) {
        VLOG_WARNING(downloaderLog(), tr("Restoring the download states failed: %1").arg(errorMessage(e)));
        return;
    }
    VLOG_INFO(downloaderLog(), tr("Download tasks restored from storage: %1").arg(states.size()));
    for (const PersistedDownloadState &s : std::as_const(states)) {
        // An unknown type falls back to llm. A model id that starts with "/" is a folder's path,
        // any other a repository id.
        const LocalModelType type = modelTypeFromRawValue(s.modelType).value_or(LocalModelType::llm);
        const LocalModelInfo model = s.modelId.startsWith(u'/') ? LocalModelInfo(QUrl::fromLocalFile(s.modelId), type)
                                                              : LocalModelInfo(s.modelId, type);
        LocalModelDownloadTask task{s.taskId, model, LocalModelDownloadStatus::waiting(), s.downloadedBytes, s.totalBytes,
                             s.tempFilePath.value_or(QString()), s.createdAt, s.lastUpdatedAt, false, false};
        if (s.status == u"paused")
            task.status = LocalModelDownloadStatus::paused(calculateProgress(partialDownloadFolder(model)));
        // Inserted directly instead of through setTask, so that listeners get one signal after the
        // loop rather than one per task. No transfer is started here.
        m_tasks.insert(task.id, task);
        VLOG_INFO(downloaderLog(), tr("Restored task: %1, status: %2").arg(s.taskId, s.status));
    }
    Q_EMIT downloadTasksChanged();
}

void LocalModelDownloader::scanDownloadedModels()
{
    const QFileInfo folder(m_env.modelsDirectory);
    if (!folder.isDir()) {
        setDownloadedModels({});
        return;
    }
    QSet<QString> names;
    const QDir dir(m_env.modelsDirectory);
    // Any folder counts as a model, whatever is in it; plain files are ignored. Hidden folders are
    // included.
    for (const QFileInfo &entry : dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        names.insert(entry.fileName());
    setDownloadedModels(names);
    VLOG_INFO(downloaderLog(),
              tr("Downloaded models found: %1").arg(QStringList(names.begin(), names.end()).join(u", ")));
}

QList<LocalModelInfo> LocalModelDownloader::downloadedModelInfos() const
{
    const LocalModelRegistry &registry = LocalModelRegistry::shared();
    QList<LocalModelInfo> models;
    QSet<QString> known;
    for (const LocalModelInfo &m : registry.allModels()) {
        // Remembers the registry's names, installed or not, so that the loop below adds only
        // folders the registry does not know. Those become folder models that point at their place
        // in the models folder.
        known.insert(m.name());
        if (m_downloadedModels.contains(m.name()))
            models.append(m);
    }
    for (const QString &name : m_downloadedModels) {
        if (!known.contains(name)) {
            models.append(LocalModelInfo(QUrl::fromLocalFile(QDir(m_env.modelsDirectory).filePath(name)),
                                       registry.modelType(name)));
        }
    }
    sortByName(models);
    return models;
}

bool LocalModelDownloader::deleteModel(const QString &name)
{
    // A name that could leave the models folder names no model.
    if (!LocalModelPathManager::modelDirectory(name)) {
        VLOG_INFO(downloaderLog(), tr("Model does not exist: %1").arg(name));
        return false;
    }
    const QString folder = QDir(m_env.modelsDirectory).filePath(name);
    const QFileInfo info(folder);
    if (!info.exists() && !info.isSymLink()) {
        VLOG_INFO(downloaderLog(), tr("Model does not exist: %1").arg(name));
        return false;
    }
    const bool removed = info.isDir() && !info.isSymLink() ? QDir(folder).removeRecursively() : QFile::remove(folder);
    if (!removed) {
        VLOG_WARNING(downloaderLog(), tr("Deleting the model failed: %1").arg(folder));
        return false;
    }
    VLOG_INFO(downloaderLog(), tr("Model deleted: %1").arg(name));
    // Reached only once the files are gone; after a failed deletion the loaded model and the tasks
    // stay as they are.
    if (m_env.releaseLoadedModel)
        m_env.releaseLoadedModel(folder);
    bool tasksChanged = false;
    for (auto it = m_tasks.begin(); it != m_tasks.end();) {
        // Only completed tasks of this name are dropped. A new download of the same model that is
        // still running or paused keeps its task.
        if (it->status.kind == LocalModelDownloadStatus::Kind::completed && it->modelInfo.name() == name) {
            it = m_tasks.erase(it);
            tasksChanged = true;
        } else {
            ++it;
        }
    }
    if (tasksChanged)
        Q_EMIT downloadTasksChanged();
    QSet<QString> names = m_downloadedModels;
    names.remove(name);
    setDownloadedModels(std::move(names));
    return true;
}

void LocalModelDownloader::cleanupTempFiles(const LocalModelInfo &model)
{
    // A folder model's folder is the user's, never a partial download; and
    // an id that is not "owner/name" could name a folder elsewhere.
    if (!model.isHuggingFace() || !ModelHubFiles::isValidRepositoryId(model.id.repositoryId()))
        return;
    const QString folder = partialDownloadFolder(model);
    if (!QFileInfo::exists(folder))
        return;
    if (QDir(folder).removeRecursively())
        VLOG_INFO(downloaderLog(), tr("Temporary files cleaned up: %1").arg(folder));
    else
        VLOG_WARNING(downloaderLog(), tr("Cleaning up the temporary files failed: %1").arg(folder));
}

void LocalModelDownloader::cleanupAllTempFiles()
{
    const QDir temp(m_env.tempDownloadsDirectory);
    if (!temp.exists())
        return;
    // The partial files of unfinished tasks stay: they are what a resume continues.
    QStringList keep;
    // Files of failed and completed tasks are not kept. Folder models are left out because their
    // folder is not in the temporary folder's care.
    for (const LocalModelDownloadTask &task : std::as_const(m_tasks)) {
        if (task.status.isUnfinished() && task.modelInfo.isHuggingFace())
            keep.append(QDir::cleanPath(partialDownloadFolder(task.modelInfo)));
    }
    for (const QString &entry : temp.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        // The first entry that cannot be removed ends the run, and later entries stay until the
        // next call.
        if (!removeExcept(QDir::cleanPath(temp.filePath(entry)), keep)) {
            VLOG_WARNING(downloaderLog(), tr("Cleaning up all temporary files failed: %1").arg(entry));
            return;
        }
        VLOG_INFO(downloaderLog(), tr("Cleaning temporary file: %1").arg(entry));
    }
    VLOG_INFO(downloaderLog(), tr("All temporary files cleaned up"));
}

double LocalModelDownloader::calculateProgress(const QString &folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        return 0;
    qint64 downloaded = 0;
    qint64 expected = 0;
    for (const QFileInfo &entry : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const qint64 size = entry.size();
        downloaded += size;
        // A file ending in ".incomplete" is taken to be 80 percent there. With one finished file
        // of 100 bytes and an incomplete one of 80, expected is 100 + 100 and the result 180 / 200
        // = 0.9. It is an estimate, as the real sizes are not known here.
        expected += entry.suffix() == u"incomplete" ? qint64(double(size) / 0.8) : size;
    }
    // An empty folder, or one with nothing but empty files, gives 0 instead of a division by zero.
    return expected < 1 ? 0 : double(downloaded) / double(expected);
}

} // namespace velmora
