#include "Velmora/Preferences/SettingsStore.h"

#include "Foundation/FilePermissions.h"
#include "Foundation/Logger.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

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
        const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            throw SettingsStoreError(QStringLiteral("The settings change counter %1 cannot be opened: %2")
                                         .arg(path, systemError()));
        struct stat info {};
        if (::fstat(fd, &info) != 0
            || (info.st_size < off_t(sizeof(quint64)) && ::ftruncate(fd, sizeof(quint64)) != 0)) {
            const QString reason = systemError();
            ::close(fd);
            throw SettingsStoreError(
                QStringLiteral("The settings change counter %1 cannot be prepared: %2").arg(path, reason));
        }
        void *memory = ::mmap(nullptr, sizeof(quint64), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        const QString reason = systemError();
        ::close(fd);
        if (memory == MAP_FAILED)
            throw SettingsStoreError(
                QStringLiteral("The settings change counter %1 cannot be mapped: %2").arg(path, reason));
        m_value = static_cast<quint64 *>(memory);
    }
    ~ChangeCounter() { ::munmap(m_value, sizeof(quint64)); }
    ChangeCounter(const ChangeCounter &) = delete;
    ChangeCounter &operator=(const ChangeCounter &) = delete;

    quint64 load() const { return __atomic_load_n(m_value, __ATOMIC_ACQUIRE); }
    // Returns the value before the increment.
    quint64 bump() { return __atomic_fetch_add(m_value, 1, __ATOMIC_ACQ_REL); }

private:
    quint64 *m_value = nullptr;
};

// Stored type tags. The value column holds the native SQLite form where there
// is one; dates are milliseconds since 1970 (UTC); lists and dictionaries are
// a QDataStream of the normalized QVariant.
const QString tagBool = QStringLiteral("bool");
const QString tagInteger = QStringLiteral("int");
const QString tagDouble = QStringLiteral("double");
const QString tagString = QStringLiteral("string");
const QString tagData = QStringLiteral("data");
const QString tagDate = QStringLiteral("date");
const QString tagUrl = QStringLiteral("url");
const QString tagArray = QStringLiteral("array");
const QString tagDictionary = QStringLiteral("dict");

QByteArray streamed(const QVariant &value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << value;
    return bytes;
}

struct Encoded {
    QString type;
    QVariant value;
};

Encoded encode(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool: return {tagBool, qlonglong(value.toBool() ? 1 : 0)};
    case QMetaType::LongLong: return {tagInteger, value};
    case QMetaType::Double: return {tagDouble, value};
    case QMetaType::QString: return {tagString, value};
    case QMetaType::QByteArray: return {tagData, value};
    case QMetaType::QDateTime: return {tagDate, qlonglong(value.toDateTime().toMSecsSinceEpoch())};
    case QMetaType::QUrl: return {tagUrl, value.toUrl().toString(QUrl::FullyEncoded)};
    case QMetaType::QVariantList: return {tagArray, streamed(value)};
    case QMetaType::QVariantMap: return {tagDictionary, streamed(value)};
    default: return {};
    }
}

std::optional<QVariant> decode(const QString &type, const QVariant &value)
{
    if (type == tagBool)
        return QVariant(value.toLongLong() != 0);
    if (type == tagInteger)
        return QVariant(value.toLongLong());
    if (type == tagDouble)
        return QVariant(value.isNull() ? std::numeric_limits<double>::quiet_NaN() : value.toDouble());
    if (type == tagString)
        return QVariant(value.toString());
    if (type == tagData)
        return QVariant(value.toByteArray());
    if (type == tagDate)
        return QVariant(QDateTime::fromMSecsSinceEpoch(value.toLongLong(), Qt::UTC));
    if (type == tagUrl)
        return QVariant(QUrl(value.toString()));
    if (type == tagArray || type == tagDictionary) {
        QByteArray bytes = value.toByteArray();
        QDataStream in(&bytes, QIODevice::ReadOnly);
        in.setVersion(QDataStream::Qt_6_0);
        QVariant result;
        in >> result;
        if (in.status() != QDataStream::Ok)
            return std::nullopt;
        auto normal = SettingsStore::normalized(result);
        const int expected = type == tagArray ? QMetaType::QVariantList : QMetaType::QVariantMap;
        if (!normal || normal->typeId() != expected)
            return std::nullopt;
        return normal;
    }
    return std::nullopt;
}

// Equal as stored: same type and same content (QVariant's own == would take
// true for 1 and compare numbers across types).
bool sameStored(const QVariant &a, const QVariant &b)
{
    if (a.typeId() != b.typeId())
        return false;
    if (a.typeId() == QMetaType::QVariantList || a.typeId() == QMetaType::QVariantMap)
        return streamed(a) == streamed(b);
    return a == b;
}

// The leading number of a text, as the defaults system reads numbers from text:
// leading white space skipped, the longest numeric prefix taken, 0 when none.
QStringView numericPrefix(QStringView text, bool allowFraction)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
        ++i, ++digits;
    if (allowFraction) {
        if (i < text.size() && text[i] == u'.') {
            qsizetype j = i + 1;
            qsizetype fraction = 0;
            while (j < text.size() && text[j] >= u'0' && text[j] <= u'9')
                ++j, ++fraction;
            if (digits + fraction > 0) {
                i = j;
                digits += fraction;
            }
        }
        if (digits > 0 && i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
            qsizetype j = i + 1;
            if (j < text.size() && (text[j] == u'+' || text[j] == u'-'))
                ++j;
            qsizetype exponent = 0;
            while (j < text.size() && text[j] >= u'0' && text[j] <= u'9')
                ++j, ++exponent;
            if (exponent > 0)
                i = j;
        }
    }
    if (digits == 0)
        return {};
    return text.mid(start, i - start);
}

qint64 integerFromText(QStringView text)
{
    const QStringView prefix = numericPrefix(text, false);
    if (prefix.isEmpty())
        return 0;
    bool negative = prefix.front() == u'-';
    qint64 value = 0;
    for (QChar c : prefix) {
        if (c == u'+' || c == u'-')
            continue;
        const int digit = c.unicode() - u'0';
        if (negative) {
            if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
                return std::numeric_limits<qint64>::min();
            value = value * 10 - digit;
        } else {
            if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
                return std::numeric_limits<qint64>::max();
            value = value * 10 + digit;
        }
    }
    return value;
}

double doubleFromText(QStringView text)
{
    const QStringView prefix = numericPrefix(text, true);
    if (prefix.isEmpty())
        return 0;
    QString plain = prefix.toString();
    if (plain.startsWith(u'+'))
        plain.remove(0, 1);
    if (plain.startsWith(u'.') || plain.startsWith(QStringLiteral("-.")))
        plain.insert(plain.indexOf(u'.'), u'0');
    if (plain.endsWith(u'.'))
        plain.chop(1);
    bool ok = false;
    const double value = QLocale::c().toDouble(plain, &ok);
    return ok ? value : 0;
}

// A text reads as true when, after white space, an optional sign and leading
// zeros, it starts with Y, y, T, t or a digit 1-9.
bool boolFromText(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    while (i < text.size() && text[i] == u'0')
        ++i;
    if (i >= text.size())
        return false;
    const QChar c = text[i];
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

qint64 integerFromDouble(double value)
{
    if (!std::isfinite(value))
        return 0;
    if (value >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value);
}

std::atomic<quint64> connectionSerial{0};

} // namespace

struct SettingsStore::Private {
    QString path;
    QString connectionName;
    QThread *owner = nullptr;
    std::unique_ptr<ChangeCounter> counter;

    mutable std::mutex mutex;
    mutable QHash<QString, QVariant> cache;
    mutable quint64 seen = 0;
    mutable bool reportedReloadFailure = false;

    // Owner-thread connection and its prepared statements, made on first use.
    mutable QSqlDatabase ownerDatabase;
    mutable std::unique_ptr<QSqlQuery> upsert;
    mutable std::unique_ptr<QSqlQuery> erase;

    ~Private()
    {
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
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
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
        if (QThread::currentThread() == owner) {
            if (!ownerDatabase.isValid()) {
                ownerDatabase = openConnection(connectionName);
                if (!ownerDatabase.isOpen()) {
                    VLOG_ERROR(settingsLog(),
                               QStringLiteral("Cannot open %1: %2").arg(path, ownerDatabase.lastError().text()));
                    ownerDatabase = QSqlDatabase();
                    QSqlDatabase::removeDatabase(connectionName);
                    return false;
                }
            }
            return work(ownerDatabase, true);
        }
        const QString name = connectionName + QStringLiteral("-") + QString::number(++connectionSerial);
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
        QHash<QString, QVariant> fresh;
        const bool ok = withDatabase([&](QSqlDatabase &db, bool) {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            if (!query.exec(QStringLiteral("SELECT key, type, value FROM settings")))
                return false;
            while (query.next()) {
                const QString key = query.value(0).toString();
                if (auto value = decode(query.value(1).toString(), query.value(2)))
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
        // Load the counter before reading, so a write that lands after our read
        // still shows up as a newer counter at the next access.
        const quint64 current = counter->load();
        if (current != seen && reloadLocked())
            seen = current;
    }

    QVariant lookup(const QString &key) const
    {
        std::lock_guard lock(mutex);
        refreshLocked();
        return cache.value(key);
    }

    // The value when it is stored with one of the accepted types.
    template<typename T>
    std::optional<T> typed(const QString &key, std::initializer_list<int> accepted) const
    {
        const QVariant value = lookup(key);
        for (int type : accepted)
            if (value.typeId() == type)
                return value.value<T>();
        return std::nullopt;
    }

    bool store(const QString &key, const std::optional<Encoded> &encoded)
    {
        return withDatabase([&](QSqlDatabase &db, bool persistent) {
            std::unique_ptr<QSqlQuery> local;
            QSqlQuery *query = nullptr;
            if (persistent) {
                auto &slot = encoded ? upsert : erase;
                if (!slot) {
                    slot = std::make_unique<QSqlQuery>(db);
                    if (!slot->prepare(encoded ? QStringLiteral("INSERT OR REPLACE INTO settings (key, type, value) "
                                                                "VALUES (?, ?, ?)")
                                               : QStringLiteral("DELETE FROM settings WHERE key = ?"))) {
                        VLOG_ERROR(settingsLog(), QStringLiteral("Cannot prepare a write of %1: %2")
                                                 .arg(path, slot->lastError().text()));
                        slot.reset();
                        return false;
                    }
                }
                query = slot.get();
            } else {
                local = std::make_unique<QSqlQuery>(db);
                local->prepare(encoded ? QStringLiteral("INSERT OR REPLACE INTO settings (key, type, value) "
                                                        "VALUES (?, ?, ?)")
                                       : QStringLiteral("DELETE FROM settings WHERE key = ?"));
                query = local.get();
            }
            query->bindValue(0, key);
            if (encoded) {
                query->bindValue(1, encoded->type);
                query->bindValue(2, encoded->value);
            }
            const bool ok = query->exec();
            if (!ok)
                VLOG_ERROR(settingsLog(), QStringLiteral("Cannot write \"%1\" to %2: %3")
                                         .arg(key, path, query->lastError().text()));
            query->finish();
            return ok;
        });
    }

    // After a committed write: tell other processes, and take the new counter
    // as seen only when no other write came in between.
    void committedLocked()
    {
        const quint64 before = counter->bump();
        if (before == seen)
            seen = before + 1;
    }
};

SettingsStore::SettingsStore(const QString &filePath, QObject *parent) : QObject(parent), d(std::make_unique<Private>())
{
    const QFileInfo info(filePath);
    d->path = info.absoluteFilePath();
    d->connectionName = QStringLiteral("velmora-settings-%1").arg(++connectionSerial);
    d->owner = QCoreApplication::instance() ? QCoreApplication::instance()->thread() : QThread::currentThread();

    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder))
        throw SettingsStoreError(QStringLiteral("The settings folder %1 cannot be created.").arg(folder));
    restrictPermissions(folder, 0700);

    // Create the file ourselves so that it never exists with wider permissions;
    // SQLite gives its journal files the permissions of the database file.
    {
        const QByteArray native = QFile::encodeName(d->path);
        const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            throw SettingsStoreError(
                QStringLiteral("The settings file %1 cannot be opened: %2").arg(d->path, systemError()));
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    restrictPermissions(d->path + QStringLiteral("-wal"), 0600);
    restrictPermissions(d->path + QStringLiteral("-shm"), 0600);

    d->counter = std::make_unique<ChangeCounter>(d->path + QStringLiteral("-changes"));

    QString failure;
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
    const quint64 current = d->counter->load();
    if (!ok || !d->reloadLocked()) {
        const QString reason = failure.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + failure;
        throw SettingsStoreError(QStringLiteral("The settings file %1 cannot be opened%2").arg(d->path, reason));
    }
    d->seen = current;
}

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
    result.sort();
    return result;
}

std::optional<QVariant> SettingsStore::normalized(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool: return QVariant(value.toBool());
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::LongLong: return QVariant(qlonglong(value.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULongLong: {
        const qulonglong u = value.toULongLong();
        if (u > qulonglong(std::numeric_limits<qlonglong>::max()))
            return std::nullopt;
        return QVariant(qlonglong(u));
    }
    case QMetaType::Float:
    case QMetaType::Double: return QVariant(value.toDouble());
    case QMetaType::QString: return QVariant(value.toString());
    case QMetaType::QByteArray: return QVariant(value.toByteArray());
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
        if (!date.isValid())
            return std::nullopt;
        return QVariant(QDateTime::fromMSecsSinceEpoch(date.toMSecsSinceEpoch(), Qt::UTC));
    }
    case QMetaType::QUrl: return QVariant(value.toUrl());
    case QMetaType::QStringList: {
        QVariantList list;
        for (const QString &item : value.toStringList())
            list.append(item);
        return QVariant(list);
    }
    case QMetaType::QVariantList: {
        QVariantList list;
        for (const QVariant &item : value.toList()) {
            auto normal = normalized(item);
            if (!normal)
                return std::nullopt;
            list.append(*normal);
        }
        return QVariant(list);
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QVariantMap map;
        const QVariantMap source = value.toMap();
        for (auto it = source.cbegin(); it != source.cend(); ++it) {
            auto normal = normalized(it.value());
            if (!normal)
                return std::nullopt;
            map.insert(it.key(), *normal);
        }
        return QVariant(map);
    }
    default: return std::nullopt;
    }
}

bool SettingsStore::setValue(const QString &key, const QVariant &value)
{
    if (!value.isValid())
        return remove(key);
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
        if (it != d->cache.constEnd() && sameStored(*it, *normal))
            return true;
        if (!d->store(key, encode(*normal)))
            return false;
        d->committedLocked();
        d->cache.insert(key, *normal);
    }
    Q_EMIT valueChanged(key);
    return true;
}

bool SettingsStore::remove(const QString &key)
{
    {
        std::lock_guard lock(d->mutex);
        d->refreshLocked();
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

std::optional<qint64> SettingsStore::integerConverted(const QString &key) const
{
    const QVariant value = d->lookup(key);
    switch (value.typeId()) {
    case QMetaType::UnknownType: return std::nullopt;
    case QMetaType::Bool: return value.toBool() ? 1 : 0;
    case QMetaType::LongLong: return value.toLongLong();
    case QMetaType::Double: return integerFromDouble(value.toDouble());
    case QMetaType::QString: return integerFromText(value.toString());
    default: return 0;
    }
}

std::optional<double> SettingsStore::doubleConverted(const QString &key) const
{
    const QVariant value = d->lookup(key);
    switch (value.typeId()) {
    case QMetaType::UnknownType: return std::nullopt;
    case QMetaType::Bool: return value.toBool() ? 1.0 : 0.0;
    case QMetaType::LongLong:
    case QMetaType::Double: return value.toDouble();
    case QMetaType::QString: return doubleFromText(value.toString());
    default: return 0.0;
    }
}

std::optional<bool> SettingsStore::boolConverted(const QString &key) const
{
    const QVariant value = d->lookup(key);
    switch (value.typeId()) {
    case QMetaType::UnknownType: return std::nullopt;
    case QMetaType::Bool: return value.toBool();
    case QMetaType::LongLong: return value.toLongLong() != 0;
    case QMetaType::Double: return value.toDouble() != 0.0;
    case QMetaType::QString: return boolFromText(value.toString());
    default: return false;
    }
}

std::optional<QString> SettingsStore::string(StorageKey key) const
{
    return stringValue(rawValue(key));
}

bool SettingsStore::set(const QVariant &value, StorageKey key)
{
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
