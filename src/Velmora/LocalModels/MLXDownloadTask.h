#pragma once

// One download of a local model and its state, as the download manager keeps
// it and the screens show it.

#include "MLXLLMClient/MLXModelInfo.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmora {

// Why a download ended without a model: the error's domain and code (the
// manager's own "Downloader" cancel and "MLXDownloader" network errors, or the
// area of the failure that stopped it) and the text shown to the user.
struct MLXDownloadFailure {
    QString domain;
    int code = 0;
    QString message;

    static MLXDownloadFailure cancelled();
    static MLXDownloadFailure networkInterrupted();
    friend bool operator==(const MLXDownloadFailure &, const MLXDownloadFailure &) = default;
};

struct MLXDownloadStatus {
    enum class Kind { downloading, paused, completed, failed, waiting };
    Kind kind = Kind::waiting;
    double progress = 0;          // downloading, paused
    QString folder;               // completed: the model's final folder
    MLXDownloadFailure failure;   // failed

    static MLXDownloadStatus downloading(double progress) { return {Kind::downloading, progress, {}, {}}; }
    static MLXDownloadStatus paused(double progress) { return {Kind::paused, progress, {}, {}}; }
    static MLXDownloadStatus completed(QString folder) { return {Kind::completed, 0, std::move(folder), {}}; }
    static MLXDownloadStatus failed(MLXDownloadFailure failure) { return {Kind::failed, 0, {}, std::move(failure)}; }
    static MLXDownloadStatus waiting() { return {}; }

    // The progress of a downloading task; 0 in any other state.
    double downloadingProgress() const { return kind == Kind::downloading ? progress : 0; }
    bool isUnfinished() const { return kind == Kind::downloading || kind == Kind::paused || kind == Kind::waiting; }
    friend bool operator==(const MLXDownloadStatus &, const MLXDownloadStatus &) = default;
};

struct MLXDownloadTask {
    QString id;
    MLXModelInfo modelInfo;
    MLXDownloadStatus status;
    std::optional<qint64> downloadedBytes;
    std::optional<qint64> totalBytes;
    QString tempFilePath;     // the partial-download folder; empty until a transfer starts
    QDateTime createdAt;
    QDateTime lastUpdatedAt;
    bool isResuming = false;  // the running transfer was started from paused
    bool hasReceivedFirstProgress = false;
};

} // namespace velmora
