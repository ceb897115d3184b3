#pragma once

// The disk part of a cache: one file per key in a folder only the user can
// read (0700), named by the SHA-256 of the key. Each file holds the key, its
// expiry and the value in a plain, bounds-checked layout; a file that does not
// match it exactly (truncated, foreign, another key) reads as no entry.
// Writes are atomic. The folder's total size is capped: the oldest entries go
// first, at start-up and whenever a write passes the cap.
//
// The start-up pruning reads the head of every entry, thousands of files for
// a full formula store, so it runs on a thread of its own: the first rendering
// that needs the cache does not wait for it. Reads go on meanwhile; writes,
// removals and the size wait for it to finish.
//
// Thread-safe: files are replaced atomically and the size bookkeeping is locked.

#include "Velmora/Caches/CacheConfig.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace velmora {

class DiskCache {
public:
    // Creates the folder when needed; throws CacheError when it cannot.
    explicit DiskCache(DiskConfig config);
    // Waits for the start-up pruning.
    ~DiskCache();
    DiskCache(const DiskCache &) = delete;
    DiskCache &operator=(const DiskCache &) = delete;

    // The stored bytes; nothing when absent, expired or unreadable.
    std::optional<QByteArray> read(const QString &key);
    // expiry overrides the configured one for this entry. Throws CacheError.
    void write(const QString &key, QByteArrayView value, std::optional<std::chrono::seconds> expiry = std::nullopt);
    void remove(const QString &key);
    void removeAll();

    // Returns once the start-up pruning has ended (before the application's
    // globals go, for a cache that outlives them).
    void waitUntilPruned() const;

    QString folder() const { return m_folder; }
    QString filePath(const QString &key) const;
    qint64 totalSize() const;

    // Values above this are refused on write and ignored on read.
    static constexpr qint64 maxEntryBytes = 64 * 1024 * 1024;

    // The file layout, exposed for tests.
    static QByteArray encodeEntry(const QString &key, QByteArrayView value, std::optional<QDateTime> expiresAt);
    struct Entry {
        QString key;
        std::optional<QDateTime> expiresAt;
        QByteArray value;
    };
    static std::optional<Entry> decodeEntry(QByteArrayView bytes);

private:
    void pruneLocked(qint64 target) const;
    std::unique_lock<std::mutex> lockPruned() const;

    DiskConfig m_config;
    QString m_folder;
    mutable std::mutex m_mutex;
    mutable qint64 m_totalSize = 0;
    mutable std::condition_variable m_startPruned;
    bool m_startPruning = true;
    std::thread m_startPrune; // last: started once the members above are made
};

} // namespace velmora
