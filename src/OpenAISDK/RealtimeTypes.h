#pragma once

// The values a realtime server reports in its events: the session
// configuration with its function tools, the conversation, its items and
// their content parts, and a model response with its token counts. Every
// record reads from and writes to JSON under the wire's own keys (the field
// names, snake_case included). Reading: a required key that is missing, null
// or of the wrong type fails; an optional one that is missing or null is
// absent; enumerations take only their exact raw strings. Writing: absent
// optionals leave no key, lists are always arrays.

#include "Foundation/JsonFwd.h"
#include "OpenAISDK/JSONValue.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

namespace velmora {

struct OpenAITool {
    enum class ToolType { function };
    ToolType type = ToolType::function;
    QString name;
    std::optional<QString> description;
    // The parameters object member by member, in its order.
    QList<std::pair<QString, JSONValue>> parameters;

    friend bool operator==(const OpenAITool &, const OpenAITool &) = default;
    static OpenAITool fromJson(const OrderedJson &value);
    OrderedJson toJson() const;
};

struct RealtimeSession {
    QStringList modalities;
    std::optional<QString> instructions;
    std::optional<QString> voice;
    std::optional<QString> input_audio_format;
    std::optional<QString> output_audio_format;
    QList<OpenAITool> tools;
    double temperature = 0;

    friend bool operator==(const RealtimeSession &, const RealtimeSession &) = default;
    static RealtimeSession fromJson(const OrderedJson &value);
    OrderedJson toJson() const;
};

struct RealtimeConversation {
    struct Item {
        enum class ItemType { message, function_call, function_call_output };
        enum class Role { user, assistant, system };
        struct Content {
            enum class ContentType { input_text, input_audio, text };
            ContentType type = ContentType::text;
            std::optional<QString> text;
            std::optional<QString> audio; // as received; not decoded
            std::optional<QString> transcript;

            friend bool operator==(const Content &, const Content &) = default;
            static Content fromJson(const OrderedJson &value);
            OrderedJson toJson() const;
        };

        std::optional<QString> id;
        ItemType type = ItemType::message;
        Role role = Role::user;
        std::optional<QString> status;
        QList<Content> content;
        std::optional<QString> call_id;
        std::optional<QString> name;
        std::optional<QString> arguments; // as received; not parsed
        std::optional<QString> output;

        friend bool operator==(const Item &, const Item &) = default;
        static Item fromJson(const OrderedJson &value);
        OrderedJson toJson() const;
    };

    QString id;
    QString object;

    friend bool operator==(const RealtimeConversation &, const RealtimeConversation &) = default;
    static RealtimeConversation fromJson(const OrderedJson &value);
    OrderedJson toJson() const;
};

struct RealtimeResponse {
    struct Usage {
        std::int64_t total_tokens = 0;
        std::int64_t input_tokens = 0;
        std::int64_t output_tokens = 0;
        friend bool operator==(const Usage &, const Usage &) = default;
        static Usage fromJson(const OrderedJson &value);
        OrderedJson toJson() const;
    };

    QString id;
    QString object;
    QString status;
    QList<RealtimeConversation::Item> output;
    Usage usage;

    friend bool operator==(const RealtimeResponse &, const RealtimeResponse &) = default;
    static RealtimeResponse fromJson(const OrderedJson &value);
    OrderedJson toJson() const;
};

// The raw strings of the enumerations.
QString toString(OpenAITool::ToolType value);
QString toString(RealtimeConversation::Item::ItemType value);
QString toString(RealtimeConversation::Item::Role value);
QString toString(RealtimeConversation::Item::Content::ContentType value);

} // namespace velmora
