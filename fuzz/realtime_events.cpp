// One message of a realtime server from its bytes, read as the realtime
// client reads it: an event or a DecodingError, never anything else. An event
// of a known type keeps that type; an item that was created writes back to
// the same item.
#include "Foundation/Json.h"
#include "OpenAISDK/RealtimeServerEvent.h"

#include <cstdint>
#include <cstdlib>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const ServerEvent event = ServerEvent::fromJson(json::parseOrdered(text.toUtf8()));
        if (event.payload.kind() != ServerEventPayload::Case::unknown && event.type != event.payload.typeString())
            std::abort();
        if (const auto *created = event.payload.as<ConversationItemCreatedPayload>()) {
            if (!(ConversationItemCreatedPayload::fromJson(json::parseOrdered(json::dump(created->toJson()))) == *created))
                std::abort();
        }
    } catch (const DecodingError &) {
    }
    return 0;
}
