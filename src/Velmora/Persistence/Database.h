#pragma once

// One SQLite connection of the store (private to the persistence folder).
// A file database is opened in WAL mode with synchronous=NORMAL: a commit is in
// the operating system's hands when save() returns, so it survives the process
// being killed at any moment; only a power loss can take back the last commits,
// and never leaves the file inconsistent. Foreign keys are enforced. The schema
// is brought up to date by the numbered migrations when the file is opened.

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <memory>

namespace velmora {

class Database {
public:
    // Opens (creating if needed) the database at path, or a private in-memory
    // database when path is empty. Throws StoreError.
    explicit Database(const QString &path);
    // A private in-memory database that starts as a copy of the store at
    // path, read without writing anything beside it (an empty one when there
    // is no file). Throws StoreError when the file is there and is no store or
    // cannot be read.
    struct CopyIntoMemory {};
    Database(const QString &path, CopyIntoMemory);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    bool isInMemory() const { return m_path.isEmpty(); }
    const QString &path() const { return m_path; }
    QSqlDatabase connection() const;

    // A prepared statement for sql, kept for reuse. The caller binds, executes
    // and finishes it before asking for the same statement again.
    QSqlQuery &statement(const QString &sql);
    // Finishes a statement of statement() and lets go of the values bound to
    // it (the engine would hold its copy of a long reply's text until the
    // statement runs again).
    static void finish(QSqlQuery &query);
    // Executes sql without parameters. Throws StoreError with context in the message.
    void exec(const QString &sql, const QString &context);
    // Executes a prepared statement. Throws StoreError with context in the message.
    static void exec(QSqlQuery &query, const QString &context);

    // Lets go of the engine's cache of pages not in use (they are read again
    // when wanted). Its thread.
    void releaseMemory();

    // "The store" and its file, as failures name it.
    QString storeName() const;

    // The schema version the migrations of this build reach.
    static int schemaVersion();

    // One write transaction (BEGIN IMMEDIATE); rolled back when destroyed
    // without commit().
    class Transaction {
    public:
        explicit Transaction(Database &db);
        ~Transaction();
        void commit();

    private:
        Database &m_db;
        bool m_open = true;
    };

private:
    void openConnection(const QString &name);
    void configure();
    void migrate();
    void closeAfterFailure();

    QString m_path;
    QString m_connectionName;
    QHash<QString, std::shared_ptr<QSqlQuery>> m_statements;
};

} // namespace velmora
