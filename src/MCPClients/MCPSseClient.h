#pragma once

// An MCP server reached over HTTP with server-sent events. Every connect
// attempt uses a new event stream; the stream is closed with the client.

#include "MCPClients/MCPSessionClient.h"

#include <QMap>
#include <QUrl>

namespace velmora {

class MCPSseClient : public MCPSessionClient {
public:
    // headers: set on the stream's GET and on every POST.
    MCPSseClient(QUrl sseURL, std::optional<QMap<QString, QString>> headers,
                 MCPClientOptions options = MCPClientOptions::defaults());

protected:
    QCoro::Task<std::shared_ptr<MCPTransport>> makeTransport(std::stop_token stop) override;

private:
    QUrl m_sseURL;
    std::optional<QMap<QString, QString>> m_headers;
};

} // namespace velmora
