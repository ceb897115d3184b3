/*
 * Plain value types with three totals that are always present and two optional groups of finer
 * counts, compared member by member and converted to and from JSON. StreamEventReducer keeps the
 * latest record whole and puts a copy into each snapshot.
 */
#pragma once

// The token counts of one reply, as the vendor reports them.

#include "Foundation/JsonFwd.h"
#include "LLMClients/KeyStyle.h"

#include <cstdint>
#include <optional>

namespace velmora {

struct StreamUsage {
    // An absent count is not the same as 0, and operator== tells them apart. New members must also
    // be placed to match the positional list in fromJson.
    struct CompletionTokensDetails {
        std::optional<std::int64_t> acceptedPredictionTokens;
        std::optional<std::int64_t> audioTokens;
        std::optional<std::int64_t> reasoningTokens;
        std::optional<std::int64_t> rejectedPredictionTokens;

        friend bool operator==(const CompletionTokensDetails &, const CompletionTokensDetails &) = default;
        static CompletionTokensDetails fromJson(const OrderedJson &value, KeyStyle style = KeyStyle::SnakeCase);
        OrderedJson toJson(KeyStyle style = KeyStyle::SnakeCase) const;
    };
    struct PromptTokensDetails {
        std::optional<std::int64_t> audioTokens;
        std::optional<std::int64_t> cachedTokens;

        friend bool operator==(const PromptTokensDetails &, const PromptTokensDetails &) = default;
        static PromptTokensDetails fromJson(const OrderedJson &value, KeyStyle style = KeyStyle::SnakeCase);
        OrderedJson toJson(KeyStyle style = KeyStyle::SnakeCase) const;
    };

    // Zero until set, so a usage that was never reported is expressed by an empty optional around
    // the struct, as in StreamChunk.
    std::int64_t promptTokens = 0;
    std::int64_t completionTokens = 0;
    // As reported; never computed from the other two.
    std::int64_t totalTokens = 0;
    std::optional<CompletionTokensDetails> completionTokensDetails;
    std::optional<PromptTokensDetails> promptTokensDetails;

    friend bool operator==(const StreamUsage &, const StreamUsage &) = default;

    // Throws DecodingError; the three totals are required.
    static StreamUsage fromJson(const OrderedJson &value, KeyStyle style = KeyStyle::SnakeCase);
    OrderedJson toJson(KeyStyle style = KeyStyle::SnakeCase) const;
};

} // namespace velmora
