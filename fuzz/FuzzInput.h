#pragma once

// What the fuzz targets do with their input before the decoder under test:
// the bytes as text, and the text as JSON when it is JSON (a decoder of
// documents never sees anything else). A DecodingError is an answer, not a
// finding, for every decoder that reads outside input.
#include "Foundation/Json.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora::fuzz {

inline std::string_view text(const std::uint8_t *data, std::size_t size)
{
    return {reinterpret_cast<const char *>(data), size};
}

// The text as a document (OrderedJson or Json), or nothing when it is no JSON.
template<typename Document = OrderedJson>
std::optional<Document> document(std::string_view text)
{
    try {
        if constexpr (std::is_same_v<Document, OrderedJson>)
            return json::parseOrdered(text);
        else
            return json::parse(text);
    } catch (const DecodingError &) {
        return std::nullopt;
    }
}

// Runs read; its DecodingError is the decoder's answer to bad input.
template<typename Read>
void tolerant(Read &&read)
{
    try {
        read();
    } catch (const DecodingError &) {
    }
}

} // namespace velmora::fuzz
