/*
 * Converts the encoders' small payload objects to and from JSON, with each key spelled out
 * literally in both directions.
 */
#include "LLMClients/EncoderPayloads.h"

#include "LLMClients/WireJson.h"

namespace velmora {

OpenRouterReasoning OpenRouterReasoning::fromJson(const OrderedJson &value)
{
    const wire::Reader in(value, KeyStyle::AsDeclared);
    // The braces fill the struct by position, so the reads must stay in the order in which the
    // header declares the fields.
    return {in.required<QString>("effort"), in.required<bool>("enabled")};
}

OrderedJson OpenRouterReasoning::toJson() const { return OrderedJson{{"effort", effort}, {"enabled", enabled}}; }

ClaudeThinkingExtra ClaudeThinkingExtra::fromJson(const OrderedJson &value)
{
    const wire::Reader in(value, KeyStyle::AsDeclared);
    // The key is "budget_tokens" although the field is budgetTokens; reader and writer must keep
    // the same spelling.
    return {in.required<QString>("type"), in.required<std::int64_t>("budget_tokens")};
}

OrderedJson ClaudeThinkingExtra::toJson() const { return OrderedJson{{"type", type}, {"budget_tokens", budgetTokens}}; }

NvidiaChatTemplateKwargs NvidiaChatTemplateKwargs::fromJson(const OrderedJson &value)
{
    const wire::Reader in(value, KeyStyle::AsDeclared);
    return {in.required<bool>("thinking")};
}

OrderedJson NvidiaChatTemplateKwargs::toJson() const { return OrderedJson{{"thinking", thinking}}; }

ThinkingTypePayload ThinkingTypePayload::fromJson(const OrderedJson &value)
{
    const wire::Reader in(value, KeyStyle::AsDeclared);
    return {in.required<QString>("type")};
}

OrderedJson ThinkingTypePayload::toJson() const { return OrderedJson{{"type", type}}; }

} // namespace velmora
