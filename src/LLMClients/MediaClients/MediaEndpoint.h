#pragma once

// Where a vendor client's media request goes and what it carries: the
// client's URL of the endpoint for the model and its headers, with its key
// refused over plain http to another machine as on every other road.

#include "LLMClients/ChatCompletions/OpenAICompatibleProtocol.h"

namespace velmora {

struct MediaEndpoint {
    QUrl url;
    HttpHeaders headers;
};

// Throws the URL's error (OpenAIError urlError or unimplemented) before asking
// for the headers, and HttpError(InvalidRequest) for a key in the clear.
MediaEndpoint mediaEndpoint(const OpenAICompatibleProtocol &client, OpenAIEndpoint endpoint, const QString &model);

} // namespace velmora
