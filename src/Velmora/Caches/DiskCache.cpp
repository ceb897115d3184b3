/*
 * Stores each cache entry as one file in a private folder and keeps a running byte total to
 * enforce the size cap. The constructor sets up the folder and starts a thread that prunes it and
 * sets the first total; lockPruned holds back whatever needs that total until the pass has ended.
 * Reads and writes do their file work outside the mutex, relying on the atomic rename and on the
 * exact length checks of decodeEntry. Writes and removals then adjust the total, and a write that
 * passes the cap prunes again, which recounts the folder.
 */
#include "Velmora/Caches/DiskCache.h"

#include "Foundation/FilePermissions.h"
#include "Velmora/Caches/CacheError.h"
#include "Velmora/Caches/ObjectCacheHelper.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtEndian>

#include <algorithm>
#include <vector>

namespace velmora {

namespace {

constexpr char kMagic[4] = {'V', 'C', 'E', '1'};
// The 8-byte value length follows the key and is not counted here, so the smallest valid file,
// with an empty key and value, has 16 + 8 = 24 bytes.
constexpr qsizetype kHeaderBytes = 4 + 8 + 4; // magic, expiry, key length
constexpr qsizetype kMaxKeyBytes = 64 * 1024;

// Matches the names filePath gives: 64 lower-case hex digits. Pruning and removeAll delete nothing
// that fails this test.
bool isEntryFileName(const QString &name)
{
    if (name.size() != 64)
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
    });
}

std::optional<QDateTime> expiryOf(qint64 ms)
{
    // encodeEntry writes -1 for an entry that never expires.
    if (ms < 0)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// Reads only the expiry from the head of an entry file; nothing when the head is not ours.
std::optional<std::optional<QDateTime>> readExpiry(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.read(12);
    if (head.size() != 12 || !head.startsWith(QByteArrayView(kMagic, 4)))
        return std::nullopt;
    // An empty inner optional means a valid entry that never expires; pruning must tell it from
    // the empty outer one, for which it deletes the file.
    return expiryOf(qFromBigEndian<qint64>(head.constData() + 4));
}

} // namespace

DiskConfig ObjectCacheConfig::standardDisk(const QString &name)
{
    return DiskConfig{name, std::chrono::seconds(31536000), 256LL * 1024 * 1024, std::nullopt};
}

MemoryConfig ObjectCacheConfig::standardMemory()
{
    return MemoryConfig{std::nullopt, 1024};
}

DiskCache::DiskCache(DiskConfig config) : m_config(std::move(config))
{
    if (m_config.name.isEmpty() || m_config.name.contains(u'/') || m_config.name == QLatin1String(".")
        || m_config.name == QLatin1String(".."))
        throw CacheError(QStringLiteral("Invalid cache name \"%1\"").arg(m_config.name));
    const QString parent = m_config.directory.value_or(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    if (parent.isEmpty())
        throw CacheError(QStringLiteral("No cache folder for \"%1\"").arg(m_config.name));
    m_folder = QDir(parent).filePath(m_config.name);
    if (!makePrivateFolders(m_folder))
        throw CacheError(QStringLiteral("Cannot create the cache folder %1").arg(m_folder));
    // Rendered replies and tool lists are private to the user.
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // pruneLocked reads a negative target as no limit, while a target of 0 would delete every
    // entry, so an unlimited cache passes -1.
    const qint64 cap = m_config.maxSize > 0 ? m_config.maxSize : -1;
    m_startPrune = std::thread([this, cap] {
        std::lock_guard lock(m_mutex);
        pruneLocked(cap);
        // Changed under the mutex, so that a waiter cannot test the flag and then miss the
        // notification.
        m_startPruning = false;
        m_startPruned.notify_all();
    });
}

DiskCache::~DiskCache()
{
    // The thread uses this object's members, and destroying a std::thread that is still joinable
    // ends the process.
    m_startPrune.join();
}

void DiskCache::waitUntilPruned() const
{
    lockPruned();
}

std::unique_lock<std::mutex> DiskCache::lockPruned() const
{
    // The flag is needed besides the mutex: a caller may lock before the new thread does. The wait
    // then releases the mutex so that pruning can run, and holds it again on return.
    std::unique_lock lock(m_mutex);
    m_startPruned.wait(lock, [this] { return !m_startPruning; });
    return lock;
}

QString DiskCache::filePath(const QString &key) const
{
    return m_folder + u'/' + ObjectCacheHelper::sha256Hex(key);
}

// Integers are big-endian, so a file does not depend on the machine's byte order. A 5-byte key
// with a 10-byte value gives 16 + 5 + 8 + 10 = 39 bytes.
QByteArray DiskCache::encodeEntry(const QString &key, QByteArrayView value, std::optional<QDateTime> expiresAt)
{
    const QByteArray keyBytes = key.toUtf8();
    QByteArray out;
    out.reserve(kHeaderBytes + keyBytes.size() + 8 + value.size());
    out.append(kMagic, 4);
    char buf[8];
    qToBigEndian<qint64>(expiresAt ? expiresAt->toMSecsSinceEpoch() : -1, buf);
    out.append(buf, 8);
    qToBigEndian<quint32>(quint32(keyBytes.size()), buf);
    out.append(buf, 4);
    out.append(keyBytes);
    qToBigEndian<quint64>(quint64(value.size()), buf);
    out.append(buf, 8);
    out.append(value.data(), value.size());
    return out;
}

std::optional<DiskCache::Entry> DiskCache::decodeEntry(QByteArrayView bytes)
{
    if (bytes.size() < kHeaderBytes + 8 || !bytes.startsWith(QByteArrayView(kMagic, 4)))
        return std::nullopt;
    const char *p = bytes.data();
    const qint64 expiry = qFromBigEndian<qint64>(p + 4);
    const quint32 keyLength = qFromBigEndian<quint32>(p + 12);
    // Subtracting from the known size, at least 24 here, cannot overflow, and it ensures that the
    // value length read below lies inside the buffer.
    if (keyLength > kMaxKeyBytes || qsizetype(keyLength) > bytes.size() - kHeaderBytes - 8)
        return std::nullopt;
    const qsizetype valueAt = kHeaderBytes + qsizetype(keyLength) + 8;
    const quint64 valueLength = qFromBigEndian<quint64>(p + kHeaderBytes + keyLength);
    // The value must fill the rest exactly: extra bytes at the end are refused as well as missing
    // ones.
    if (valueLength > quint64(maxEntryBytes) || quint64(bytes.size() - valueAt) != valueLength)
        return std::nullopt;
    Entry entry;
    entry.key = QString::fromUtf8(p + kHeaderBytes, qsizetype(keyLength));
    entry.expiresAt = expiryOf(expiry);
    entry.value = QByteArray(p + valueAt, qsizetype(valueLength));
    return entry;
}

std::optional<QByteArray> DiskCache::read(const QString &key)
{
    const QString path = filePath(key);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    // Checked before reading, so that an oversized file is not loaded into memory.
    if (size > kHeaderBytes + kMaxKeyBytes + 8 + maxEntryBytes)
        return std::nullopt;
    const QByteArray bytes = file.read(size);
    auto entry = decodeEntry(bytes);
    // A different key under the same name is a foreign or colliding file: not ours.
    if (!entry || entry->key != key)
        return std::nullopt;
    if (entry->expiresAt && *entry->expiresAt <= QDateTime::currentDateTimeUtc()) {
        // Some platforms refuse to delete a file that is still open.
        file.close();
        remove(key);
        return std::nullopt;
    }
    return std::move(entry->value);
}

void DiskCache::write(const QString &key, QByteArrayView value, std::optional<std::chrono::seconds> expiry)
{
    if (value.size() > maxEntryBytes)
        throw CacheError(QStringLiteral("A cache entry of %1 bytes is too large").arg(value.size()));
    const auto lifetime = expiry ? expiry : m_config.expiry;
    std::optional<QDateTime> expiresAt;
    if (lifetime)
        expiresAt = QDateTime::currentDateTimeUtc().addSecs(lifetime->count());
    const QByteArray bytes = encodeEntry(key, value, expiresAt);

    const QString path = filePath(key);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw CacheError(QStringLiteral("Cannot write the cache entry %1: %2").arg(path, file.errorString()));
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size()) {
        // Copied first because cancelWriting replaces the error text.
        const QString reason = file.errorString();
        file.cancelWriting();
        throw CacheError(QStringLiteral("Cannot write the cache entry %1: %2").arg(path, reason));
    }
    // The size of the file about to be replaced has to be read before commit: going from 300 to
    // 500 bytes must add only 200 to the total.
    const qint64 previous = QFileInfo(path).exists() ? QFileInfo(path).size() : 0;
    if (!file.commit())
        throw CacheError(QStringLiteral("Cannot write the cache entry %1: %2").arg(path, file.errorString()));

    const auto lock = lockPruned();
    m_totalSize += bytes.size() - previous;
    // With the standard cap of 268,435,456 bytes this prunes to 241,591,911.
    if (m_config.maxSize > 0 && m_totalSize > m_config.maxSize)
        pruneLocked(m_config.maxSize - m_config.maxSize / 10); // leave room so the next writes do not prune again
}

void DiskCache::remove(const QString &key)
{
    const QString path = filePath(key);
    const qint64 size = QFileInfo(path).size();
    if (QFile::remove(path)) {
        const auto lock = lockPruned();
        m_totalSize = std::max<qint64>(0, m_totalSize - size);
    }
}

void DiskCache::removeAll()
{
    const auto lock = lockPruned();
    QDirIterator it(m_folder, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        if (isEntryFileName(it.fileName()))
            QFile::remove(it.filePath());
    }
    m_totalSize = 0;
}

qint64 DiskCache::totalSize() const
{
    const auto lock = lockPruned();
    return m_totalSize;
}

// Drops expired and unreadable entries, then the oldest ones until the folder
// holds at most target bytes (target < 0: no size limit).
void DiskCache::pruneLocked(qint64 target) const
{
    struct File {
        QString path;
        qint64 size;
        QDateTime modified;
    };
    std::vector<File> files;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    qint64 total = 0;
    QDirIterator it(m_folder, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (!isEntryFileName(info.fileName()))
            continue; // not ours (a temporary file of a write in progress, say)
        const auto expiry = readExpiry(info.filePath());
        if (!expiry || (*expiry && **expiry <= now)) {
            QFile::remove(info.filePath());
            continue;
        }
        files.push_back({info.filePath(), info.size(), info.lastModified()});
        total += info.size();
    }
    if (target >= 0 && total > target) {
        // Reading does not change the modification time, so the order is by last write, not by
        // last use.
        std::sort(files.begin(), files.end(), [](const File &a, const File &b) { return a.modified < b.modified; });
        for (const File &f : files) {
            if (total <= target)
                break;
            // A file that cannot be deleted stays in the total, and the loop goes on to the next
            // newer one.
            if (QFile::remove(f.path))
                total -= f.size;
        }
    }
    m_totalSize = total;
}

} // namespace velmora
