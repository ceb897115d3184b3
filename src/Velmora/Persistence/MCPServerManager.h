#pragma once

#include <memory>
#include <vector>

namespace velmora {

class StoredMCPServer;
class ManagedObjectContext;
class NotificationBus;

// Saves and deletes MCP server rows and announces each change on the
// notification bus: mcpServerPostSave after a save, mcpServerPreDelete for
// every row before the deletion and mcpServerPostDelete for every row after the
// save that removed them. A failed save throws StoreError and posts no
// post-name; the context keeps the pending changes. The rows' secrets go
// first: when the secret store refuses, StoreError is thrown before anything
// is announced or marked deleted.
class MCPServerManager {
public:
    explicit MCPServerManager(ManagedObjectContext &viewContext);
    MCPServerManager(ManagedObjectContext &viewContext, NotificationBus &bus)
        : m_viewContext(viewContext), m_bus(bus)
    {
    }

    void save(StoredMCPServer &server);
    void deleteServer(StoredMCPServer &server);
    // Pre-delete for each in list order, deletes each, saves once, post-delete
    // for each in list order. An empty list only saves.
    void deleteServers(const std::vector<std::shared_ptr<StoredMCPServer>> &servers);

private:
    ManagedObjectContext &m_viewContext;
    NotificationBus &m_bus;
};

} // namespace velmora
