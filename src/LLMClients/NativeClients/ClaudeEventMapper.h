#pragma once

// Turns the events of one Claude Messages reply into the normalized stream
// events. It holds the reply's state (which kind each block index is, the
// tool calls opened so far, the input token count the reply started with) and
// knows nothing of HTTP, so the client, the tests, the fuzzer and the
// benchmark share it.

#include "ClaudeSDK/ClaudeStreamEvent.h"
#include "LLMClients/ContentPart.h"
#include "LLMClients/StreamingEventType.h"

#include <QHash>
#include <QList>

#include <functional>
#include <optional>

namespace velmora {

class ClaudeEventMapper {
public:
    using Sink = std::function<void(StreamingEventType &&)>;
    explicit ClaudeEventMapper(Sink sink) : m_sink(std::move(sink)) {}

    void map(const ClaudeStreamEvent &event);
    // The client checks the end of the body itself (message_stop).
    void finish() const {}

private:
    void mapMessage(const ClaudeMessageEvent &event);
    void blockStart(const ClaudeContentBlockEvent &event);
    void blockStop(const ClaudeContentBlockEvent &event);
    void blockDelta(const ClaudeContentBlockEvent &event);
    ToolCall *openToolCall(std::int64_t index);

    Sink m_sink;
    QHash<std::int64_t, ContentPart::ContentPartType> m_blockKinds;
    QList<ToolCall> m_toolCalls;
    std::optional<std::int64_t> m_inputTokens;
};

} // namespace velmora
