#pragma once

// Owns the store: the database file "Velmora.sqlite" in the application's data
// folder (created 0600 in a 0700 folder), or a private in-memory database, and
// the view context through which every subsystem reads and writes it on the
// main thread. The store is local: nothing of it leaves the machine.

#include <QString>

#include <memory>
#include <optional>

namespace velmora {

class Database;
class InMemorySecretStore;
class ManagedObjectContext;
class SecretStore;

class PersistenceController {
public:
    // A store file that could not be opened: where it is and why.
    struct UnreadableStore {
        QString path;
        QString reason;
    };

    // inMemory false: the application's store at defaultStorePath(), with the
    // shared secret store. inMemory true: an empty database that lives as long
    // as the controller, with secrets kept in memory as well.
    // Throws StoreError when the store cannot be opened.
    explicit PersistenceController(bool inMemory);
    // The store in the file at path (created when missing; an empty path gives
    // an in-memory database), with secrets in secrets (the shared secret store
    // when null). Throws StoreError.
    explicit PersistenceController(const QString &path, SecretStore *secrets = nullptr);
    ~PersistenceController();
    PersistenceController(const PersistenceController &) = delete;
    PersistenceController &operator=(const PersistenceController &) = delete;

    // The store in the file at path; when that cannot be opened, an empty
    // store in memory stands in for it for as long as the controller lives,
    // and the file is left exactly as it is (never made anew over it). When
    // the file or its folder cannot be written, the store in memory starts
    // as a copy of the file (read without writing anything beside it), and
    // its secrets are read from secrets but written in memory only.
    static std::unique_ptr<PersistenceController> openOrStandIn(const QString &path, SecretStore *secrets = nullptr);

    ManagedObjectContext &viewContext() const { return *m_viewContext; }
    // The database file; empty for an in-memory store.
    QString path() const;
    // The file a store in memory stands in for; nothing for any other store.
    const std::optional<UnreadableStore> &unreadableStore() const { return m_unreadable; }
    // The file a copy in memory stands in for because it cannot be written:
    // what is done in this run is not saved.
    const std::optional<UnreadableStore> &unwritableStore() const { return m_unwritable; }

    // The application's controller, opened on first use. A process started
    // with the argument "UITEST" must not touch the user's store and stops
    // with a programming error instead. Throws StoreError when opening fails
    // (the next call tries again).
    static PersistenceController &shared();
    // Opens the application's controller now, if it is not open yet; when
    // its file cannot be opened a store in memory stands in for it (see
    // openOrStandIn), so that the desktop application can show why. Throws
    // nothing but a programming error.
    static PersistenceController &sharedOrStandIn();
    // An in-memory controller for previews and sample data, created on first use.
    static PersistenceController &preview();
    // "Velmora.sqlite" in the application's data folder.
    static QString defaultStorePath();

private:
    struct CopyTag {};
    PersistenceController(CopyTag, const QString &path, SecretStore &secrets);
    void open(const QString &path, SecretStore &secrets);

    std::unique_ptr<SecretStore> m_ownSecrets;
    std::shared_ptr<Database> m_database;
    std::unique_ptr<ManagedObjectContext> m_viewContext;
    std::optional<UnreadableStore> m_unreadable;
    std::optional<UnreadableStore> m_unwritable;
};

// The view context of the shared controller.
ManagedObjectContext &defaultViewContext();

} // namespace velmora
