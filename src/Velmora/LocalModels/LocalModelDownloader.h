#pragma once

// The one download manager of local models. It turns a request into a task,
// runs three transfers at a time and queues the rest, pauses, resumes and
// cancels, moves a finished model into the local models folder, and keeps the
// unfinished tasks across launches (settings key "MLXDownloadStates", stored/external, kept).
// It also knows which models are in the local models folder (watching it, so that a
// model copied in or taken out by hand counts at once), deletes them, and has
// the application's model lists refreshed after a model came or went.
//
// Main thread only. A transfer runs on a thread of the hub downloader; its
// progress is brought back here. Everything it deletes lies inside the local
// models folder or the temporary downloads folder.

#include "LocalLLMClient/ModelHubDownloader.h"
#include "Velmora/LocalModels/LocalModelDownloadTask.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>

class QFileSystemWatcher;

namespace velmora {

class SettingsStore;

// What the manager works with; the application's are the default ones.
struct LocalModelDownloaderEnvironment {
    QString modelsDirectory;          // LocalModelPathManager::modelsDirectory()
    QString tempDownloadsDirectory;   // LocalModelPathManager::tempDownloadsDirectory()
    SettingsStore *settings = nullptr; // standardDefaults()
    // The transfer: a model into base/models/<repository id>, returning that folder.
    std::function<QCoro::Task<QString>(LocalModelIdentifier model, QString base, ModelHubDownloader::ProgressHandler,
                                       std::stop_token)>
        download;
    // Reloads the application's model lists (the router's providers into the model service).
    std::function<void()> refreshModelLists;
    // A model's folder was deleted: whatever of it is loaded is let go.
    std::function<void(const QString &folder)> releaseLoadedModel;

    static LocalModelDownloaderEnvironment application();
};

class LocalModelDownloader : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the application has one download manager")

public:
    // Success carries the model's final folder.
    using Result = std::variant<QString, LocalModelDownloadFailure>;
    using ProgressCallback = std::function<void(const QString &taskId, double progress)>;
    using CompletionCallback = std::function<void(const QString &taskId, const Result &result)>;

    static constexpr int maxConcurrentDownloads = 3;

    // Scans the models folder, then restores the saved unfinished tasks.
    explicit LocalModelDownloader(LocalModelDownloaderEnvironment environment, QObject *parent = nullptr);
    ~LocalModelDownloader() override;

    // The application's manager, created on first use.
    static LocalModelDownloader &shared();

    const QHash<QString, LocalModelDownloadTask> &downloadTasks() const { return m_tasks; }
    std::optional<LocalModelDownloadTask> task(const QString &taskId) const;
    const QSet<QString> &downloadedModels() const { return m_downloadedModels; }
    const QString &modelsDirectory() const { return m_env.modelsDirectory; }

    // A new task for the model (every request makes one); its id at once.
    QString startDownload(const LocalModelInfo &model, ProgressCallback progress = {},
                          CompletionCallback completion = {});
    void pauseDownload(const QString &taskId);
    // Only a paused task resumes (at once, or queued while three run).
    void resumeDownload(const QString &taskId);
    void cancelDownload(const QString &taskId);
    void removeFailedTask(const QString &taskId);

    // The models of downloading, paused and waiting tasks, by name.
    QList<LocalModelInfo> downloadingModelInfos() const;
    // The models in the models folder, by name: known ones with the
    // registry's identifier and type, others as folder models.
    QList<LocalModelInfo> downloadedModelInfos() const;
    bool isModelDownloaded(const QString &name) const { return m_downloadedModels.contains(name); }

    void scanDownloadedModels();
    // Deletes the model's folder and lets its loaded model go; the finished
    // downloads of the name go too (they told of a model that is gone). False
    // when there is no folder or it cannot be deleted.
    bool deleteModel(const QString &name);
    // Empties the temporary downloads folder except the folders of unfinished tasks.
    void cleanupAllTempFiles();

    // The fraction done of a partial-download folder: finished files count
    // whole, a ".incomplete" file as 80 % of its final size.
    static double calculateProgress(const QString &folder);
    // Where the transfer of a hub model writes; a folder model's own folder.
    QString partialDownloadFolder(const LocalModelInfo &model) const;

    // The saved unfinished tasks (also called by the operations that save).
    void persistDownloadStates();

Q_SIGNALS:
    // A task was added, changed or removed.
    void downloadTasksChanged();
    void downloadedModelsChanged();

private:
    struct Job;

    QString generateTaskId(const LocalModelInfo &model) const;
    void beginDownload(const QString &taskId, const LocalModelInfo &model);
    void processQueue();
    QCoro::Task<> runJob(QString taskId, LocalModelInfo model, std::shared_ptr<Job> job);
    void updateProgress(const QString &taskId, double progress);
    QString moveToFinalLocation(const QString &from, const LocalModelInfo &model);
    void completeDownload(const QString &taskId, const QString &finalFolder, const LocalModelInfo &model);
    void handleDownloadError(bool wasPaused, bool isNetworkError, const QString &taskId,
                             const LocalModelDownloadFailure &failure, const LocalModelInfo &model);
    bool isTaskPaused(const QString &taskId) const;
    void cleanupTempFiles(const LocalModelInfo &model);
    void restoreDownloadStates();
    void setTask(const LocalModelDownloadTask &task);
    // True when the lists were asked to reload (the names changed, after the first scan).
    bool setDownloadedModels(QSet<QString> names);
    void watchModelsFolder();
    void endTransfer(const QString &taskId);

    LocalModelDownloaderEnvironment m_env;
    QHash<QString, LocalModelDownloadTask> m_tasks;
    QSet<QString> m_downloadedModels;
    bool m_scanned = false;
    QFileSystemWatcher *m_watcher = nullptr;
    QSet<QString> m_activeDownloads;
    QList<std::pair<QString, LocalModelInfo>> m_downloadQueue;
    QHash<QString, ProgressCallback> m_progressCallbacks;
    QHash<QString, CompletionCallback> m_completionCallbacks;
    QHash<QString, std::shared_ptr<Job>> m_jobs;
};

} // namespace velmora
