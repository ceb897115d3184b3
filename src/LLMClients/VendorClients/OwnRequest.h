#pragma once

// Requests a vendor client makes of its own, beside the engine's chat and
// model-list roads (key checks, deployment and catalogue listings): the same
// refusals of unsafe headers and of a key in the clear as on every other road.

#include "LLMClients/ChatCompletions/OpenAICompatibleProtocol.h"

#include <chrono>

namespace velmora {

// A GET of url with exactly these headers (HttpClient refuses a header that
// could change the request). Throws HttpError(InvalidRequest) for a key that
// would go over plain http to another machine, unless the client allows it.
HttpRequest ownRequest(const OpenAICompatibleProtocol &client, QUrl url, HttpHeaders headers,
                       std::chrono::milliseconds idleTimeout);

// The most any answer to such a request is read; catalogues are a few megabytes.
inline constexpr qsizetype ownAnswerLimit = 32 * 1024 * 1024;

} // namespace velmora
