#pragma once

// A request encoder writes the whole JSON body of one chat-completions POST:
// the request's common body, then the vendor's own keys into the same object.
// Each client class picks its encoder; the engine writes every body through
// exactly one.

#include "Foundation/JsonFwd.h"
#include "LLMClients/ChatCompletionsRequest.h"

namespace velmora {

class ChatCompletionsEncoder {
public:
    explicit ChatCompletionsEncoder(ChatCompletionsRequest request) : m_request(std::move(request)) {}
    virtual ~ChatCompletionsEncoder() = default;

    const ChatCompletionsRequest &request() const { return m_request; }

    // The whole body. Throws EncodingError (a temperature that is not finite);
    // when the common body fails, no vendor key is written.
    virtual OrderedJson encode() const;

protected:
    ChatCompletionsRequest m_request;
};

class ChatCompletionsExtraEncoder : public ChatCompletionsEncoder {
public:
    using ChatCompletionsEncoder::ChatCompletionsEncoder;

    OrderedJson encode() const override;
    // Adds the vendor's keys to the top-level object of the body.
    virtual void encodeExtra(OrderedJson &body) const = 0;
};

} // namespace velmora
