#include "Velmora/Persistence/Database.h"

#include "Foundation/FilePermissions.h"
#include "Velmora/Persistence/StoreError.h"
#include "Velmora/Preferences/SqliteMemory.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlResult>
#include <QUrl>

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

// Each entry brings the schema from version i to i + 1. Entries are never
// edited once released; a change of the model is a new entry.
const std::vector<std::vector<const char *>> &migrations()
{
    static const std::vector<std::vector<const char *>> list = {
        {
            R"(CREATE TABLE "Conversation" (
                "pk" INTEGER PRIMARY KEY,
                "id" TEXT, "title" TEXT, "systemPrompt" TEXT, "model" TEXT, "providerID" TEXT,
                "template" TEXT, "placeholder" TEXT,
                "trackCount" INTEGER NOT NULL DEFAULT 0, "temperature" REAL NOT NULL DEFAULT 0,
                "createdAt" INTEGER NOT NULL DEFAULT 0, "updatedAt" INTEGER NOT NULL DEFAULT 0,
                "isPinned" INTEGER NOT NULL DEFAULT 0, "isArchived" INTEGER NOT NULL DEFAULT 0,
                "lastMessageId" TEXT, "lastMessagePreview" TEXT, "systemIcon" TEXT, "shortcut" TEXT,
                "ttsVoice" TEXT, "draft" TEXT, "emojiIcon" TEXT,
                "isKeyboardSelected" INTEGER NOT NULL DEFAULT 0))",
            // The sidebar's history lists: pinned first, newest first, with and without the archive filter.
            R"(CREATE INDEX "Conversation_history" ON "Conversation" ("isPinned", "updatedAt"))",
            R"(CREATE INDEX "Conversation_archived" ON "Conversation" ("isArchived", "isPinned", "updatedAt"))",
            R"(CREATE INDEX "Conversation_id" ON "Conversation" ("id"))",
            R"(CREATE TABLE "Message" (
                "pk" INTEGER PRIMARY KEY,
                "id" TEXT, "chatId" TEXT, "threadId" TEXT, "role" TEXT, "content" TEXT,
                "createdAt" INTEGER NOT NULL DEFAULT 0, "model" TEXT, "reasoningContent" TEXT,
                "stopReason" TEXT, "toolCallsJSON" TEXT, "toolCallId" TEXT, "toolProviderId" TEXT,
                "imageURLs" TEXT, "quotesData" BLOB, "partsJSON" TEXT, "replyToId" TEXT,
                "isStarred" INTEGER NOT NULL DEFAULT 0))",
            // Pages of one conversation, newest first; clearing a conversation.
            R"(CREATE INDEX "Message_chat" ON "Message" ("chatId", "createdAt"))",
            R"(CREATE INDEX "Message_toolCallId" ON "Message" ("toolCallId") WHERE "toolCallId" IS NOT NULL)",
            R"(CREATE INDEX "Message_id" ON "Message" ("id"))",
            R"(CREATE TABLE "Provider" (
                "pk" INTEGER PRIMARY KEY, "secretRef" TEXT,
                "providerId" TEXT, "name" TEXT, "vendor" TEXT, "data" TEXT, "createdAt" INTEGER,
                "order" INTEGER NOT NULL DEFAULT 0))",
            R"(CREATE TABLE "Team" (
                "pk" INTEGER PRIMARY KEY, "secretRef" TEXT,
                "id" TEXT, "name" TEXT, "domain" TEXT, "token" TEXT,
                "createdAt" INTEGER NOT NULL DEFAULT 0))",
            R"(CREATE INDEX "Team_domain" ON "Team" ("domain"))",
            R"(CREATE TABLE "MCPServer" (
                "pk" INTEGER PRIMARY KEY, "secretRef" TEXT,
                "id" TEXT, "name" TEXT, "transport" TEXT, "transportSettings" TEXT, "confirmation" TEXT,
                "isEnabled" INTEGER NOT NULL DEFAULT 0, "tools" TEXT))",
            R"(CREATE TABLE "Image" (
                "pk" INTEGER PRIMARY KEY,
                "id" TEXT, "createdAt" INTEGER NOT NULL DEFAULT 0, "role" TEXT, "prompt" TEXT,
                "params" TEXT, "size" TEXT, "urls" TEXT, "isStarred" INTEGER NOT NULL DEFAULT 0))",
            R"(CREATE TABLE "File" (
                "pk" INTEGER PRIMARY KEY,
                "id" TEXT, "data" BLOB, "date" INTEGER, "index" INTEGER NOT NULL DEFAULT 0,
                "image" INTEGER REFERENCES "Image" ("pk") ON DELETE CASCADE, "filetype" TEXT))",
            R"(CREATE INDEX "File_image" ON "File" ("image"))",
        },
    };
    return list;
}

QString describe(const QSqlError &error)
{
    QString text = error.databaseText();
    return text.isEmpty() ? error.text() : text;
}

// Creates the missing folders of path with mode 0700 and the file with mode
// 0600, so that the database and its journal files (which SQLite gives the
// database's mode) are readable by the user alone. Something that is there
// already and is no database of ours (a folder, text, random bytes) is
// refused before SQLite sees it, and left as it is.
void createPrivateFile(const QString &path)
{
    QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (info.exists() || info.isSymLink()) {
        if (!info.isFile())
            throw StoreError(QStringLiteral("The store is not a file: something else is in its place."));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw StoreError(QStringLiteral("The store cannot be read: %1").arg(file.errorString()));
        // An empty file is a new database (this function makes one so).
        static constexpr char magic[] = "SQLite format 3";
        const QByteArray head = file.read(sizeof magic);
        if (!head.isEmpty() && head != QByteArray(magic, sizeof magic))
            throw StoreError(QStringLiteral("The store is not a database."));
        return;
    }
    QStringList missing;
    for (QDir dir(folder); !dir.exists(); dir.setPath(QFileInfo(dir.path()).absolutePath())) {
        missing.prepend(dir.path());
        if (dir.isRoot())
            break;
    }
    for (const QString &dir : std::as_const(missing)) {
        if (::mkdir(QFile::encodeName(dir).constData(), 0700) != 0 && errno != EEXIST)
            throw StoreError(QStringLiteral("The folder of the store could not be created: %1 (%2)")
                                 .arg(dir, QString::fromLocal8Bit(strerror(errno))));
    }
    int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return;
        throw StoreError(QStringLiteral("The store file could not be created: %1 (%2)")
                             .arg(path, QString::fromLocal8Bit(strerror(errno))));
    }
    ::close(fd);
}

bool writable(const QString &path, int mode = W_OK)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), mode, AT_EACCESS) == 0;
}

// Why the store at path cannot be written, before anything is made or
// changed: SQLite opens an unwritable file read-only without a word (the
// first save then fails), and makes its journal files beside the file.
std::optional<QString> unwritableReason(const QString &path)
{
    const QFileInfo info(path);
    if (info.isFile()) {
        if (!writable(path))
            return QStringLiteral("The store file %1 cannot be written: %2")
                .arg(path, QString::fromLocal8Bit(strerror(errno)));
        const QString folder = info.absolutePath();
        const bool journalThere = writable(path + QStringLiteral("-wal")) && writable(path + QStringLiteral("-shm"));
        if (!journalThere && !writable(folder, W_OK | X_OK))
            return QStringLiteral("The folder of the store, %1, cannot be written: %2")
                .arg(folder, QString::fromLocal8Bit(strerror(errno)));
        return std::nullopt;
    }
    if (info.exists() || info.isSymLink())
        return std::nullopt; // not a file: refused as unreadable
    QString folder = info.absolutePath();
    while (!QFileInfo(folder).exists() && !QDir(folder).isRoot())
        folder = QFileInfo(folder).absolutePath();
    if (QFileInfo(folder).isDir() && !writable(folder, W_OK | X_OK))
        return QStringLiteral("The folder %1 cannot be written, so the store %2 cannot be made: %3")
            .arg(folder, path, QString::fromLocal8Bit(strerror(errno)));
    return std::nullopt;
}

// The SQLite handle of a Qt connection.
sqlite3 *handleOf(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// A store that exists with looser modes (made by hand, or by an older
// version) is tightened once it opened as a store: its folder, the file and
// the journal files SQLite keeps beside it. A file that did not open is
// nobody's business here.
void tightenPermissions(const QString &path)
{
    restrictPermissions(QFileInfo(path).absolutePath(), 0700);
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        restrictPermissions(path + QLatin1String(suffix), 0600);
}

std::atomic<int> g_connectionCounter{0};

} // namespace

Database::Database(const QString &path) : m_path(path)
{
    if (!isInMemory()) {
        if (const auto reason = unwritableReason(path))
            throw StoreNotWritable(*reason);
        createPrivateFile(path);
    }
    openConnection(isInMemory() ? QStringLiteral(":memory:") : path);
    try {
        configure();
        migrate();
        if (!isInMemory())
            tightenPermissions(path);
    } catch (...) {
        closeAfterFailure();
        throw;
    }
}

Database::Database(const QString &path, CopyIntoMemory)
{
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink())
        createPrivateFile(path); // checks what is there, makes nothing
    openConnection(QStringLiteral(":memory:"));
    try {
        if (info.isFile() && info.size() > 0) {
            // Read-only and immutable, so that SQLite makes no journal file
            // beside it; unless both journal files are there already, when the
            // last commits may still be in the journal.
            const bool journal = QFileInfo::exists(path + QStringLiteral("-wal"))
                && QFileInfo::exists(path + QStringLiteral("-shm"));
            const QString sourceName = m_connectionName + QStringLiteral(".source");
            QString failure;
            {
                QSqlDatabase source = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), sourceName);
                source.setDatabaseName(QStringLiteral("file:%1?mode=ro%2")
                                           .arg(QString::fromLatin1(QUrl::toPercentEncoding(path, "/")),
                                                journal ? QString() : QStringLiteral("&immutable=1")));
                source.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
                if (!source.open()) {
                    failure = describe(source.lastError());
                } else {
                    sqlite3 *from = handleOf(source);
                    sqlite3 *into = handleOf(connection());
                    sqlite3_backup *backup = from && into ? sqlite3_backup_init(into, "main", from, "main") : nullptr;
                    if (!backup) {
                        failure = into ? QString::fromUtf8(sqlite3_errmsg(into)) : QStringLiteral("no connection");
                    } else {
                        const int stepped = sqlite3_backup_step(backup, -1);
                        sqlite3_backup_finish(backup);
                        if (stepped != SQLITE_DONE)
                            failure = QString::fromUtf8(sqlite3_errstr(stepped));
                    }
                    source.close();
                }
            }
            QSqlDatabase::removeDatabase(sourceName);
            if (!failure.isEmpty())
                throw StoreError(QStringLiteral("The store %1 cannot be read: %2").arg(path, failure));
        }
        configure();
        migrate();
    } catch (...) {
        closeAfterFailure();
        throw;
    }
}

void Database::openConnection(const QString &name)
{
    m_connectionName = QStringLiteral("velmora.store.%1").arg(++g_connectionCounter);
    configureSqliteMemory();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(name);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        const QString reason = describe(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        throw StoreError(QStringLiteral("The store could not be opened: %1").arg(reason));
    }
}

void Database::closeAfterFailure()
{
    m_statements.clear();
    QSqlDatabase::database(m_connectionName, false).close();
    QSqlDatabase::removeDatabase(m_connectionName);
}

Database::~Database()
{
    m_statements.clear();
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase Database::connection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

QSqlQuery &Database::statement(const QString &sql)
{
    auto it = m_statements.find(sql);
    if (it != m_statements.end())
        return **it;
    auto query = std::make_shared<QSqlQuery>(connection());
    query->setForwardOnly(true);
    if (!query->prepare(sql))
        throw StoreError(QStringLiteral("The store could not prepare a statement: %1").arg(describe(query->lastError())));
    m_statements.insert(sql, query);
    return *query;
}

void Database::finish(QSqlQuery &query)
{
    query.finish();
    // The values bound stay bound until the next execution binds others, and
    // the engine keeps its own encoding of each text it stored: a long
    // reply's, twice its size, for as long as the application runs.
    const QVariant handle = query.result() ? query.result()->handle() : QVariant();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3_stmt*") == 0) {
        if (sqlite3_stmt *prepared = *static_cast<sqlite3_stmt *const *>(handle.constData()))
            sqlite3_clear_bindings(prepared);
    }
    // And the query its own values (the text it was given, which the message
    // has let go of since).
    const qsizetype bound = query.boundValues().size();
    for (qsizetype i = 0; i < bound; ++i)
        query.bindValue(int(i), QVariant());
}

void Database::exec(const QString &sql, const QString &context)
{
    QSqlQuery query(connection());
    if (!query.exec(sql))
        throw StoreError(QStringLiteral("%1: %2").arg(context, describe(query.lastError())));
}

void Database::exec(QSqlQuery &query, const QString &context)
{
    if (!query.exec()) {
        const QString reason = describe(query.lastError());
        query.finish();
        throw StoreError(QStringLiteral("%1: %2").arg(context, reason));
    }
}

int Database::schemaVersion()
{
    return int(migrations().size());
}

void Database::configure()
{
    const QString context = QStringLiteral("The store could not be opened");
    exec(QStringLiteral("PRAGMA foreign_keys = ON"), context);
    if (!isInMemory()) {
        exec(QStringLiteral("PRAGMA journal_mode = WAL"), context);
        exec(QStringLiteral("PRAGMA synchronous = NORMAL"), context);
    }
}

void Database::migrate()
{
    const QString context = QStringLiteral("The store could not be upgraded");
    QSqlQuery version(connection());
    if (!version.exec(QStringLiteral("PRAGMA user_version")) || !version.next())
        throw StoreError(QStringLiteral("%1: %2").arg(context, describe(version.lastError())));
    const int current = version.value(0).toInt();
    version.finish();
    const int target = schemaVersion();
    if (current > target)
        throw StoreError(QStringLiteral("The store was written by a newer version of the application "
                                        "(schema %1, this version knows %2).")
                             .arg(current)
                             .arg(target));
    for (int step = current; step < target; ++step) {
        Transaction transaction(*this);
        for (const char *sql : migrations()[size_t(step)])
            exec(QString::fromUtf8(sql), context);
        exec(QStringLiteral("PRAGMA user_version = %1").arg(step + 1), context);
        transaction.commit();
    }
}

void Database::releaseMemory()
{
    if (sqlite3 *db = handleOf(connection()))
        sqlite3_db_release_memory(db);
}

QString Database::storeName() const
{
    return isInMemory() ? QStringLiteral("The store") : QStringLiteral("The store %1").arg(m_path);
}

Database::Transaction::Transaction(Database &db) : m_db(db)
{
    m_db.exec(QStringLiteral("BEGIN IMMEDIATE"), m_db.storeName() + QStringLiteral(" could not start a transaction"));
}

Database::Transaction::~Transaction()
{
    if (m_open) {
        QSqlQuery rollback(m_db.connection());
        rollback.exec(QStringLiteral("ROLLBACK"));
    }
}

void Database::Transaction::commit()
{
    m_db.exec(QStringLiteral("COMMIT"), m_db.storeName() + QStringLiteral(" could not commit"));
    m_open = false;
}

} // namespace velmora
