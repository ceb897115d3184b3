#pragma once

// The one logger of the client module, labelled "LLMClients" and starting at
// level warning. Every client reads and replaces this same logger; reads and
// replacements are serialized.

#include "Foundation/JsonFwd.h"
#include "Foundation/Logger.h"

#include <functional>
#include <memory>

namespace velmora {

std::shared_ptr<Logger> llmClientsLogger();
void setLLMClientsLogger(std::shared_ptr<Logger> logger);
// Lends the logger for change; no replacement can happen meanwhile.
void modifyLLMClientsLogger(const std::function<void(Logger &)> &change);

// At level trace or debug only: logs "Request payload:" and the body as
// pretty-printed JSON with sorted keys. The body holds the conversation, never
// the request's headers, so no credential reaches the log.
void logDebugPayload(const OrderedJson &body);
// The same for a body made by encode(), which runs only when debug logging is
// on; an encoding failure logs nothing and is not passed on.
void logDebugPayload(const std::function<OrderedJson()> &encode);

} // namespace velmora
