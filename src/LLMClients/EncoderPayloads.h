#pragma once

// The small objects the vendor encoders put into a body. Each reads back from
// JSON with every key required.

#include "Foundation/JsonFwd.h"

#include <QString>

#include <cstdint>

namespace velmora {

// "reasoning": {"effort": ..., "enabled": ...}
struct OpenRouterReasoning {
    QString effort;
    bool enabled = false;
    friend bool operator==(const OpenRouterReasoning &, const OpenRouterReasoning &) = default;
    static OpenRouterReasoning fromJson(const OrderedJson &value);
    OrderedJson toJson() const;
};

// "thinking": {"type": "enabled", "budget_tokens": ...}
struct ClaudeThinkingExtra {
    QString type;
    std::int64_t budgetTokens = 0;
    friend bool operator==(const ClaudeThinkingExtra &, const ClaudeThinkingExtra &) = default;
    static ClaudeThinkingExtra fromJson(const OrderedJson &value);
    OrderedJson toJson() const;
};

// "chat_template_kwargs": {"thinking": ...}
struct NvidiaChatTemplateKwargs {
    bool thinking = false;
    friend bool operator==(const NvidiaChatTemplateKwargs &, const NvidiaChatTemplateKwargs &) = default;
    static NvidiaChatTemplateKwargs fromJson(const OrderedJson &value);
    OrderedJson toJson() const;
};

// "thinking": {"type": "disabled"}
struct ThinkingTypePayload {
    QString type;
    friend bool operator==(const ThinkingTypePayload &, const ThinkingTypePayload &) = default;
    static ThinkingTypePayload fromJson(const OrderedJson &value);
    OrderedJson toJson() const;
};

} // namespace velmora
