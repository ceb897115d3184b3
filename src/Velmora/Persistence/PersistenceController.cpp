#include "Velmora/Persistence/PersistenceController.h"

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

#include <mutex>

namespace velmora {

namespace {

// Lets queued connections and QSignalSpy carry the row pointers of the
// notification bus, which knows the row classes only by name.
void registerRowTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qRegisterMetaType<velmora::StoredConversation *>();
        qRegisterMetaType<velmora::StoredMessage *>();
        qRegisterMetaType<velmora::StoredMCPServer *>();
        qRegisterMetaType<velmora::StoredProvider *>();
    });
}

} // namespace

PersistenceController::PersistenceController(bool inMemory)
{
    if (inMemory) {
        m_ownSecrets = std::make_unique<InMemorySecretStore>();
        open(QString(), *m_ownSecrets);
        return;
    }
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
    m_viewContext.reset();
    m_database.reset();
}

void PersistenceController::open(const QString &path, SecretStore &secrets)
{
    registerRowTypes();
    m_database = std::make_shared<Database>(path);
    m_viewContext = std::make_unique<ManagedObjectContext>(m_database, secrets);
}

std::unique_ptr<PersistenceController> PersistenceController::openOrStandIn(const QString &path, SecretStore *secrets)
{
    try {
        return std::make_unique<PersistenceController>(path, secrets);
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
    static auto *const controller = new std::unique_ptr<PersistenceController>();
    return *controller;
}

PersistenceController &keepShared(std::unique_ptr<PersistenceController> opened)
{
    sharedController() = std::move(opened);
    qAddPostRoutine([] { sharedController().reset(); });
    return *sharedController();
}

} // namespace

PersistenceController &PersistenceController::shared()
{
    if (!sharedController())
        return keepShared(std::make_unique<PersistenceController>(false));
    return *sharedController();
}

PersistenceController &PersistenceController::sharedOrStandIn()
{
    if (sharedController())
        return *sharedController();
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
