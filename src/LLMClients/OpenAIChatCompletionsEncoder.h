#pragma once

// The OpenAI reasoning form: "reasoning_effort" chosen from the efforts the
// model accepts (supportedEfforts).

#include "LLMClients/ChatCompletionsEncoder.h"

namespace velmora {

class OpenAIChatCompletionsEncoder : public ChatCompletionsExtraEncoder {
public:
    using ChatCompletionsExtraEncoder::ChatCompletionsExtraEncoder;
    void encodeExtra(OrderedJson &body) const override;
    // The efforts the model accepts, in order; an element may be "absent"
    // (nothing is sent for it). Tested case-sensitively, first match wins.
    static QList<std::optional<ChatCompletionsRequest::ThinkingEffort>> supportedEfforts(const QString &modelId);
};

} // namespace velmora
