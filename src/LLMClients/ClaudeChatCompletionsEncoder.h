#pragma once

// The Claude thinking form: "thinking": {"type": "enabled", "budget_tokens": N}
// for graded efforts; nothing to turn thinking off.

#include "LLMClients/ChatCompletionsEncoder.h"

namespace velmora {

class ClaudeChatCompletionsEncoder : public ChatCompletionsExtraEncoder {
public:
    using ChatCompletionsExtraEncoder::ChatCompletionsExtraEncoder;
    void encodeExtra(OrderedJson &body) const override;
};

} // namespace velmora
