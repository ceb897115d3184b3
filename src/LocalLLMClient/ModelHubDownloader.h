#pragma once

// Fetches one model repository's files from the model hub into a folder, for
// the download manager. Only the files that make a local model are fetched
// (ModelHubFiles::select). Each file is written as "<name>.incomplete" and takes
// its final name once its SHA-256 (or, for a small file, its git id) matches
// the one the hub lists; a mismatch deletes it and fails the download. An
// interrupted file resumes with a Range request where it stopped.
//
// The transfer, the writing and the checksums run on a thread of their own;
// progress reports arrive on that thread.

#include "Foundation/Error.h"
#include "LocalLLMClient/LocalModelInfo.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <stop_token>

namespace velmora {

class ModelDownloadError : public Error {
public:
    enum class Kind { downloadFailed, networkError, invalidModelId };
    static ModelDownloadError downloadFailed(const QString &cause);
    static ModelDownloadError networkError(const QString &cause);
    static ModelDownloadError invalidModelId();
    Kind kind() const { return m_kind; }

private:
    ModelDownloadError(Kind kind, QString message) : Error(std::move(message)), m_kind(kind) {}
    Kind m_kind;
};

// What the hub answered that makes a download impossible.
class HubDownloadError : public Error {
public:
    enum class Kind { status, malformedAnswer, noModelFiles, checksumMismatch, shortFile };
    HubDownloadError(Kind kind, QString message, int status = 0)
        : Error(std::move(message)), m_kind(kind), m_status(status)
    {
    }
    Kind kind() const { return m_kind; }
    int status() const { return m_status; } // the HTTP status, for Kind::status

private:
    Kind m_kind;
    int m_status;
};

class ModelHubDownloader {
public:
    using ProgressHandler = std::function<void(double)>;

    // hub: scheme and host (and an optional path prefix) of the model hub.
    explicit ModelHubDownloader(QUrl hub = defaultHub());
    static QUrl defaultHub();
    // Transfers whose thread still runs (a stopped one ends a moment later).
    static int liveTransfers();
    // Stops every transfer (what arrived stays for a later resume) and waits up
    // to `wait` for their threads to end; returns how many still run. Called
    // when the application quits.
    static int stopAllTransfers(std::chrono::milliseconds wait);

    // A folder model is already here: its own folder, at once, untouched. A
    // hub model lands in base/models/<owner>/<name>, which is returned.
    // Throws ModelDownloadError::invalidModelId for an id that is not
    // "owner/name", HubDownloadError for what the hub refuses, HttpError for
    // transport failures (a dropped connection is HttpError Reset, Connect or
    // Timeout), and Cancelled once stop is requested; what was fetched stays.
    QCoro::Task<QString> download(LocalModelIdentifier model, QString base, ProgressHandler progress = {},
                                  std::stop_token stop = {});
    QCoro::Task<QString> download(QString repositoryId, QString base, ProgressHandler progress = {},
                                  std::stop_token stop = {});

    // Only the named files of a repository (the speech models: one file of a
    // repository that holds many), checked and placed the same way.
    QCoro::Task<QString> downloadFiles(QString repositoryId, QStringList files, QString base, ProgressHandler progress = {},
                                       std::stop_token stop = {});

    // base/models/<repository id>.
    static QString snapshotDirectory(const QString &repositoryId, const QString &base);

private:
    QUrl m_hub;
};

} // namespace velmora
