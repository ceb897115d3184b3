#pragma once

// One download of a local model and its state, as the download manager keeps
// it and the screens show it.

#include "LocalLLMClient/LocalModelInfo.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmora {

// Why a download ended without a model: the error's domain and code (the
// manager's own "Downloader" cancel and "LocalModelDownloader" network errors, or the
// area of the failure that stopped it) and the text shown to the user.
struct LocalModelDownloadFailure {
    QString domain;
    int code = 0;
    QString message;

    static LocalModelDownloadFailure cancelled();
    static LocalModelDownloadFailure networkInterrupted();
    friend bool operator==(const LocalModelDownloadFailure &, const LocalModelDownloadFailure &) = default;
};

struct LocalModelDownloadStatus {
    enum class Kind { downloading, paused, completed, failed, waiting };
    Kind kind = Kind::waiting;
    double progress = 0;          // downloading, paused
    QString folder;               // completed: the model's final folder
    LocalModelDownloadFailure failure;   // failed

    static LocalModelDownloadStatus downloading(double progress) { return {Kind::downloading, progress, {}, {}}; }
    static LocalModelDownloadStatus paused(double progress) { return {Kind::paused, progress, {}, {}}; }
    static LocalModelDownloadStatus completed(QString folder) { return {Kind::completed, 0, std::move(folder), {}}; }
    static LocalModelDownloadStatus failed(LocalModelDownloadFailure failure) { return {Kind::failed, 0, {}, std::move(failure)}; }
    static LocalModelDownloadStatus waiting() { return {}; }

    // The progress of a downloading task; 0 in any other state.
    double downloadingProgress() const { return kind == Kind::downloading ? progress : 0; }
    bool isUnfinished() const { return kind == Kind::downloading || kind == Kind::paused || kind == Kind::waiting; }
    friend bool operator==(const LocalModelDownloadStatus &, const LocalModelDownloadStatus &) = default;
};

struct LocalModelDownloadTask {
    QString id;
    LocalModelInfo modelInfo;
    LocalModelDownloadStatus status;
    std::optional<qint64> downloadedBytes;
    std::optional<qint64> totalBytes;
    QString tempFilePath;     // the partial-download folder; empty until a transfer starts
    QDateTime createdAt;
    QDateTime lastUpdatedAt;
    bool isResuming = false;  // the running transfer was started from paused
    bool hasReceivedFirstProgress = false;
};

} // namespace velmora
