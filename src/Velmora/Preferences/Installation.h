#pragma once

// A snapshot of the installation facts taken once per process. Taking it
// records the current launch: the first-launch facts on the first launch and
// the last-seen facts on every launch.

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmora {

class InternalStorage;

class Installation {
public:
    // version: the application's version, "unknown" when absent.
    Installation(InternalStorage &storage, const std::optional<QString> &version,
                 const QDateTime &now = QDateTime::currentDateTimeUtc());

    // Over InternalStorage::shared() and the application's version, taken on first use.
    static const Installation &shared();

    bool isFirstOpen() const { return m_isFirstOpen; }
    QString firstSeenVersion() const { return m_firstSeenVersion; }
    QDateTime firstSeenDate() const { return m_firstSeenDate; }
    // The previous launch's facts; absent on the first launch.
    std::optional<QString> lastSeenVersion() const { return m_lastSeenVersion; }
    std::optional<QDateTime> lastSeenDate() const { return m_lastSeenDate; }

private:
    bool m_isFirstOpen = false;
    QString m_firstSeenVersion;
    QDateTime m_firstSeenDate;
    std::optional<QString> m_lastSeenVersion;
    std::optional<QDateTime> m_lastSeenDate;
};

} // namespace velmora
