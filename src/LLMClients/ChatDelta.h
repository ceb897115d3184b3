#pragma once

// One chunk of a streamed chat-completions reply, as read from a "data:" line.

#include "Foundation/JsonFwd.h"
#include "LLMClients/KeyStyle.h"
#include "LLMClients/MessageAnnotation.h"
#include "LLMClients/MessageQuote.h"
#include "LLMClients/StreamUsage.h"
#include "LLMClients/ToolCall.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace velmora {

struct ChatDelta {
    // What one chunk adds to the reply. Every field is optional.
    struct Delta {
        std::optional<QString> role;
        std::optional<QString> reasoningContent;
        std::optional<QString> reasoning;
        std::optional<QString> content;
        std::optional<QList<ToolCall>> toolCalls;
        std::optional<QList<MessageQuote>> quote;
        std::optional<QList<MessageAnnotation>> annotations;

        friend bool operator==(const Delta &, const Delta &) = default;
        static Delta fromJson(const OrderedJson &value, KeyStyle style = KeyStyle::SnakeCase);
        OrderedJson toJson(KeyStyle style = KeyStyle::SnakeCase) const;
    };

    // A choice's own "index" is not read.
    struct DeltaChoice {
        std::optional<Delta> delta;
        std::optional<QString> finishReason;

        friend bool operator==(const DeltaChoice &, const DeltaChoice &) = default;
        static DeltaChoice fromJson(const OrderedJson &value, KeyStyle style = KeyStyle::SnakeCase);
        OrderedJson toJson(KeyStyle style = KeyStyle::SnakeCase) const;
    };

    std::optional<QString> id;
    std::optional<QString> object;
    std::int64_t created = 0;
    QString model;
    std::optional<QList<DeltaChoice>> choices;
    // Read leniently: a usage that cannot be read is absent, the rest of the chunk stays.
    std::optional<StreamUsage> usage;

    friend bool operator==(const ChatDelta &, const ChatDelta &) = default;

    // Throws DecodingError: "created" and "model" are required, and any other
    // present value of the wrong type fails the whole chunk.
    static ChatDelta fromJson(const OrderedJson &value, KeyStyle style = KeyStyle::SnakeCase);
    // Parses one data line's JSON text and reads it with snake-case keys.
    static ChatDelta decode(QByteArrayView json);
    // "usage" is always written, as null when absent.
    OrderedJson toJson(KeyStyle style = KeyStyle::SnakeCase) const;
};

} // namespace velmora
