#pragma once

// The body of a Claude Messages request: the model, the turns, an optional
// system text, the fixed output limit, streaming, temperature, extended
// thinking and the tool list, written with the wire's snake_case members.

#include "ClaudeSDK/ClaudeMessage.h"

#include <cstdint>
#include <optional>
#include <variant>

namespace velmora {

struct ClaudeMessagesRequestPayload {
    struct Thinking {
        QString type;
        std::int64_t budget_tokens = 0;
        // "enabled" with n - 1 tokens, or 1024 without n.
        static Thinking enabled(std::optional<std::int64_t> n = std::nullopt);
        friend bool operator==(const Thinking &, const Thinking &) = default;
        static Thinking fromJson(const OrderedJson &value);
        OrderedJson toJson() const;
    };

    struct ClaudeTool {
        // A tool the system runs itself.
        struct FunctionTool {
            QString name;
            std::optional<QString> description;
            JSONValue input_schema;
            friend bool operator==(const FunctionTool &, const FunctionTool &) = default;
            static FunctionTool fromJson(const OrderedJson &value);
            OrderedJson toJson() const;
        };
        // A tool the vendor's server runs (by default its web search).
        struct ServerTool {
            QString type = QStringLiteral("web_search_20250305");
            QString name = QStringLiteral("web_search");
            friend bool operator==(const ServerTool &, const ServerTool &) = default;
            static ServerTool fromJson(const OrderedJson &value);
            OrderedJson toJson() const;
        };
        std::variant<FunctionTool, ServerTool> value;

        friend bool operator==(const ClaudeTool &, const ClaudeTool &) = default;
        // Read by trial: a server tool first, then a function ("Cannot decode ClaudeTool").
        static ClaudeTool fromJson(const OrderedJson &value);
        OrderedJson toJson() const;
    };

    QString model;
    QList<ClaudeMessage> messages;
    std::optional<QString> system;
    std::int64_t max_tokens = 0;
    bool stream = false;
    double temperature = 1.0;
    std::optional<Thinking> thinking;
    std::optional<QList<ClaudeTool>> tools;

    friend bool operator==(const ClaudeMessagesRequestPayload &, const ClaudeMessagesRequestPayload &) = default;
    static ClaudeMessagesRequestPayload fromJson(const OrderedJson &value);
    // A temperature that is not finite throws EncodingError.
    OrderedJson toJson() const;
};

} // namespace velmora
