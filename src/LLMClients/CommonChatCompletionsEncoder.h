#pragma once

// The encoder of most OpenAI-compatible vendors: the Claude thinking form for
// Claude models, the OpenAI reasoning form for OpenAI reasoning models, and
// otherwise only the vendor's way of turning thinking off when the effort asks
// for none. It never switches thinking on for other models.

#include "LLMClients/ChatCompletionsEncoder.h"
#include "LLMClients/DisableThinkingStrategy.h"

namespace velmora {

class CommonChatCompletionsEncoder : public ChatCompletionsExtraEncoder {
public:
    CommonChatCompletionsEncoder(ChatCompletionsRequest request, DisableThinkingStrategy disableThinkingStrategy)
        : ChatCompletionsExtraEncoder(std::move(request)), m_strategy(disableThinkingStrategy)
    {
    }
    DisableThinkingStrategy disableThinkingStrategy() const { return m_strategy; }
    void encodeExtra(OrderedJson &body) const override;

private:
    DisableThinkingStrategy m_strategy;
};

} // namespace velmora
