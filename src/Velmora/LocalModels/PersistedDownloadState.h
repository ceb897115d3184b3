#pragma once

// The saved form of one unfinished download, kept as a JSON array under the
// standard settings key "MLXDownloadStates" (stored/external, kept). Dates are
// internet date-times in UTC with whole seconds ("2026-12-17T03:10:53Z").

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace velmora {

struct PersistedDownloadState {
    QString taskId;
    QString modelId;     // a repository id, or a folder's path
    QString modelType;   // "llm" or "vlm"
    QString status;      // "paused" or "downloading"
    std::optional<qint64> downloadedBytes;
    std::optional<qint64> totalBytes;
    std::optional<QString> tempFilePath;
    QDateTime createdAt;
    QDateTime lastUpdatedAt;

    friend bool operator==(const PersistedDownloadState &, const PersistedDownloadState &) = default;

    static QByteArray encode(const QList<PersistedDownloadState> &states);
    // All or nothing: one record without a required key, of a wrong type or
    // with a bad date fails the whole list (the reason is thrown as Error).
    static QList<PersistedDownloadState> decode(const QByteArray &json);
};

} // namespace velmora
