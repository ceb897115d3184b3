#pragma once

// A whole, non-streamed chat-completions reply. Every field is optional so that
// any vendor's reply reads; the usage, when present, is read strictly.

#include "Foundation/JsonFwd.h"
#include "LLMClients/KeyStyle.h"
#include "LLMClients/MessageAnnotation.h"
#include "LLMClients/MessageQuote.h"
#include "LLMClients/StreamUsage.h"
#include "LLMClients/ToolCall.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace velmora {

struct OpenAICompleteResponse {
    struct Message {
        std::optional<QString> role;
        std::optional<QString> content;
        std::optional<QList<MessageAnnotation>> annotations;
        // Read leniently: calls that cannot be read are absent, the text stays.
        std::optional<QList<ToolCall>> toolCalls;

        friend bool operator==(const Message &, const Message &) = default;
        static Message fromJson(const OrderedJson &value, KeyStyle style = KeyStyle::SnakeCase);
        OrderedJson toJson(KeyStyle style = KeyStyle::SnakeCase) const;
    };

    struct Choice {
        std::optional<Message> message;
        std::optional<QString> finishReason;
        std::optional<std::int64_t> index;
        std::optional<QList<MessageQuote>> quote;

        friend bool operator==(const Choice &, const Choice &) = default;
        static Choice fromJson(const OrderedJson &value, KeyStyle style = KeyStyle::SnakeCase);
        OrderedJson toJson(KeyStyle style = KeyStyle::SnakeCase) const;
    };

    std::optional<QString> id;
    std::optional<QString> object;
    std::optional<std::int64_t> created;
    std::optional<QString> model;
    // Only the first choice is used.
    std::optional<QList<Choice>> choices;
    std::optional<StreamUsage> usage;

    friend bool operator==(const OpenAICompleteResponse &, const OpenAICompleteResponse &) = default;
    // Throws DecodingError for any present value of the wrong type.
    static OpenAICompleteResponse fromJson(const OrderedJson &value, KeyStyle style = KeyStyle::SnakeCase);
    OrderedJson toJson(KeyStyle style = KeyStyle::SnakeCase) const;
};

} // namespace velmora
