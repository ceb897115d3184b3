#include "Velmora/Persistence/PersistenceController.h"

#include "Foundation/HeapRelease.h"
#include "Velmora/Persistence/Database.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/StoreError.h"
#include "Velmora/Persistence/StoredConversation.h"
#include "Velmora/Persistence/StoredMCPServer.h"
#include "Velmora/Persistence/StoredMessage.h"
#include "Velmora/Persistence/StoredProvider.h"
#include "Velmora/Preferences/SecretStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <map>
#include <mutex>

namespace velmora {

namespace {

// Lets queued connections and QSignalSpy carry the row pointers of the
// notification bus, which knows the row classes only by name.
void registerRowTypes()
{
    // Every way of opening a store comes through here, so the flag keeps the registration to once
    // per process, also with several threads.
    static std::once_flag once;
    std::call_once(once, [] {
        qRegisterMetaType<velmora::StoredConversation *>();
        qRegisterMetaType<velmora::StoredMessage *>();
        qRegisterMetaType<velmora::StoredMCPServer *>();
        qRegisterMetaType<velmora::StoredProvider *>();
    });
}

// The secrets of a store copied into memory: those of the file's rows are
// read from the keyring, what this run writes stays in memory, so the
// keyring holds nothing that no saved row refers to.
class OverlaySecretStore : public SecretStore {
public:
    explicit OverlaySecretStore(SecretStore &below) : m_below(below) {}

    std::optional<QString> read(const QString &account) override
    {
        {
            std::lock_guard lock(m_mutex);
            if (auto it = m_written.find(account); it != m_written.end())
                return it->second;
        }
        return m_below.read(account);
    }
    void write(const QString &account, const QString &value) override
    {
        std::lock_guard lock(m_mutex);
        if (value.isEmpty())
            m_written[account] = std::nullopt;
        else
            m_written[account] = value;
    }
    void remove(const QString &account) override { write(account, QString()); }
    void prefetch(const QStringList &accounts) override { m_below.prefetch(accounts); }
    bool readWasRefused(const QString &account) override
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_written.find(account) != m_written.end())
                return false;
        }
        return m_below.readWasRefused(account);
    }
    std::optional<QString> readAgain(const QString &account) override
    {
        {
            std::lock_guard lock(m_mutex);
            if (auto it = m_written.find(account); it != m_written.end())
                return it->second;
        }
        return m_below.readAgain(account);
    }

private:
    SecretStore &m_below;
    std::mutex m_mutex;
    std::map<QString, std::optional<QString>> m_written;
};

} // namespace

PersistenceController::PersistenceController(bool inMemory)
{
    if (inMemory) {
        // The secrets must exist before open(), which hands the context a reference to them.
        m_ownSecrets = std::make_unique<InMemorySecretStore>();
        open(QString(), *m_ownSecrets);
        return;
    }
    // Checked before anything is opened, so the process stops without having touched the file.
    if (QCoreApplication::arguments().contains(QStringLiteral("UITEST")))
        qFatal("Unit test should only use in memory core data");
    open(defaultStorePath(), SecretStore::shared());
}

PersistenceController::PersistenceController(const QString &path, SecretStore *secrets)
{
    open(path, secrets ? *secrets : SecretStore::shared());
}

PersistenceController::~PersistenceController()
{
    // The context goes first, while the database and the secrets it was given are still there.
    // m_ownSecrets is destroyed after this body, with the other members.
    m_viewContext.reset();
    m_database.reset();
}

// Does the work of open() itself, because the database has to be built with CopyIntoMemory and the
// secrets wrapped in the overlay first.
PersistenceController::PersistenceController(CopyTag, const QString &path, SecretStore &secrets)
{
    registerRowTypes();
    m_ownSecrets = std::make_unique<OverlaySecretStore>(secrets);
    m_database = std::make_shared<Database>(path, Database::CopyIntoMemory{});
    m_viewContext = std::make_unique<ManagedObjectContext>(m_database, *m_ownSecrets);
}

void PersistenceController::open(const QString &path, SecretStore &secrets)
{
    registerRowTypes();
    m_database = std::make_shared<Database>(path);
    m_viewContext = std::make_unique<ManagedObjectContext>(m_database, secrets);
    // A long reply saved fills the engine's page cache with its pages, one
    // allocation each, among the heap's: let go when the heap is trimmed.
    heaprelease::beforeTrim(m_viewContext.get(), [database = std::weak_ptr<Database>(m_database)] {
        if (const std::shared_ptr<Database> d = database.lock())
            d->releaseMemory();
    });
}

std::unique_ptr<PersistenceController> PersistenceController::openOrStandIn(const QString &path, SecretStore *secrets)
{
    try {
        return std::make_unique<PersistenceController>(path, secrets);
    } catch (const StoreNotWritable &notWritable) {
        // An exception thrown inside a handler is not caught by the next handler of the same try,
        // so the copy needs a try of its own. If copying fails as well, the result is an empty
        // store that reports the copy's error, not the first one.
        try {
            // Uses new because the constructor is private and std::make_unique could not call it.
            std::unique_ptr<PersistenceController> copy(
                new PersistenceController(CopyTag{}, path, secrets ? *secrets : SecretStore::shared()));
            copy->m_unwritable = UnreadableStore{path, notWritable.message()};
            return copy;
        } catch (const StoreError &e) {
            auto standIn = std::make_unique<PersistenceController>(true);
            standIn->m_unreadable = UnreadableStore{path, e.message()};
            return standIn;
        }
    } catch (const StoreError &e) {
        // Its secrets stay in memory as well: nothing of this run outlives it.
        auto standIn = std::make_unique<PersistenceController>(true);
        standIn->m_unreadable = UnreadableStore{path, e.message()};
        return standIn;
    }
}

QString PersistenceController::path() const
{
    return m_database->path();
}

QString PersistenceController::defaultStorePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(folder).filePath(QStringLiteral("Velmora.sqlite"));
}

namespace {

// Closed with the application object: after it, Qt's SQL registry may be
// gone, and closing the database then crashed the process at exit.
std::unique_ptr<PersistenceController> &sharedController()
{
    // The holder itself is never freed, so no static destructor closes the database at exit; only
    // the post routine does.
    static auto *const controller = new std::unique_ptr<PersistenceController>();
    return *controller;
}

PersistenceController &keepShared(std::unique_ptr<PersistenceController> opened)
{
    // Callers come here only with an empty holder. The reference returned is valid until the
    // application object is destroyed.
    sharedController() = std::move(opened);
    qAddPostRoutine([] { sharedController().reset(); });
    return *sharedController();
}

} // namespace

PersistenceController &PersistenceController::shared()
{
    // The controller is built before keepShared runs, so an exception leaves the holder empty and
    // the next call can try again.
    if (!sharedController())
        return keepShared(std::make_unique<PersistenceController>(false));
    return *sharedController();
}

PersistenceController &PersistenceController::sharedOrStandIn()
{
    if (sharedController())
        return *sharedController();
    // Repeated here because openOrStandIn uses the constructor that takes a path, which does not
    // look at the arguments.
    if (QCoreApplication::arguments().contains(QStringLiteral("UITEST")))
        qFatal("Unit test should only use in memory core data");
    return keepShared(openOrStandIn(defaultStorePath(), &SecretStore::shared()));
}

PersistenceController &PersistenceController::preview()
{
    // Closed with the application object, as shared() is.
    static auto *const controller = new std::unique_ptr<PersistenceController>();
    if (!*controller) {
        *controller = std::make_unique<PersistenceController>(true);
        qAddPostRoutine([] { controller->reset(); });
    }
    return **controller;
}

ManagedObjectContext &defaultViewContext()
{
    return PersistenceController::shared().viewContext();
}

} // namespace velmora
