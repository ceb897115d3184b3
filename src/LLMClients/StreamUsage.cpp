/*
 * Converts the usage records to and from JSON, with the key style handed to wire::Reader and
 * wire::Writer. StreamUsage reads and writes its totals directly and its two detail groups as
 * nested values. A field's key must be the same in fromJson and toJson, or its value is lost on
 * the way back.
 */
#include "LLMClients/StreamUsage.h"

#include "LLMClients/WireJson.h"

namespace velmora {

using CompletionDetails = StreamUsage::CompletionTokensDetails;
using PromptDetails = StreamUsage::PromptTokensDetails;

CompletionDetails CompletionDetails::fromJson(const OrderedJson &value, KeyStyle style)
{
    const wire::Reader in(value, style);
    // The braces fill the members by position, so the reads must follow the declaration order;
    // with four equal types a swap would still compile.
    return {in.optional<std::int64_t>("acceptedPredictionTokens"), in.optional<std::int64_t>("audioTokens"),
            in.optional<std::int64_t>("reasoningTokens"), in.optional<std::int64_t>("rejectedPredictionTokens")};
}

OrderedJson CompletionDetails::toJson(KeyStyle style) const
{
    wire::Writer out(style);
    out.put("acceptedPredictionTokens", acceptedPredictionTokens);
    out.put("audioTokens", audioTokens);
    out.put("reasoningTokens", reasoningTokens);
    out.put("rejectedPredictionTokens", rejectedPredictionTokens);
    return out.take();
}

PromptDetails PromptDetails::fromJson(const OrderedJson &value, KeyStyle style)
{
    const wire::Reader in(value, style);
    // Filled by position as well: audioTokens first, then cachedTokens.
    return {in.optional<std::int64_t>("audioTokens"), in.optional<std::int64_t>("cachedTokens")};
}

OrderedJson PromptDetails::toJson(KeyStyle style) const
{
    wire::Writer out(style);
    out.put("audioTokens", audioTokens);
    out.put("cachedTokens", cachedTokens);
    return out.take();
}

StreamUsage StreamUsage::fromJson(const OrderedJson &value, KeyStyle style)
{
    const wire::Reader in(value, style);
    StreamUsage usage;
    // A failed read throws out of the function, so no half-filled usage is returned.
    usage.promptTokens = in.required<std::int64_t>("promptTokens");
    usage.completionTokens = in.required<std::int64_t>("completionTokens");
    usage.totalTokens = in.required<std::int64_t>("totalTokens");
    usage.completionTokensDetails = in.optional<CompletionDetails>("completionTokensDetails");
    usage.promptTokensDetails = in.optional<PromptDetails>("promptTokensDetails");
    return usage;
}

OrderedJson StreamUsage::toJson(KeyStyle style) const
{
    wire::Writer out(style);
    out.put("promptTokens", promptTokens);
    out.put("completionTokens", completionTokens);
    // Written as stored, even if it is not the sum: 10, 5 and 18 keep 18.
    out.put("totalTokens", totalTokens);
    out.put("completionTokensDetails", completionTokensDetails);
    out.put("promptTokensDetails", promptTokensDetails);
    return out.take();
}

} // namespace velmora
