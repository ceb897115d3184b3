#pragma once

// Turns the chunks of one streamed Gemini reply into the normalized stream
// events: text under content index 0, thoughts under -1, tool calls numbered
// from 100 (each with a fresh upper-case UUID as its id and the part's
// thought signature). finish() throws the cut-off error when no chunk named a
// finish reason. It knows nothing of HTTP.

#include "GeminiSDK/GeminiResponse.h"
#include "LLMClients/ReplyLineDecoder.h"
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

// The lines of a streamed Gemini body as the reply's events: each "data:"
// line read as a reply chunk (GeminiGenerateContentResponse::parseLine, with
// its fast road for text) and mapped. A reply ends with a finish reason; a
// body that ends before it was cut off.
class GeminiReplyDecoder {
public:
    using Sink = ReplySink::Sink;

    explicit GeminiReplyDecoder(Sink sink, qsizetype maxReplyCharacters = ReplySizeLimit::defaultLimit);

    bool consumeLine(QByteArrayView line);
    void finish() { m_mapper.finish(); }

private:
    ReplySink m_sink;
    GeminiEventMapper m_mapper;
};

} // namespace velmora
