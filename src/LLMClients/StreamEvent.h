#pragma once

// One element of a client's reply stream: an event together with the reply
// accumulated after it.

#include "LLMClients/StreamChunk.h"
#include "LLMClients/StreamingEventType.h"

namespace velmora {

struct StreamEvent {
    StreamChunk result;
    StreamingEventType event;

    friend bool operator==(const StreamEvent &, const StreamEvent &) = default;
};

} // namespace velmora
