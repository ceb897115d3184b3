#pragma once

// Reads an optional value leniently: any decoding error of the value (wrong
// type, missing member, corrupted data, null) leaves it absent instead of
// failing the record that holds it. Other errors pass through. Include only
// from sources: it needs the full JSON header.

#include "Foundation/Json.h"
#include "LLMClients/KeyStyle.h"

#include <optional>

namespace velmora {

template<typename T>
struct NilOnDecodingError {
    std::optional<T> wrappedValue;

    static NilOnDecodingError fromJson(const OrderedJson &value, KeyStyle style)
    {
        try {
            if constexpr (requires { T::fromJson(value, style); })
                return {T::fromJson(value, style)};
            else
                return {json::decode<T>(value)};
        } catch (const DecodingError &) {
            return {};
        }
    }

    // The value, or null when absent.
    OrderedJson toJson(KeyStyle style) const
    {
        if (!wrappedValue)
            return nullptr;
        if constexpr (requires { wrappedValue->toJson(style); })
            return wrappedValue->toJson(style);
        else
            return OrderedJson(*wrappedValue);
    }
};

} // namespace velmora
