/*
 * Lists an image record's files without their bytes and fetches the bytes of a single file on
 * request. Listing runs on the main connection and returns directly. For a file store, readData
 * queues the read to a worker on its own thread, which opens its connection at the first read and
 * posts the bytes back to the reader's thread. A null m_thread marks the in-memory case, and both
 * readData and the destructor branch on it.
 */
#include "Velmora/Persistence/StoredFileReader.h"

#include "Velmora/Persistence/Database.h"
#include "Velmora/Persistence/EntityDescription.h"
#include "Velmora/Persistence/StoredFile.h"
#include "Velmora/Persistence/StoredImage.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

#include <atomic>

namespace velmora {

namespace {

// Quoting is needed because a column such as "index" is an SQL keyword.
QString sqlName(const char *name)
{
    return QLatin1Char('"') + QLatin1String(name) + QLatin1Char('"');
}

const QString &dataStatement()
{
    static const QString sql = [] {
        const EntityDescription &file = StoredFile::entityDescription();
        return QStringLiteral("SELECT %1 FROM %2 WHERE \"pk\" = ?")
            .arg(sqlName(file.attributes[StoredFile::Data].name), sqlName(file.name));
    }();
    return sql;
}

// A failed query, a missing row and a null column all come back as empty bytes. The query is
// finished in each case, so it holds no open read on the database and can be bound again.
QByteArray readBytes(QSqlQuery &query, qint64 storeId)
{
    query.bindValue(0, qlonglong(storeId));
    QByteArray bytes;
    if (query.exec() && query.next())
        bytes = query.value(0).toByteArray();
    query.finish();
    return bytes;
}

// Qt keeps connections in one process-wide registry by name, so each reader needs its own; the
// first gets "velmora.files.1".
std::atomic<int> g_readerCounter{0};

} // namespace

// Lives in the reader's thread and owns its connection there.
struct StoredFileReader::Worker : QObject {
    QString path;
    QString connectionName;
    std::unique_ptr<QSqlQuery> query;

    // Call this only on the worker's thread, since a Qt SQL connection must be used where it was
    // created. A failure leaves query empty, so the next read tries to open again.
    QSqlQuery *statement()
    {
        if (query)
            return query.get();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open())
            return nullptr;
        query = std::make_unique<QSqlQuery>(db);
        if (!query->prepare(dataStatement())) {
            query.reset();
            return nullptr;
        }
        return query.get();
    }
    void close()
    {
        // The query must go before removeDatabase, which expects no query still using the
        // connection. If nothing was ever read, no connection is registered and the rest is
        // skipped.
        query.reset();
        if (QSqlDatabase::contains(connectionName)) {
            QSqlDatabase::database(connectionName, false).close();
            QSqlDatabase::removeDatabase(connectionName);
        }
    }
};

StoredFileReader::StoredFileReader(Database &database, QObject *parent) : QObject(parent), m_database(database)
{
    if (database.isInMemory())
        return;
    // The worker has no parent because moveToThread refuses an object that has one; the
    // destructor's queued call deletes it instead.
    auto *worker = new Worker;
    worker->path = database.path();
    worker->connectionName = QStringLiteral("velmora.files.%1").arg(++g_readerCounter);
    m_thread = new QThread(this);
    m_thread->setObjectName(QStringLiteral("StoredFileReader"));
    worker->moveToThread(m_thread);
    m_worker = worker;
    m_thread->start(QThread::LowPriority);
}

StoredFileReader::~StoredFileReader()
{
    if (!m_thread)
        return;
    // The thread ends after the worker has gone, behind the reads queued
    // before: a quit from here could end its loop with them (and the delete)
    // still queued, never run nor freed.
    auto *worker = static_cast<Worker *>(m_worker);
    QThread *thread = m_thread;
    QMetaObject::invokeMethod(worker, [worker, thread] {
        worker->close();
        delete worker;
        thread->quit();
    });
    // Blocks until the reads queued earlier have run, so the lambdas on the worker's thread never
    // outlive this reader.
    m_thread->wait();
}

std::vector<StoredFileReader::Entry> StoredFileReader::filesOf(const StoredImage &image)
{
    std::vector<Entry> entries;
    // A record without a positive store id has no saved row to match, so the database is not
    // asked.
    if (image.storeId() <= 0)
        return entries;
    const EntityDescription &file = StoredFile::entityDescription();
    // The file's row key breaks ties, so files sharing an index keep a stable order.
    static const QString sql = QStringLiteral("SELECT \"pk\", %1, %2 FROM %3 WHERE %4 = ? ORDER BY %2 ASC, \"pk\" ASC")
                                   .arg(sqlName(file.attributes[StoredFile::Id].name),
                                        sqlName(file.attributes[StoredFile::Index].name), sqlName(file.name),
                                        sqlName(file.attributes[StoredFile::Image].name));
    QSqlQuery &query = m_database.statement(sql);
    query.bindValue(0, qlonglong(image.storeId()));
    Database::exec(query, QStringLiteral("The store could not be read"));
    while (query.next()) {
        Entry entry;
        entry.storeId = query.value(0).toLongLong();
        // A missing or malformed id leaves the entry's id unset, but the file is still listed and
        // can be read by storeId.
        if (const QUuid id = QUuid::fromString(query.value(1).toString()); !id.isNull())
            entry.id = id;
        entry.index = query.value(2).toInt();
        entries.push_back(entry);
    }
    query.finish();
    return entries;
}

void StoredFileReader::readData(qint64 storeId, QObject *receiver, std::function<void(QByteArray)> done)
{
    // Tracks the receiver without owning it. The check happens just before done is called, so a
    // receiver deleted during the read is skipped, and a null receiver never gets an answer.
    QPointer<QObject> target(receiver);
    if (!m_thread) {
        // The in-memory store has the one connection: read it here, answer later
        // as the file store does.
        QByteArray bytes = readBytes(m_database.statement(dataStatement()), storeId);
        QMetaObject::invokeMethod(
            this, [target, bytes = std::move(bytes), done = std::move(done)] {
                if (target)
                    done(bytes);
            },
            Qt::QueuedConnection);
        return;
    }
    auto *worker = static_cast<Worker *>(m_worker);
    QPointer<StoredFileReader> self(this);
    QMetaObject::invokeMethod(worker, [worker, storeId, self, target, done = std::move(done)]() mutable {
        QSqlQuery *query = worker->statement();
        QByteArray bytes = query ? readBytes(*query, storeId) : QByteArray();
        if (!self)
            return;
        // Posting to the reader brings the answer to its thread. If the reader is destroyed first,
        // Qt discards the pending call and done does not run.
        QMetaObject::invokeMethod(
            self.data(), [target, bytes = std::move(bytes), done = std::move(done)] {
                if (target)
                    done(bytes);
            },
            Qt::QueuedConnection);
    });
}

} // namespace velmora
