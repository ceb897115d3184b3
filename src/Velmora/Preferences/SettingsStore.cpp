#include "Velmora/Preferences/SettingsStore.h"

#include "Velmora/Preferences/SqliteMemory.h"
#include "Velmora/Preferences/StoredForm.h"

#include "Foundation/FilePermissions.h"
#include "Foundation/Logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

Logger &settingsLog()
{
    static Logger instance(QStringLiteral("Settings"));
    return instance;
}

// Reads errno, so it must run before any further system call, even a close, can overwrite the
// cause.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A 64-bit counter in a file shared by every process that opens the suite.
// Writers add one after each committed change; readers compare it with the
// value they last loaded at. The file holds no settings data.
class ChangeCounter {
public:
    explicit ChangeCounter(const QString &path)
    {
        const QByteArray native = QFile::encodeName(path);
        // Opened without truncation, so a count already reached by other processes survives.
        const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            throw SettingsStoreError(QStringLiteral("The settings change counter %1 cannot be opened: %2")
                                         .arg(path, systemError()));
        struct stat info {};
        // Only a file that is too short is resized. The added bytes are zero, so a new counter
        // starts at 0, and two processes doing this at once do no harm. Without it, touching the
        // mapping past the end of the file would raise SIGBUS.
        if (::fstat(fd, &info) != 0
            || (info.st_size < off_t(sizeof(quint64)) && ::ftruncate(fd, sizeof(quint64)) != 0)) {
            const QString reason = systemError();
            ::close(fd);
            throw SettingsStoreError(
                QStringLiteral("The settings change counter %1 cannot be prepared: %2").arg(path, reason));
        }
        // MAP_SHARED makes an increment visible to the other processes; the mapping outlives the
        // descriptor closed below.
        void *memory = ::mmap(nullptr, sizeof(quint64), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        const QString reason = systemError();
        ::close(fd);
        if (memory == MAP_FAILED)
            throw SettingsStoreError(
                QStringLiteral("The settings change counter %1 cannot be mapped: %2").arg(path, reason));
        m_value = static_cast<quint64 *>(memory);
    }
    ~ChangeCounter() { ::munmap(m_value, sizeof(quint64)); }
    // A copy would unmap the same memory a second time on destruction.
    ChangeCounter(const ChangeCounter &) = delete;
    ChangeCounter &operator=(const ChangeCounter &) = delete;

    // The acquire load pairs with the release half of bump().
    quint64 load() const { return __atomic_load_n(m_value, __ATOMIC_ACQUIRE); }
    // Returns the value before the increment.
    quint64 bump() { return __atomic_fetch_add(m_value, 1, __ATOMIC_ACQ_REL); }

private:
    quint64 *m_value = nullptr;
};

// Makes connection names unique in the process, since Qt replaces a connection when a name is used
// again. Stores and temporary connections draw from the same sequence: store 1 may open
// velmora-settings-1-2 for another thread.
std::atomic<quint64> connectionSerial{0};

} // namespace

// Everything a store shares between threads. The mutex guards the cache, seen, the failure flag
// and the kept statements. Methods ending in Locked, and store(), expect the caller to hold it
// once the object is in use; it is not recursive, so they must not call lookup().
struct SettingsStore::Private {
    QString path;
    QString connectionName;
    // A Qt SQL connection may only be used on the thread that made it, so this thread alone uses
    // ownerDatabase.
    QThread *owner = nullptr;
    std::unique_ptr<ChangeCounter> counter;

    // Set for a suite kept in memory: then there is no counter and no connection.
    std::optional<NotSaved> notSaved;

    mutable std::mutex mutex;
    mutable QHash<QString, QVariant> cache;
    // Counter value that the cache is known to match; any other value in the file means a reload
    // is due.
    mutable quint64 seen = 0;
    // Limits the log to one entry per run of failed reloads; a success clears it.
    mutable bool reportedReloadFailure = false;

    // Owner-thread connection and its prepared statements, made on first use.
    mutable QSqlDatabase ownerDatabase;
    mutable std::unique_ptr<QSqlQuery> upsert;
    mutable std::unique_ptr<QSqlQuery> erase;

    ~Private()
    {
        // The statements go first, then the last handle, because removeDatabase() expects nothing
        // to use the connection any more.
        upsert.reset();
        erase.reset();
        if (ownerDatabase.isValid()) {
            ownerDatabase.close();
            ownerDatabase = QSqlDatabase();
            QSqlDatabase::removeDatabase(connectionName);
        }
    }

    QSqlDatabase openConnection(const QString &name) const
    {
        configureSqliteMemory();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // Waits up to 5000 ms for a lock held by another connection before a statement fails.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (db.open()) {
            QSqlQuery pragma(db);
            // WAL with normal syncing: a commit costs no fsync, and readers in
            // other processes never wait for a writer. Deleted content is zeroed
            // so that a secret taken out of a suite leaves nothing behind.
            pragma.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
            pragma.exec(QStringLiteral("PRAGMA secure_delete=ON"));
        }
        return db;
    }

    // Runs work with a connection usable on the current thread.
    template<typename Work>
    bool withDatabase(Work &&work) const
    {
        // Returns false both when no connection opens and when the work itself reports failure. It
        // takes no lock.
        if (QThread::currentThread() == owner) {
            if (!ownerDatabase.isValid()) {
                ownerDatabase = openConnection(connectionName);
                if (!ownerDatabase.isOpen()) {
                    VLOG_ERROR(settingsLog(),
                               QStringLiteral("Cannot open %1: %2").arg(path, ownerDatabase.lastError().text()));
                    // A failed handle would still count as valid, so it is dropped; the next call
                    // then tries to open the file afresh.
                    ownerDatabase = QSqlDatabase();
                    QSqlDatabase::removeDatabase(connectionName);
                    return false;
                }
            }
            // The second argument tells the work whether the connection persists, and so whether
            // statements may be kept on it.
            return work(ownerDatabase, true);
        }
        const QString name = connectionName + QStringLiteral("-") + QString::number(++connectionSerial);
        // The inner scope ends the handle's life before removeDatabase() is called for its name.
        bool ok = false;
        {
            QSqlDatabase db = openConnection(name);
            if (db.isOpen())
                ok = work(db, false);
            else
                VLOG_ERROR(settingsLog(), QStringLiteral("Cannot open %1: %2").arg(path, db.lastError().text()));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return ok;
    }

    bool reloadLocked() const
    {
        // Filled aside and swapped in only after a complete read, so a failure leaves the previous
        // cache in use.
        QHash<QString, QVariant> fresh;
        const bool ok = withDatabase([&](QSqlDatabase &db, bool) {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            if (!query.exec(QStringLiteral("SELECT key, type, value FROM settings")))
                return false;
            while (query.next()) {
                const QString key = query.value(0).toString();
                // A row that cannot be decoded is left in the table but reads as a missing key.
                if (auto value = storedForm::decode(query.value(1).toString(), query.value(2)))
                    fresh.insert(key, *value);
                else
                    VLOG_WARNING(settingsLog(), QStringLiteral("Ignoring unreadable value of \"%1\" in %2").arg(key, path));
            }
            return true;
        });
        if (!ok) {
            if (!reportedReloadFailure)
                VLOG_ERROR(settingsLog(), QStringLiteral("Cannot read %1").arg(path));
            reportedReloadFailure = true;
            return false;
        }
        reportedReloadFailure = false;
        cache = std::move(fresh);
        return true;
    }

    void refreshLocked() const
    {
        // A store kept in memory has no counter, and its cache is never reloaded.
        if (!counter)
            return;
        // Load the counter before reading, so a write that lands after our read
        // still shows up as a newer counter at the next access.
        const quint64 current = counter->load();
        // One reload covers any number of writes: with seen at 4 and the counter at 7, the table
        // is read once and seen becomes 7. If the reload fails, seen stays 4 and the next access
        // tries again.
        if (current != seen && reloadLocked())
            seen = current;
    }

    QVariant lookup(const QString &key) const
    {
        std::lock_guard lock(mutex);
        refreshLocked();
        // An unknown key gives an invalid QVariant, which contains() relies on.
        return cache.value(key);
    }

    // The value when it is stored with one of the accepted types.
    template<typename T>
    std::optional<T> typed(const QString &key, std::initializer_list<int> accepted) const
    {
        // The stored type must be in the list; a mismatch reads as absent instead of being
        // converted.
        const QVariant value = lookup(key);
        for (int type : accepted)
            if (value.typeId() == type)
                return value.value<T>();
        return std::nullopt;
    }

    // Writes one row, or deletes it when encoded is empty. It changes neither the cache nor the
    // counter: after true, the caller does both under the same lock.
    bool store(const QString &key, const std::optional<storedForm::Encoded> &encoded)
    {
        if (notSaved)
            return true; // the cache is all there is
        return withDatabase([&](QSqlDatabase &db, bool persistent) {
            std::unique_ptr<QSqlQuery> local;
            QSqlQuery *query = nullptr;
            if (persistent) {
                // The two statements are prepared separately, each at its first use on the owner
                // thread.
                auto &slot = encoded ? upsert : erase;
                if (!slot) {
                    slot = std::make_unique<QSqlQuery>(db);
                    if (!slot->prepare(encoded ? QStringLiteral("INSERT OR REPLACE INTO settings (key, type, value) "
                                                                "VALUES (?, ?, ?)")
                                               : QStringLiteral("DELETE FROM settings WHERE key = ?"))) {
                        VLOG_ERROR(settingsLog(), QStringLiteral("Cannot prepare a write of %1: %2")
                                                 .arg(path, slot->lastError().text()));
                        // Forgetting the failed statement lets the next write prepare it again.
                        slot.reset();
                        return false;
                    }
                }
                query = slot.get();
            } else {
                // This connection ends with the call, so its statement must not outlive it either.
                local = std::make_unique<QSqlQuery>(db);
                local->prepare(encoded ? QStringLiteral("INSERT OR REPLACE INTO settings (key, type, value) "
                                                        "VALUES (?, ?, ?)")
                                       : QStringLiteral("DELETE FROM settings WHERE key = ?"));
                query = local.get();
            }
            // The key is the first placeholder in both statements; only the insert has two more.
            query->bindValue(0, key);
            if (encoded) {
                query->bindValue(1, encoded->type);
                query->bindValue(2, encoded->value);
            }
            // No transaction is opened here, so SQLite commits the statement by itself and success
            // means the change is already visible to others.
            const bool ok = query->exec();
            if (!ok)
                VLOG_ERROR(settingsLog(), QStringLiteral("Cannot write \"%1\" to %2: %3")
                                         .arg(key, path, query->lastError().text()));
            // Resets the statement but keeps it prepared for the next write; the error text has to
            // be read before this.
            query->finish();
            return ok;
        });
    }

    // After a committed write: tell other processes, and take the new counter
    // as seen only when no other write came in between.
    void committedLocked()
    {
        if (!counter)
            return;
        // With seen at 5, a returned 5 means that only this write happened, and seen becomes 6. A
        // returned 6 means another writer came first: seen stays 5, the counter stands at 7, and
        // the next access reloads.
        const quint64 before = counter->bump();
        if (before == seen)
            seen = before + 1;
    }
};

// Opens or creates the suite and loads it, throwing SettingsStoreError when a required step fails.
// The order matters: the folder and the content check come before anything is written to the file,
// and the counter exists before the first load.
SettingsStore::SettingsStore(const QString &filePath, QObject *parent) : QObject(parent), d(std::make_unique<Private>())
{
    const QFileInfo info(filePath);
    d->path = info.absoluteFilePath();
    d->connectionName = QStringLiteral("velmora-settings-%1").arg(++connectionSerial);
    // The application's thread when there is an application object, otherwise the constructing
    // thread.
    d->owner = QCoreApplication::instance() ? QCoreApplication::instance()->thread() : QThread::currentThread();

    const QString folder = info.absolutePath();
    if (!makePrivateFolders(folder))
        throw SettingsStoreError(QStringLiteral("The settings folder %1 cannot be created.").arg(folder));

    // Something else in the file's place is left exactly as it is.
    if (QFile existing(d->path); existing.open(QIODevice::ReadOnly)) {
        // The array includes the closing zero byte, which makes up the 16 bytes that begin an
        // SQLite file.
        static constexpr char magic[] = "SQLite format 3";
        const QByteArray head = existing.read(sizeof magic);
        // An empty file passes, since that is what a newly created database looks like before its
        // first write. A file with three other bytes is refused.
        if (!head.isEmpty() && head != QByteArray(magic, sizeof magic))
            throw SettingsStoreError(QStringLiteral("The settings file %1 cannot be opened: it is no settings file.")
                                         .arg(d->path));
    }

    // Create the file ourselves so that it never exists with wider permissions;
    // SQLite gives its journal files the permissions of the database file.
    {
        const QByteArray native = QFile::encodeName(d->path);
        // Existing content is kept. The mode given here applies only to a new file, so the fchmod
        // below also narrows one that was already there.
        const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            // Taken before the existence check, which may change errno.
            const QString reason = systemError();
            if (!QFileInfo::exists(d->path))
                throw SettingsStoreError(
                    QStringLiteral("The settings folder %1 cannot be written: %2").arg(folder, reason));
            throw SettingsStoreError(QStringLiteral("The settings file %1 cannot be written: %2").arg(d->path, reason));
        }
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    restrictPermissions(folder, 0700);
    // Journal files left by an earlier run may already exist with wider permissions.
    restrictPermissions(d->path + QStringLiteral("-wal"), 0600);
    restrictPermissions(d->path + QStringLiteral("-shm"), 0600);

    d->counter = std::make_unique<ChangeCounter>(d->path + QStringLiteral("-changes"));

    QString failure;
    // The value column has no declared type, so SQLite keeps each value as it was bound; the type
    // column tells decode() how to read it back. The mutex is not needed yet, as no other thread
    // can know this object.
    const bool ok = d->withDatabase([&](QSqlDatabase &db, bool) {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("PRAGMA journal_mode=WAL"))
            || !query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS settings ("
                                          "key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value) WITHOUT ROWID"))) {
            failure = query.lastError().text();
            return false;
        }
        return true;
    });
    std::lock_guard lock(d->mutex);
    // Read before the table for the same reason as in refreshLocked().
    const quint64 current = d->counter->load();
    if (!ok || !d->reloadLocked()) {
        // The text is empty when opening or loading failed rather than one of the two statements;
        // those causes are logged where they occur.
        const QString reason = failure.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + failure;
        throw SettingsStoreError(QStringLiteral("The settings file %1 cannot be opened%2").arg(d->path, reason));
    }
    d->seen = current;
}

SettingsStore::SettingsStore(const QString &filePath, NotSaved why, InMemory, QObject *parent)
    : QObject(parent), d(std::make_unique<Private>())
{
    d->path = QFileInfo(filePath).absoluteFilePath();
    d->connectionName = QStringLiteral("velmora-settings-%1").arg(++connectionSerial);
    d->owner = QCoreApplication::instance() ? QCoreApplication::instance()->thread() : QThread::currentThread();
    // From here on store() reports success without a database.
    d->notSaved = std::move(why);
    d->notSaved->path = d->path;
    if (!QFileInfo(d->path).isFile())
        return;
    // What the file holds, read without writing anything: immutable, so that
    // SQLite makes no journal or shared-memory file beside it, unless both are
    // there already, when the last writes may still be in the journal.
    const bool journal = QFileInfo::exists(d->path + QStringLiteral("-wal"))
        && QFileInfo::exists(d->path + QStringLiteral("-shm"));
    const QString name = d->connectionName + QStringLiteral("-snapshot");
    {
        configureSqliteMemory();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // The path becomes part of a URI, so its special characters are escaped: a?b turns into
        // a%3Fb and is not taken for the start of the options. Slashes stay as they are.
        db.setDatabaseName(QStringLiteral("file:%1?mode=ro%2")
                               .arg(QString::fromLatin1(QUrl::toPercentEncoding(d->path, "/")),
                                    journal ? QString() : QStringLiteral("&immutable=1")));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=1000"));
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (db.open() && query.exec(QStringLiteral("SELECT key, type, value FROM settings"))) {
            while (query.next()) {
                if (auto value = storedForm::decode(query.value(1).toString(), query.value(2)))
                    d->cache.insert(query.value(0).toString(), *value);
            }
        } else {
            VLOG_WARNING(settingsLog(), QStringLiteral("The values of %1 cannot be read either: %2")
                                            .arg(d->path, query.lastError().text()));
        }
        // Lets go of the result before the connection is closed, and the scope then drops the
        // handle before the name is removed.
        query = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

std::unique_ptr<SettingsStore> SettingsStore::openOrStandIn(const QString &filePath, QObject *parent)
{
    try {
        return std::make_unique<SettingsStore>(filePath, parent);
    } catch (const SettingsStoreError &e) {
        VLOG_ERROR(settingsLog(), e.message() + QStringLiteral(" Settings are kept in memory until Velmora ends."));
        return std::unique_ptr<SettingsStore>(new SettingsStore(filePath, {filePath, e.message()}, InMemory{}, parent));
    }
}

// Empty for a store backed by its file. The reference points into the store and must not outlive
// it.
const std::optional<SettingsStore::NotSaved> &SettingsStore::notSaved() const
{
    return d->notSaved;
}

// Defined here because destroying the unique_ptr needs the complete Private type.
SettingsStore::~SettingsStore() = default;

QString SettingsStore::filePath() const
{
    return d->path;
}

QVariant SettingsStore::object(const QString &key) const
{
    return d->lookup(key);
}

bool SettingsStore::contains(const QString &key) const
{
    return d->lookup(key).isValid();
}

QStringList SettingsStore::keys() const
{
    std::lock_guard lock(d->mutex);
    d->refreshLocked();
    QStringList result = d->cache.keys();
    // The hash has no stable order, so sorting makes the result repeatable.
    result.sort();
    return result;
}

std::optional<QVariant> SettingsStore::normalized(const QVariant &value)
{
    return storedForm::normalized(value);
}

bool SettingsStore::setValue(const QString &key, const QVariant &value)
{
    if (!value.isValid())
        return remove(key);
    // The normalized form is what gets compared, encoded and cached, so these three steps work on
    // the same value.
    const auto normal = normalized(value);
    if (!normal) {
        VLOG_ERROR(settingsLog(), QStringLiteral("Refused to store a value of type %1 under \"%2\": not a settings value")
                                 .arg(QString::fromLatin1(value.metaType().name()), key));
        return false;
    }
    {
        std::lock_guard lock(d->mutex);
        d->refreshLocked();
        auto it = d->cache.constFind(key);
        // Storing an equal value succeeds without a write, a counter change or a signal.
        if (it != d->cache.constEnd() && storedForm::sameStored(*it, *normal))
            return true;
        // The database comes before the cache, so a failed write leaves the old value readable.
        if (!d->store(key, storedForm::encode(*normal)))
            return false;
        d->committedLocked();
        d->cache.insert(key, *normal);
    }
    // Sent after the lock is released: a directly connected slot that reads this store would
    // otherwise deadlock on the mutex. Changes picked up by a reload send no signal.
    Q_EMIT valueChanged(key);
    return true;
}

bool SettingsStore::remove(const QString &key)
{
    {
        std::lock_guard lock(d->mutex);
        d->refreshLocked();
        // A missing key counts as success, and nobody is notified.
        if (!d->cache.contains(key))
            return true;
        if (!d->store(key, std::nullopt))
            return false;
        d->committedLocked();
        d->cache.remove(key);
    }
    Q_EMIT valueChanged(key);
    return true;
}

std::optional<bool> SettingsStore::boolValue(const QString &key) const
{
    return d->typed<bool>(key, {QMetaType::Bool});
}

std::optional<qint64> SettingsStore::integerValue(const QString &key) const
{
    return d->typed<qint64>(key, {QMetaType::LongLong});
}

std::optional<double> SettingsStore::doubleValue(const QString &key) const
{
    // Integers are accepted too, so a stored 3 reads as 3.0. integerValue() does not do the
    // reverse for a stored 3.0.
    return d->typed<double>(key, {QMetaType::Double, QMetaType::LongLong});
}

std::optional<QString> SettingsStore::stringValue(const QString &key) const
{
    return d->typed<QString>(key, {QMetaType::QString});
}

std::optional<QByteArray> SettingsStore::dataValue(const QString &key) const
{
    return d->typed<QByteArray>(key, {QMetaType::QByteArray});
}

std::optional<QDateTime> SettingsStore::dateValue(const QString &key) const
{
    return d->typed<QDateTime>(key, {QMetaType::QDateTime});
}

std::optional<QUrl> SettingsStore::urlValue(const QString &key) const
{
    return d->typed<QUrl>(key, {QMetaType::QUrl});
}

std::optional<QVariantList> SettingsStore::arrayValue(const QString &key) const
{
    return d->typed<QVariantList>(key, {QMetaType::QVariantList});
}

std::optional<QVariantMap> SettingsStore::dictionaryValue(const QString &key) const
{
    return d->typed<QVariantMap>(key, {QMetaType::QVariantMap});
}

// Unlike the typed readers above, the three Converted readers hand the stored value to storedForm,
// whatever its type.
std::optional<qint64> SettingsStore::integerConverted(const QString &key) const
{
    return storedForm::integerConverted(d->lookup(key));
}

std::optional<double> SettingsStore::doubleConverted(const QString &key) const
{
    return storedForm::doubleConverted(d->lookup(key));
}

std::optional<bool> SettingsStore::boolConverted(const QString &key) const
{
    return storedForm::boolConverted(d->lookup(key));
}

std::optional<QString> SettingsStore::string(StorageKey key) const
{
    return stringValue(rawValue(key));
}

bool SettingsStore::set(const QVariant &value, StorageKey key)
{
    // An empty string means removal here, whereas setValue() would store it. The test precedes the
    // credential check, so a credential can still be cleared from a suite.
    if (!value.isValid() || (value.typeId() == QMetaType::QString && value.toString().isEmpty()))
        return remove(rawValue(key));
    if (isCredential(key)) {
        VLOG_ERROR(settingsLog(), QStringLiteral("Refused to store the credential \"%1\" in a settings suite; "
                                            "credentials are kept in the keyring")
                                 .arg(rawValue(key)));
        return false;
    }
    return setValue(rawValue(key), value);
}

void SettingsStore::eraseRemovedData()
{
    if (d->notSaved)
        return;
    // Holds back other users of this object meanwhile, which can last as long as the busy timeout.
    std::lock_guard lock(d->mutex);
    d->withDatabase([&](QSqlDatabase &db, bool) {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) || !query.next()) {
            VLOG_WARNING(settingsLog(), QStringLiteral("Cannot checkpoint %1: %2").arg(d->path, query.lastError().text()));
            return false;
        }
        if (query.value(0).toInt() != 0)
            VLOG_WARNING(settingsLog(), QStringLiteral("Checkpoint of %1 was blocked by another reader").arg(d->path));
        return true;
    });
}

} // namespace velmora
