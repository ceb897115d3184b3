/*
 * Measures the text one event brings, which ReplySink charges to the reply's size cap before it
 * passes the event on.
 */
#include "LLMClients/ReplyLineDecoder.h"

namespace velmora {

using Event = StreamingEventType;

[[gnu::hot]] qsizetype ReplySink::addedCharacters(const StreamingEventType &event)
{
    switch (event.kind()) {
    case Event::Case::textDelta: return event.as<Event::TextDelta>()->delta.size();
    case Event::Case::thinkingDelta: return event.as<Event::ThinkingDelta>()->delta.size();
    case Event::Case::signatureDelta: return event.as<Event::SignatureDelta>()->signature.size();
    case Event::Case::toolCallDelta: return event.as<Event::ToolCallDelta>()->delta.size();
    // A new kind that carries text needs its own case, or its text goes uncounted.
    default: return 0;
    }
}

} // namespace velmora
