/*
 * Supplies the shared session client with a streamable HTTP transport, built anew and unopened for
 * each connect attempt from the stored endpoint and headers.
 */
#include "MCPClients/MCPHttpClient.h"

#include "MCPClients/StreamableHttpTransport.h"

namespace velmora {

MCPHttpClient::MCPHttpClient(QUrl endpoint, std::optional<QMap<QString, QString>> headers, MCPClientOptions options)
    : MCPSessionClient(options), m_endpoint(std::move(endpoint)), m_headers(std::move(headers))
{
}

QCoro::Task<std::shared_ptr<MCPTransport>> MCPHttpClient::makeTransport(std::stop_token)
{
    co_return std::make_shared<StreamableHttpTransport>(m_endpoint, m_headers);
}

} // namespace velmora
