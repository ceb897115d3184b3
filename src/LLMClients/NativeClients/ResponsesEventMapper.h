#pragma once

// Turns the events of one streamed Responses answer into the normalized
// stream events. Text parts take the content indices 0, 1, 2 …, reasoning
// summary parts -1, -2, …, function calls and web searches their own numbers
// from 0; citations are numbered from 1. It knows nothing of HTTP, so the
// client, the tests and the fuzzer share it.
//
// An "error" event, and a "response.failed" one, throw OpenAIError: a failed
// reply is never an empty success. finish() throws the cut-off error when the
// answer never closed (completed, failed or incomplete).

#include "LLMClients/StreamingEventType.h"
#include "OpenAISDK/ResponseStreamEvent.h"

#include <QHash>

#include <functional>

namespace velmora {

class ResponsesEventMapper {
public:
    using Sink = std::function<void(StreamingEventType &&)>;
    explicit ResponsesEventMapper(Sink sink) : m_sink(std::move(sink)) {}

    void map(const ResponseStreamEvent &event);
    void finish() const;

private:
    struct StoredCall {
        std::int64_t index = 0;
        ToolCall call;
    };

    Sink m_sink;
    QHash<QString, StoredCall> m_toolCalls;
    QHash<QString, std::int64_t> m_serverTools;
    std::int64_t m_nextToolIndex = 0;
    std::int64_t m_nextServerToolIndex = 0;
    std::int64_t m_citations = 0;
    std::int64_t m_textParts = 0;
    std::int64_t m_nextThinkingIndex = -1;
    bool m_closed = false;
};

} // namespace velmora
