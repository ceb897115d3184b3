/*
 * Saves and deletes servers through the view context and announces each step on the notification
 * bus.
 */
#include "Velmora/Persistence/CDMcpServerManager.h"

#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/CDMCPServer.h"
#include "Velmora/Persistence/ManagedObjectContext.h"

namespace velmora {

CDMcpServerManager::CDMcpServerManager(ManagedObjectContext &viewContext)
    : CDMcpServerManager(viewContext, NotificationBus::shared())
{
}

void CDMcpServerManager::save(CDMCPServer &server)
{
    // Saves the whole context, not just this server; the signal follows only if save() did not
    // throw.
    m_viewContext.save();
    Q_EMIT m_bus.mcpServerPostSave(&server);
}

void CDMcpServerManager::deleteServer(CDMCPServer &server)
{
    deleteServers({server.sharedAs<CDMCPServer>()});
}

// Listeners hear of every deletion before the first one happens, and again after a single save has
// covered them all. The caller's shared pointers keep the servers alive for that last round.
void CDMcpServerManager::deleteServers(const std::vector<std::shared_ptr<CDMCPServer>> &servers)
{
    for (const auto &server : servers)
        Q_EMIT m_bus.mcpServerPreDelete(server.get());
    for (const auto &server : servers)
        m_viewContext.deleteObject(*server);
    m_viewContext.save();
    for (const auto &server : servers)
        Q_EMIT m_bus.mcpServerPostDelete(server.get());
}

} // namespace velmora
