#pragma once

// An MCP server reached over MCP's streamable HTTP transport.

#include "MCPClients/MCPSessionClient.h"

#include <QMap>
#include <QUrl>

namespace velmora {

class MCPHttpClient : public MCPSessionClient {
public:
    // headers: added to every request (a present but empty map adds nothing).
    MCPHttpClient(QUrl endpoint, std::optional<QMap<QString, QString>> headers,
                  MCPClientOptions options = MCPClientOptions::defaults());

protected:
    QCoro::Task<std::shared_ptr<MCPTransport>> makeTransport(std::stop_token stop) override;

private:
    QUrl m_endpoint;
    std::optional<QMap<QString, QString>> m_headers;
};

} // namespace velmora
