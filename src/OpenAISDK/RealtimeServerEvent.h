#pragma once

// One message of a realtime server: an event id, a type and the fields of
// that type, all in one flat JSON object. Types this SDK does not model read
// as unknown with their type kept.

#include "OpenAISDK/RealtimeTypes.h"

#include <variant>

namespace velmora {

struct ServerEventError {
    struct Error {
        QString type;
        QString message;
        friend bool operator==(const Error &, const Error &) = default;
        static Error fromJson(const OrderedJson &value);
    };
    Error error;
    friend bool operator==(const ServerEventError &, const ServerEventError &) = default;
    static ServerEventError fromJson(const OrderedJson &value);
};

namespace detail {
template<int Tag>
struct SessionPayload {
    RealtimeSession session;
    friend bool operator==(const SessionPayload &, const SessionPayload &) = default;
    static SessionPayload fromJson(const OrderedJson &value);
};
template<int Tag>
struct ResponsePayload {
    RealtimeResponse response;
    friend bool operator==(const ResponsePayload &, const ResponsePayload &) = default;
    static ResponsePayload fromJson(const OrderedJson &value);
};
} // namespace detail

using SessionCreatedPayload = detail::SessionPayload<0>;
using SessionUpdatedPayload = detail::SessionPayload<1>;
using ResponseCreatedPayload = detail::ResponsePayload<0>;
using ResponseDonePayload = detail::ResponsePayload<1>;

struct ConversationCreatedPayload {
    RealtimeConversation conversation;
    friend bool operator==(const ConversationCreatedPayload &, const ConversationCreatedPayload &) = default;
    static ConversationCreatedPayload fromJson(const OrderedJson &value);
};

struct ConversationItemCreatedPayload {
    std::optional<QString> previous_item_id;
    RealtimeConversation::Item item;
    friend bool operator==(const ConversationItemCreatedPayload &, const ConversationItemCreatedPayload &) = default;
    static ConversationItemCreatedPayload fromJson(const OrderedJson &value);
    OrderedJson toJson() const;
};

struct ConversationItemDeletedPayload {
    QString item_id;
    friend bool operator==(const ConversationItemDeletedPayload &, const ConversationItemDeletedPayload &) = default;
    static ConversationItemDeletedPayload fromJson(const OrderedJson &value);
};

// Reads from any JSON value and looks at nothing.
struct UnknownPayload {
    friend bool operator==(const UnknownPayload &, const UnknownPayload &) = default;
    static UnknownPayload fromJson(const OrderedJson &) { return {}; }
};

struct ServerEventPayload {
    enum class Case {
        error, sessionCreated, sessionUpdated, conversationCreated, conversationItemCreated, conversationItemDeleted,
        responseCreated, responseDone, unknown
    };
    std::variant<ServerEventError, SessionCreatedPayload, SessionUpdatedPayload, ConversationCreatedPayload,
                 ConversationItemCreatedPayload, ConversationItemDeletedPayload, ResponseCreatedPayload,
                 ResponseDonePayload, std::monostate>
        value = std::monostate{};

    Case kind() const { return Case(value.index()); }
    template<typename T>
    const T *as() const
    {
        return std::get_if<T>(&value);
    }
    // "error", "session.created", … ; "unknown" for the unknown case.
    QString typeString() const;
    friend bool operator==(const ServerEventPayload &, const ServerEventPayload &) = default;
};

struct ServerEvent {
    QString eventId;
    QString type; // as received, also when it names no known event
    ServerEventPayload payload;

    // An event built from its parts: the type is that of the payload's case.
    static ServerEvent make(QString eventId, ServerEventPayload payload);
    // Reads "event_id", "type" and the payload of that type from the same
    // object; any failure fails the whole event with a DecodingError.
    static ServerEvent fromJson(const OrderedJson &value);
    friend bool operator==(const ServerEvent &, const ServerEvent &) = default;
};

} // namespace velmora
