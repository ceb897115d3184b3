#pragma once

// Turns the events of one Claude Messages reply into the normalized stream
// events. It holds the reply's state (which kind each block index is, the
// tool calls opened so far, the input token count the reply started with) and
// knows nothing of HTTP, so the client, the tests, the fuzzer and the
// benchmark share it.

#include "ClaudeSDK/ClaudeStreamEvent.h"
#include "LLMClients/ContentPart.h"
#include "LLMClients/ReplyLineDecoder.h"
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

// The lines of a streamed Claude Messages body as the reply's events: each
// "data:" line read as a stream event (ClaudeStreamEvent::parseLine, with its
// fast road for text and thinking deltas) and mapped. A reply ends with
// "message_stop"; a body that ends before it was cut off.
class ClaudeReplyDecoder {
public:
    using Sink = ReplySink::Sink;

    explicit ClaudeReplyDecoder(Sink sink, qsizetype maxReplyCharacters = ReplySizeLimit::defaultLimit);

    bool consumeLine(QByteArrayView line);
    void finish();

private:
    ReplySink m_sink;
    ClaudeEventMapper m_mapper;
    bool m_stopped = false;
};

} // namespace velmora
