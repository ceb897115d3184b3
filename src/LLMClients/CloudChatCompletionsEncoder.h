#pragma once

// The vendor cloud's form: the effort's raw value under "thinking_effort" (the
// switches "$fast" and "$thinking" included) and "server_tools".

#include "LLMClients/ChatCompletionsEncoder.h"

namespace velmora {

class CloudChatCompletionsEncoder : public ChatCompletionsExtraEncoder {
public:
    using ChatCompletionsExtraEncoder::ChatCompletionsExtraEncoder;
    void encodeExtra(OrderedJson &body) const override;
};

} // namespace velmora
