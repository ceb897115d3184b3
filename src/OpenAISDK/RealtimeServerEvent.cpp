/*
 * Decodes one realtime server message into an event whose payload variant matches its type string.
 * The type is looked up in a table, and the index found selects both the enum case and the variant
 * alternative, whose own reader then takes its fields from the same JSON object. Building an event
 * from parts goes the other way, from the variant's index to the string.
 */
#include "OpenAISDK/RealtimeServerEvent.h"

#include "Foundation/Json.h"
#include "OpenAISDK/RecordJson.h"

#include <array>

namespace velmora {

using sdk::optional;
using sdk::required;

namespace {

// The order must match both ServerEventPayload::Case and the variant's alternatives, since one
// index serves all three: "response.done" is 7 everywhere. "unknown" must stay last, as the lookup
// falls back to the final entry.
constexpr std::array<const char16_t *, 9> typeStrings = {
    u"error",          u"session.created",          u"session.updated",
    u"conversation.created", u"conversation.item.created", u"conversation.item.deleted",
    u"response.created", u"response.done",          u"unknown"};

// The reader runs before emplace, so if it throws, the payload keeps what it held.
template<size_t I>
void readCase(ServerEventPayload &payload, const OrderedJson &v)
{
    using T = std::variant_alternative_t<I, decltype(payload.value)>;
    payload.value.template emplace<I>(T::fromJson(v));
}

} // namespace

ServerEventError::Error ServerEventError::Error::fromJson(const OrderedJson &v)
{
    return {required<QString>(v, "type"), required<QString>(v, "message")};
}

ServerEventError ServerEventError::fromJson(const OrderedJson &v)
{
    return {required<Error>(v, "error")};
}

namespace detail {
template<int Tag>
SessionPayload<Tag> SessionPayload<Tag>::fromJson(const OrderedJson &v)
{
    return {required<RealtimeSession>(v, "session")};
}
template<int Tag>
ResponsePayload<Tag> ResponsePayload<Tag>::fromJson(const OrderedJson &v)
{
    return {required<RealtimeResponse>(v, "response")};
}
// The tag is not used in the bodies; it makes created and updated (or done) payloads distinct
// types, so the variant can be queried by type. Both tags are instantiated here because the
// definitions are local to this source file.
template struct SessionPayload<0>;
template struct SessionPayload<1>;
template struct ResponsePayload<0>;
template struct ResponsePayload<1>;
} // namespace detail

ConversationCreatedPayload ConversationCreatedPayload::fromJson(const OrderedJson &v)
{
    return {required<RealtimeConversation>(v, "conversation")};
}

ConversationItemCreatedPayload ConversationItemCreatedPayload::fromJson(const OrderedJson &v)
{
    return {optional<QString>(v, "previous_item_id"), required<RealtimeConversation::Item>(v, "item")};
}

OrderedJson ConversationItemCreatedPayload::toJson() const
{
    OrderedJson out = OrderedJson::object();
    sdk::put(out, "previous_item_id", previous_item_id);
    out["item"] = item.toJson();
    return out;
}

ConversationItemDeletedPayload ConversationItemDeletedPayload::fromJson(const OrderedJson &v)
{
    return {required<QString>(v, "item_id")};
}

QString ServerEventPayload::typeString() const
{
    return QString::fromUtf16(typeStrings[value.index()]);
}

ServerEvent ServerEvent::make(QString eventId, ServerEventPayload payload)
{
    // Taken while the payload is still intact, before it is moved into the event.
    QString type = payload.typeString();
    return {std::move(eventId), std::move(type), std::move(payload)};
}

ServerEvent ServerEvent::fromJson(const OrderedJson &v)
{
    ServerEvent event;
    event.eventId = required<QString>(v, "event_id");
    event.type = required<QString>(v, "type");
    size_t index = 0;
    // The bound stops the index at 8, the last entry, so the search cannot run past the table.
    // "response.created" stops at 6, and an unlisted type ends at 8.
    while (index + 1 < typeStrings.size() && event.type != QStringView(typeStrings[index]))
        ++index;
    switch (ServerEventPayload::Case(index)) {
    case ServerEventPayload::Case::error: readCase<0>(event.payload, v); break;
    case ServerEventPayload::Case::sessionCreated: readCase<1>(event.payload, v); break;
    case ServerEventPayload::Case::sessionUpdated: readCase<2>(event.payload, v); break;
    case ServerEventPayload::Case::conversationCreated: readCase<3>(event.payload, v); break;
    case ServerEventPayload::Case::conversationItemCreated: readCase<4>(event.payload, v); break;
    case ServerEventPayload::Case::conversationItemDeleted: readCase<5>(event.payload, v); break;
    case ServerEventPayload::Case::responseCreated: readCase<6>(event.payload, v); break;
    case ServerEventPayload::Case::responseDone: readCase<7>(event.payload, v); break;
    // The payload keeps its default std::monostate, while event.type still holds the received
    // text.
    case ServerEventPayload::Case::unknown: break;
    }
    return event;
}

} // namespace velmora
