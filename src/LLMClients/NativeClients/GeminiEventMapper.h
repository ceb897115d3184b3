#pragma once

// Turns the chunks of one streamed Gemini reply into the normalized stream
// events: text under content index 0, thoughts under -1, tool calls numbered
// from 100 (each with a fresh upper-case UUID as its id and the part's
// thought signature). finish() throws the cut-off error when no chunk named a
// finish reason. It knows nothing of HTTP.

#include "GeminiSDK/GeminiResponse.h"
#include "LLMClients/StreamingEventType.h"

#include <functional>

namespace velmora {

class GeminiEventMapper {
public:
    using Sink = std::function<void(StreamingEventType &&)>;
    explicit GeminiEventMapper(Sink sink) : m_sink(std::move(sink)) {}

    void map(const GeminiGenerateContentResponse &chunk);
    void finish() const;

    // The arguments object as compact JSON text.
    static QString argumentsJSON(const GeminiObject &args);

private:
    Sink m_sink;
    bool m_textStarted = false;
    bool m_thinkingStarted = false;
    std::int64_t m_nextToolIndex = 100;
    bool m_finished = false;
};

} // namespace velmora
