#pragma once

// A named cache of values of one type, in memory and (unless it is memory-only)
// on disk across launches, keyed by text, with get-or-compute operations.
// Reads and writes of the storage never reach the caller: a read that fails
// means "compute", a write that fails means the value is only returned; only
// the compute function's own failure is passed on.
//
// The conversion between a value and bytes is the Codec: JsonCacheCodec for
// values with JSON functions (JsonCacheCodec.h), TransformerCacheCodec for
// values that provide cacheData() and fromCacheData() themselves.
//
// Usable from any thread; the memory part is locked, the disk part is
// thread-safe, and the asynchronous operations do their disk work on the
// global thread pool and resume on the caller's thread.

#include "Foundation/Logger.h"
#include "Velmora/Caches/CacheConfig.h"
#include "Velmora/Caches/CacheError.h"
#include "Velmora/Caches/DiskCache.h"

#include <QByteArray>
#include <QCache>
#include <QDateTime>
#include <QElapsedTimer>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <concepts>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

namespace velmora {

// A value that turns itself into bytes and back. fromCacheData throws on bytes
// that are not a valid encoding.
template<typename T>
concept ObjectCacheDataTransformer = requires(const T &value, QByteArrayView bytes) {
    { value.cacheData() } -> std::convertible_to<QByteArray>;
    { T::fromCacheData(bytes) } -> std::same_as<T>;
};

template<ObjectCacheDataTransformer T>
struct TransformerCacheCodec {
    static QByteArray encode(const T &value) { return value.cacheData(); }
    static T decode(QByteArrayView bytes) { return T::fromCacheData(bytes); }
};

// For caches that never have a disk part: values are not turned into bytes.
template<typename T>
struct MemoryOnlyCodec {
    static QByteArray encode(const T &) { throw CacheError(QStringLiteral("This cache keeps its values in memory only")); }
    static T decode(QByteArrayView) { throw CacheError(QStringLiteral("This cache keeps its values in memory only")); }
};

template<typename T, typename Codec>
class ObjectCache;

template<ObjectCacheDataTransformer T>
using TransformerObjectCache = ObjectCache<T, TransformerCacheCodec<T>>;

// A cache in memory only (the disk configuration must be absent).
template<typename T>
using MemoryObjectCache = ObjectCache<T, MemoryOnlyCodec<T>>;

template<typename T, typename Codec>
class ObjectCache {
public:
    // A cache with a disk part (disk set) or in memory only. Throws CacheError
    // when the disk folder cannot be created.
    ObjectCache(std::optional<DiskConfig> disk, MemoryConfig memory) : m_memoryConfig(memory)
    {
        if (disk)
            m_disk = std::make_shared<DiskCache>(std::move(*disk));
        m_memory.setMaxCost(memory.countLimit > 0 ? memory.countLimit : std::numeric_limits<qsizetype>::max());
    }
    virtual ~ObjectCache() = default;

    bool hasDisk() const { return bool(m_disk); }
    DiskCache *disk() const { return m_disk.get(); }

    // The stored value, from memory or else from disk; nothing when there is none.
    std::optional<T> cachedObject(const QString &key)
    {
        if (auto hit = memoryObject(key))
            return hit;
        if (!m_disk)
            return std::nullopt;
        auto bytes = m_disk->read(key);
        if (!bytes)
            return std::nullopt;
        try {
            T value = Codec::decode(*bytes);
            putInMemory(key, value);
            return value;
        } catch (...) {
            return std::nullopt; // a broken entry counts as none; the next store replaces it
        }
    }

    // Stores value in memory and on disk; a failed disk write is thrown.
    void store(const T &value, const QString &key)
    {
        putInMemory(key, value);
        if (m_disk)
            m_disk->write(key, Codec::encode(value));
    }

    // The stored value; throws CacheError when there is none or it cannot be read.
    QCoro::Task<T> object(QString key)
    {
        if (auto hit = memoryObject(key))
            co_return std::move(*hit);
        if (!m_disk)
            throw CacheError(QStringLiteral("No cached object for the key"));
        // The future is a named value: GCC 12 destroys temporaries of a co_await expression twice.
        QFuture<std::optional<QByteArray>> reading = readOnPool(m_disk, key);
        std::optional<QByteArray> bytes = co_await reading;
        if (!bytes)
            throw CacheError(QStringLiteral("No cached object for the key"));
        T value = Codec::decode(*bytes);
        putInMemory(key, value);
        co_return value;
    }

    // Stores value under key with the configured expiries; throws CacheError.
    QCoro::Task<> setObject(T value, QString key)
    {
        putInMemory(key, value);
        if (!m_disk)
            co_return;
        QFuture<bool> writing = writeOnPool(m_disk, key, Codec::encode(value));
        const bool written = co_await writing;
        if (!written)
            throw CacheError(QStringLiteral("Cannot write the cache entry"));
    }

    // Synchronous get-or-compute: the stored value unless forceRefresh, else
    // compute(), stored and returned. Only compute's failure is thrown.
    template<typename Compute>
        requires std::is_convertible_v<std::invoke_result_t<Compute &>, T>
    T object(const QString &key, bool forceRefresh, Compute &&compute)
    {
        QElapsedTimer timer;
        timer.start();
        if (!forceRefresh) {
            if (auto hit = cachedObject(key)) {
                VLOG_DEBUG(cacheLog(), QStringLiteral(" cache hit, cost %1").arg(double(timer.nsecsElapsed()) / 1e6));
                return std::move(*hit);
            }
        }
        T value = compute();
        try {
            store(value, key);
        } catch (...) {
        }
        VLOG_DEBUG(cacheLog(), QStringLiteral(" cache miss, cost %1").arg(double(timer.nsecsElapsed()) / 1e6));
        return value;
    }

    // Asynchronous get-or-compute: compute returns a QCoro::Task<T>.
    template<typename Compute>
        requires std::is_same_v<std::invoke_result_t<Compute &>, QCoro::Task<T>>
    QCoro::Task<T> object(QString key, bool forceRefresh, Compute compute)
    {
        if (!forceRefresh) {
            std::optional<T> hit;
            try {
                QCoro::Task<T> reading = object(key);
                hit = co_await reading;
            } catch (...) {
            }
            if (hit)
                co_return std::move(*hit);
        }
        QCoro::Task<T> computing = compute();
        T value = co_await computing;
        try {
            QCoro::Task<> storing = setObject(value, key);
            co_await storing;
        } catch (...) {
        }
        co_return value;
    }

    // Forgets the value kept in memory under key (a disk part keeps its own).
    void removeFromMemory(const QString &key)
    {
        std::lock_guard lock(m_mutex);
        m_memory.remove(key);
    }

    void removeAll()
    {
        {
            std::lock_guard lock(m_mutex);
            m_memory.clear();
        }
        if (m_disk)
            m_disk->removeAll();
    }

private:
    struct MemoryEntry {
        T value;
        std::optional<QDateTime> expiresAt;
    };

    static QFuture<std::optional<QByteArray>> readOnPool(std::shared_ptr<DiskCache> disk, QString key)
    {
        return QtConcurrent::run([disk = std::move(disk), key = std::move(key)] { return disk->read(key); });
    }

    static QFuture<bool> writeOnPool(std::shared_ptr<DiskCache> disk, QString key, QByteArray bytes)
    {
        return QtConcurrent::run([disk = std::move(disk), key = std::move(key), bytes = std::move(bytes)] {
            try {
                disk->write(key, bytes);
                return true;
            } catch (...) {
                return false;
            }
        });
    }

    static const Logger &cacheLog()
    {
        static const Logger log(QStringLiteral("ObjectCache"));
        return log;
    }

    std::optional<T> memoryObject(const QString &key)
    {
        std::lock_guard lock(m_mutex);
        MemoryEntry *entry = m_memory.object(key);
        if (!entry)
            return std::nullopt;
        if (entry->expiresAt && *entry->expiresAt <= QDateTime::currentDateTimeUtc()) {
            m_memory.remove(key);
            return std::nullopt;
        }
        return entry->value;
    }

    void putInMemory(const QString &key, const T &value)
    {
        std::optional<QDateTime> expiresAt;
        if (m_memoryConfig.expiry)
            expiresAt = QDateTime::currentDateTimeUtc().addSecs(m_memoryConfig.expiry->count());
        std::lock_guard lock(m_mutex);
        m_memory.insert(key, new MemoryEntry{value, expiresAt}, 1);
    }

    MemoryConfig m_memoryConfig;
    std::shared_ptr<DiskCache> m_disk;
    std::mutex m_mutex;
    QCache<QString, MemoryEntry> m_memory;
};

} // namespace velmora
