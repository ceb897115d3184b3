#pragma once

// NVIDIA's form: "reasoning_effort" low, medium or high, or
// "chat_template_kwargs": {"thinking": false} to turn thinking off.

#include "LLMClients/ChatCompletionsEncoder.h"

namespace velmora {

class NvidiaChatCompletionsEncoder : public ChatCompletionsExtraEncoder {
public:
    using ChatCompletionsExtraEncoder::ChatCompletionsExtraEncoder;
    void encodeExtra(OrderedJson &body) const override;
};

} // namespace velmora
