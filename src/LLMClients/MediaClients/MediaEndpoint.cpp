/*
 * Resolves the URL and headers of a media request and has the pair checked before a caller
 * receives it.
 */
#include "LLMClients/MediaClients/MediaEndpoint.h"

#include "Foundation/KeyInTheClear.h"

namespace velmora {

MediaEndpoint mediaEndpoint(const OpenAICompatibleProtocol &client, OpenAIEndpoint endpoint, const QString &model)
{
    MediaEndpoint out;
    out.url = client.url(endpoint, model);
    out.headers = client.headers();
    refuseKeyInTheClear(out.url, out.headers, client.allowsKeyInTheClear());
    return out;
}

} // namespace velmora
