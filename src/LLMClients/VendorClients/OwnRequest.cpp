/*
 * Assembles a client's own HttpRequest once its headers have passed the check for an exposed key.
 */
#include "LLMClients/VendorClients/OwnRequest.h"

#include "Foundation/KeyInTheClear.h"

namespace velmora {

HttpRequest ownRequest(const OpenAICompatibleProtocol &client, QUrl url, HttpHeaders headers,
                       std::chrono::milliseconds idleTimeout)
{
    // Runs before the moves below, which take url and headers away.
    refuseKeyInTheClear(url, headers, client.allowsKeyInTheClear());
    HttpRequest request;
    request.url = std::move(url);
    request.headers = std::move(headers);
    // The client's own timeout, when set, wins over the caller's.
    request.idleTimeout = client.idleTimeout().value_or(idleTimeout);
    return request;
}

} // namespace velmora
