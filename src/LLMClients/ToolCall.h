#pragma once

// A tool call of a model reply, whole or as one streamed fragment.

#include "Foundation/JsonFwd.h"
#include "LLMClients/KeyStyle.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velmora {

struct ToolCall {
    struct Function {
        std::optional<QString> name;
        // The arguments as JSON text; in a streamed fragment, the fragment's piece of it.
        std::optional<QString> arguments;

        friend bool operator==(const Function &, const Function &) = default;

        static Function fromJson(const OrderedJson &value, KeyStyle style = KeyStyle::SnakeCase);
        OrderedJson toJson(KeyStyle style = KeyStyle::SnakeCase) const;
    };

    std::optional<QString> type;
    // The vendor's numbering of the calls of one reply; also the call's content index in a stream.
    std::optional<std::int64_t> index;
    std::optional<QString> id;
    Function function;
    // Opaque; kept so the call can be sent back to the model with it.
    std::optional<QString> thoughtSignature;

    friend bool operator==(const ToolCall &, const ToolCall &) = default;

    // Throws DecodingError (missing "function", a value of the wrong type).
    static ToolCall fromJson(const OrderedJson &value, KeyStyle style = KeyStyle::SnakeCase);
    OrderedJson toJson(KeyStyle style = KeyStyle::SnakeCase) const;
};

} // namespace velmora
