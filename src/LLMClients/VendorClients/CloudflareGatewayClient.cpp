/*
 * Sets up a bearer-key client whose base URL is the normalized gateway address plus "/openai/v1",
 * unless a base URL is given.
 */
#include "LLMClients/VendorClients/CloudflareGatewayClient.h"

#include "LLMClients/VendorClients/BaseAddress.h"

namespace velmora {

// The base class is initialized first, so gateway is read before it is moved into m_gateway, which
// keeps the text as typed.
CloudflareGatewayClient::CloudflareGatewayClient(QString apiKey, QString gateway, std::optional<QString> baseURL)
    : BearerKeyClient(std::move(apiKey), {},
                      baseURL ? std::move(*baseURL) : normalizedBaseAddress(gateway) + QStringLiteral("/openai/v1")),
      m_gateway(std::move(gateway))
{
}

} // namespace velmora
