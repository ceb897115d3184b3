/*
 * Supplies the shared session client with an event stream transport, built anew and unopened for
 * each connect attempt from the stored URL and headers.
 */
#include "MCPClients/MCPSseClient.h"

#include "MCPClients/SSETransport.h"

namespace velmora {

MCPSseClient::MCPSseClient(QUrl sseURL, std::optional<QMap<QString, QString>> headers, MCPClientOptions options)
    : MCPSessionClient(options), m_sseURL(std::move(sseURL)), m_headers(std::move(headers))
{
}

QCoro::Task<std::shared_ptr<MCPTransport>> MCPSseClient::makeTransport(std::stop_token)
{
    co_return std::make_shared<SSETransport>(m_sseURL, m_headers);
}

} // namespace velmora
