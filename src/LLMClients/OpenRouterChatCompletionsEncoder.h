#pragma once

// The router's form: "reasoning": {"effort", "enabled"}.

#include "LLMClients/ChatCompletionsEncoder.h"

namespace velmora {

class OpenRouterChatCompletionsEncoder : public ChatCompletionsExtraEncoder {
public:
    using ChatCompletionsExtraEncoder::ChatCompletionsExtraEncoder;
    void encodeExtra(OrderedJson &body) const override;
};

} // namespace velmora
