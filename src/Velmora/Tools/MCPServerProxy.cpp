/*
 * Picks the client that fits the server's transport settings and runs a single listing or tool
 * call on it. Both operations are coroutines that own their client, so it outlasts the awaited
 * work and goes away with the coroutine's frame.
 */
#include "Velmora/Tools/MCPServerProxy.h"

#include "MCPClients/MCPHttpClient.h"
#include "MCPClients/MCPSseClient.h"
#include "MCPClients/MCPStdioClient.h"

namespace velmora {

// The record held in the variant decides the client; the server's type field is not consulted.
std::unique_ptr<MCPClientProtocol> MCPServerProxy::makeClient(const MCPServerConfiguration &server)
{
    return std::visit(
        [](const auto &record) -> std::unique_ptr<MCPClientProtocol> {
            using R = std::decay_t<decltype(record)>;
            // The choice is made at compile time because the records differ: a stdio record has no
            // url, so a plain if would not compile.
            if constexpr (std::is_same_v<R, StdioConfiguration>)
                return std::make_unique<MCPStdioClient>(record.command, record.arguments, record.env);
            else if constexpr (std::is_same_v<R, SSEConfiguration>)
                return std::make_unique<MCPSseClient>(record.url, record.headers);
            else
                return std::make_unique<MCPHttpClient>(record.url, record.headers);
        },
        server.configuration);
}

QCoro::Task<QList<ToolDefinition>> MCPServerProxy::listTools()
{
    std::unique_ptr<MCPClientProtocol> client = makeClient(m_server);
    QCoro::Task<QList<ToolDefinition>> listing = client->listTools();
    co_return co_await listing;
}

QCoro::Task<QString> MCPServerProxy::callTool(QString name, std::optional<QString> arguments)
{
    std::unique_ptr<MCPClientProtocol> client = makeClient(m_server);
    QCoro::Task<QString> calling = client->callTool(std::move(name), std::move(arguments));
    co_return co_await calling;
}

} // namespace velmora
