/*
 * Drives the download row of one model: it finds the manager's task for the model's name and
 * derives the row's state, progress and alerts from it. The task is looked up at each read and not
 * kept, so the manager's signals only have to lead to changed() for the view to read again.
 * Buttons pass the found task's id on to the manager. Call appear() when the row uses the shared
 * manager, since signals are connected only in setDownloader. Work that may finish after the row
 * has gone holds a QPointer to it.
 */
#include "Velmora/LocalModels/LocalModelDownloadViewModel.h"

#include "Foundation/HttpClient.h"
#include "Foundation/Logger.h"
#include "Velmora/LocalModels/LocalModelListModel.h"
#include "Velmora/Providers/LocalModelPathManager.h"

#include <QDir>
#include <QTimer>

namespace velmora {

namespace {

const Logger &rowLog()
{
    static const Logger logger(QStringLiteral("LocalModelDownloadView"));
    return logger;
}

} // namespace

LocalModelDownloadViewModel::LocalModelDownloadViewModel(QObject *parent) : QObject(parent) {}

void LocalModelDownloadViewModel::setModelId(const QString &id)
{
    if (id == m_modelId)
        return;
    m_modelId = id;
    Q_EMIT changed();
}

void LocalModelDownloadViewModel::setModelType(const QString &type)
{
    if (type == m_modelType)
        return;
    m_modelType = type;
    Q_EMIT changed();
}

// Falls back to the shared manager without storing it, so reads work before appear() although no
// signal is connected yet.
LocalModelDownloader *LocalModelDownloadViewModel::downloader() const
{
    return m_downloader ? m_downloader.data() : &LocalModelDownloader::shared();
}

void LocalModelDownloadViewModel::setDownloader(LocalModelDownloader *downloader)
{
    if (downloader == m_downloader)
        return;
    // The old connections go first; otherwise the row would keep reacting to a manager it no
    // longer shows. Passing null leaves the row unconnected, with reads going to the shared
    // manager.
    disconnect(m_tasksConnection);
    disconnect(m_modelsConnection);
    m_downloader = downloader;
    if (downloader) {
        m_tasksConnection = connect(downloader, &LocalModelDownloader::downloadTasksChanged, this, &LocalModelDownloadViewModel::managerChanged);
        m_modelsConnection = connect(downloader, &LocalModelDownloader::downloadedModelsChanged, this, &LocalModelDownloadViewModel::managerChanged);
    }
    Q_EMIT changed();
}

LocalModelInfo LocalModelDownloadViewModel::model() const
{
    return LocalModelListModel::modelFor(m_modelId, m_modelType);
}

QString LocalModelDownloadViewModel::name() const
{
    return model().name();
}

std::optional<LocalModelDownloadTask> LocalModelDownloadViewModel::downloadTask() const
{
    const QString wanted = name();
    const auto &tasks = downloader()->downloadTasks();
    // The manager's order carries no meaning. The newest task of the name is
    // the user's latest request (a download started again after a delete,
    // say), and the one Pause and Cancel act on; ids break a tie in time.
    std::optional<LocalModelDownloadTask> found;
    for (const LocalModelDownloadTask &t : tasks) {
        if (t.modelInfo.name() != wanted)
            continue;
        // With the id as tie-break the choice does not depend on the list's order: of two tasks
        // created at the same moment with ids "a" and "b", "b" wins either way. The task is
        // copied, so the result stays valid when the manager's list changes.
        if (!found || t.createdAt > found->createdAt || (t.createdAt == found->createdAt && t.id > found->id))
            found = t;
    }
    return found;
}

// Without an active task the answer comes from whether the manager has the model; otherwise the
// task's own status decides.
QString LocalModelDownloadViewModel::state() const
{
    const auto task = downloadTask();
    using K = LocalModelDownloadStatus::Kind;
    // A completed task whose model was deleted since offers the download again.
    if (!task || task->status.kind == K::completed)
        return downloader()->isModelDownloaded(name()) ? QStringLiteral("downloaded") : QStringLiteral("download");
    switch (task->status.kind) {
    case K::waiting: return QStringLiteral("waiting");
    case K::downloading: return QStringLiteral("downloading");
    case K::paused: return QStringLiteral("paused");
    // Completed was handled above, so only a failed task gets here.
    default: return QStringLiteral("failed");
    }
}

// Taken from the status whatever its kind, so a paused download keeps showing how far it came.
double LocalModelDownloadViewModel::progress() const
{
    const auto task = downloadTask();
    return task ? task->status.progress : 0;
}

void LocalModelDownloadViewModel::managerChanged()
{
    // A failed task raises the alert once and is removed a moment later,
    // after which the row shows the controls of a model without a task.
    if (const auto task = downloadTask(); task && task->status.kind == LocalModelDownloadStatus::Kind::failed
        && m_failureShownFor != task->id) {
        // Remembering the id keeps further signals during the delay from reopening a dismissed
        // alert and starting more timers. A new attempt has another task id and can raise the
        // alert again.
        m_failureShownFor = task->id;
        m_errorMessage = task->status.failure.message;
        m_showErrorAlert = true;
        // The timer is bound to this object, so it does not fire once the row is destroyed. The id
        // is copied because the task itself is only a local.
        QTimer::singleShot(failedTaskRemovalMs, this, [this, id = task->id] { downloader()->removeFailedTask(id); });
    }
    Q_EMIT changed();
}

// Connecting comes before the first check: a failure that is already there is picked up by the
// call below, and a later one arrives by signal.
void LocalModelDownloadViewModel::appear()
{
    if (!m_downloader)
        setDownloader(&LocalModelDownloader::shared());
    managerChanged();
    loadModelSize();
}

void LocalModelDownloadViewModel::loadModelSize()
{
    const bool downloaded = downloader()->isModelDownloaded(name());
    if (downloaded) {
        // Measured in the folder of the manager the row shows.
        m_modelSize = LocalModelPathManager::formatByteCount(
            LocalModelPathManager::folderSize(QDir(downloader()->modelsDirectory()).filePath(name())));
        Q_EMIT changed();
        return;
    }
    // The size shown so far stays as it is when lookups are off or the model is a directory.
    if (!m_lookUpSize || model().isDirectory())
        return;
    // The lambda captures nothing on purpose: captures would die with the temporary lambda at the
    // first suspension, while parameters are copied into the coroutine's frame. The returned task
    // is dropped, and the coroutine still runs to its end.
    [](QPointer<LocalModelDownloadViewModel> self, QString id, QUrl hub) -> QCoro::Task<> {
        auto asking = hub.isEmpty() ? LocalModelPathManager::remoteModelSize(id)
                                    : LocalModelPathManager::remoteModelSize(id, hub, HttpClient::forCurrentThread());
        const std::optional<QString> size = co_await std::move(asking);
        // The row may have been destroyed during the request, so this check has to come before any
        // use of it.
        if (!self)
            co_return;
        // An unknown size clears the text, so no earlier value is left standing.
        self->m_modelSize = size.value_or(QString());
        Q_EMIT self->changed();
    }(this, model().modelId(), m_hub);
}

void LocalModelDownloadViewModel::download()
{
    const QString modelName = name();
    VLOG_INFO(rowLog(), QStringLiteral("DownloadButtonView - ") + tr("Download button clicked: %1").arg(modelName));
    VLOG_INFO(rowLog(), QStringLiteral("ModelDownloadView - ") + tr("Starting the download: %1").arg(modelName));
    // The callbacks go to the manager, which can outlive the row, so they hold this guarded
    // pointer and a copy of the name instead of the bare object.
    QPointer<LocalModelDownloadViewModel> self(this);
    const QString id = downloader()->startDownload(
        model(),
        [modelName](const QString &taskId, double fraction) {
            // For the log only; the row's bar follows the manager's signals. The percentage is
            // cut, not rounded: 0.479 is logged as 47.
            VLOG_DEBUG(rowLog(), QStringLiteral("ModelDownloadView - ")
                                      + tr("Progress callback: %1, taskId: %2, progress: %3%")
                                            .arg(modelName, taskId)
                                            .arg(int(fraction * 100)));
        },
        [self, modelName](const QString &taskId, const LocalModelDownloader::Result &result) {
            if (const auto *failure = std::get_if<LocalModelDownloadFailure>(&result)) {
                VLOG_INFO(rowLog(), QStringLiteral("ModelDownloadView - ")
                                         + tr("Download failed: %1, taskId: %2, error: %3")
                                               .arg(modelName, taskId, failure->message));
                // The network alert depends on this exact wording, letter case included, so a
                // change to the manager's message has to be made here too. Other failures are left
                // to the alert that managerChanged raises.
                if (self && failure->message.contains(QLatin1String("Network connection interrupted"))) {
                    self->m_networkErrorMessage = failure->message;
                    self->m_showNetworkErrorAlert = true;
                    Q_EMIT self->changed();
                }
                return;
            }
            VLOG_INFO(rowLog(), QStringLiteral("ModelDownloadView - ")
                                     + tr("Download succeeded: %1, taskId: %2, path: %3")
                                           .arg(modelName, taskId, std::get<QString>(result)));
            // The model is in place now, so its size is measured from the folder and replaces one
            // the hub had given.
            if (self)
                self->loadModelSize();
        });
    VLOG_INFO(rowLog(),
              QStringLiteral("ModelDownloadView - ") + tr("Download task created: %1, taskId: %2").arg(modelName, id));
}

// Acts on the task that state() describes, the newest of this name. Without one, for instance
// after it was removed, the call does nothing; resume and cancel work the same way.
void LocalModelDownloadViewModel::pause()
{
    if (const auto task = downloadTask())
        downloader()->pauseDownload(task->id);
}

void LocalModelDownloadViewModel::resume()
{
    if (const auto task = downloadTask())
        downloader()->resumeDownload(task->id);
}

void LocalModelDownloadViewModel::cancel()
{
    VLOG_INFO(rowLog(), QStringLiteral("CancelButtonView - ") + tr("Cancel button clicked: %1").arg(name()));
    if (const auto task = downloadTask())
        downloader()->cancelDownload(task->id);
}

// Only opens the question; nothing is deleted until confirmDelete.
void LocalModelDownloadViewModel::requestDelete()
{
    m_showDeleteAlert = true;
    Q_EMIT changed();
}

void LocalModelDownloadViewModel::confirmDelete()
{
    // Closed before the deletion, so a signal the manager sends meanwhile does not show the
    // question as still open.
    m_showDeleteAlert = false;
    const bool deleted = downloader()->deleteModel(name());
    VLOG_INFO(rowLog(), QStringLiteral("ModelDownloadView - ")
                         + (deleted ? tr("Model deleted: %1") : tr("Deleting the model failed: %1")).arg(name()));
    Q_EMIT changed();
}

// The id of the reported task is kept, so the same failure does not come back while the task waits
// for its removal.
void LocalModelDownloadViewModel::dismissError()
{
    m_showErrorAlert = false;
    m_errorMessage.clear();
    Q_EMIT changed();
}

// This alert has its own flag and text because it is raised by the download's callback and not by
// the task's status, so closing one alert leaves the other open.
void LocalModelDownloadViewModel::dismissNetworkError()
{
    m_showNetworkErrorAlert = false;
    m_networkErrorMessage.clear();
    Q_EMIT changed();
}

} // namespace velmora
