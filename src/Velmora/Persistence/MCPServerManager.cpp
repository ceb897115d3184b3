/*
 * Deletes server rows in one fixed order, secrets first and the post-delete posts last, and saves
 * by writing all pending changes of the view context, not just those of the server passed in.
 */
#include "Velmora/Persistence/MCPServerManager.h"

#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/StoredMCPServer.h"

namespace velmora {

MCPServerManager::MCPServerManager(ManagedObjectContext &viewContext)
    : MCPServerManager(viewContext, NotificationBus::shared())
{
}

void MCPServerManager::save(StoredMCPServer &server)
{
    m_viewContext.save();
    Q_EMIT m_bus.mcpServerPostSave(&server);
}

void MCPServerManager::deleteServer(StoredMCPServer &server)
{
    deleteServers({server.sharedAs<StoredMCPServer>()});
}

void MCPServerManager::deleteServers(const std::vector<std::shared_ptr<StoredMCPServer>> &servers)
{
    const auto removed = m_viewContext.removeSecretsBeforeDeleting({servers.begin(), servers.end()});
    for (const auto &server : servers)
        Q_EMIT m_bus.mcpServerPreDelete(server.get());
    for (const auto &server : servers)
        m_viewContext.deleteObject(*server);
    try {
        m_viewContext.save();
    } catch (...) {
        // The secrets left before the save, so when it throws, the rows still in the database need
        // them again; the exception then goes on to the caller.
        m_viewContext.putBackSecrets(removed);
        throw;
    }
    for (const auto &server : servers)
        Q_EMIT m_bus.mcpServerPostDelete(server.get());
}

} // namespace velmora
