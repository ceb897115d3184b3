#pragma once

// One MCP operation on one configured server: a new client for the server's
// transport, the operation, and the client released (its connection closed,
// its child ended) right after.

#include "Velmora/Tools/MCPServerConfiguration.h"

#include "ToolDefinition/ToolDefinition.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace velmora {

class MCPClientProtocol;

class MCPServerProxy {
public:
    explicit MCPServerProxy(MCPServerConfiguration server) : m_server(std::move(server)) {}

    QCoro::Task<QList<ToolDefinition>> listTools();
    QCoro::Task<QString> callTool(QString name, std::optional<QString> arguments);

    // A new, unconnected client for the server's transport.
    static std::unique_ptr<MCPClientProtocol> makeClient(const MCPServerConfiguration &server);

private:
    MCPServerConfiguration m_server;
};

} // namespace velmora
