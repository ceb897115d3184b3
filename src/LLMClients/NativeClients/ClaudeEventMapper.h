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
    void claim(std::int64_t index);
    bool carriesToolCall(std::int64_t contentIndex) const;
    std::int64_t spareIndex() const;

    Sink m_sink;
    QHash<std::int64_t, ContentPart::ContentPartType> m_blockKinds;
    // Every tool call of the reply, and which one each block index now names.
    // A block start that repeats an index takes it over; a tool call that
    // repeats one goes out under a content index of its own, since everything
    // downstream tells tool calls apart by their index.
    QList<ToolCall> m_toolCalls;
    QHash<std::int64_t, qsizetype> m_toolCallAt;
    std::int64_t m_highestIndex = -1;
    std::optional<std::int64_t> m_inputTokens;
};

// The lines of a streamed Claude Messages body as the reply's events: each
// "data:" line read as a stream event (ClaudeStreamLines, with the fast road
// of ClaudeStreamEvent::parseLine for text and thinking deltas) and mapped;
// an error event ends the reply with the server's message. A reply ends with
// "message_stop"; a body that ends before it was cut off.
class ClaudeReplyDecoder {
public:
    using Sink = ReplySink::Sink;

    explicit ClaudeReplyDecoder(Sink sink, qsizetype maxReplyCharacters = ReplySizeLimit::defaultLimit);

    bool consumeLine(QByteArrayView line);
    void finish();

private:
    ReplySink m_sink;
    ClaudeStreamLines m_lines;
    ClaudeEventMapper m_mapper;
    bool m_stopped = false;
};

} // namespace velmora
