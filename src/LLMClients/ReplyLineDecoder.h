#pragma once

// What every decoder of a streamed reply's lines shares, whatever protocol
// its events speak (chat-completions chunks, Claude Messages events, Gemini
// replies): the sink its events go to, and the size cap of one reply. A
// decoder has
//
//     explicit Decoder(ReplySink::Sink sink, qsizetype maxReplyCharacters = ReplySizeLimit::defaultLimit);
//     // One line of the body, without its break (well-formed UTF-8); returns
//     // whether it carried data, which is progress for the idle timeout.
//     bool consumeLine(QByteArrayView line);
//     // The body ended without a failure: yields what is still held, and
//     // throws when the reply did not reach its own end (EventStreamError::cutOff()).
//     void finish();
//
// and knows nothing of HTTP, so the network loop (ReplyStream.h), the tests,
// the fuzzers and the benchmarks share it.

#include "Foundation/EventStreamError.h"
#include "LLMClients/StreamingEventType.h"

#include <functional>

namespace velmora {

class ReplySink {
public:
    using Sink = std::function<void(StreamingEventType &&)>;

    explicit ReplySink(Sink sink, qsizetype maxReplyCharacters = ReplySizeLimit::defaultLimit)
        : m_sink(std::move(sink)), m_size(maxReplyCharacters)
    {
    }

    // Passes one event on. The text it adds (text, reasoning, signatures, tool
    // arguments) counts against the reply's cap; past the cap it throws
    // EventStreamError(TooLarge) instead.
    [[gnu::hot]] void operator()(StreamingEventType &&event)
    {
        m_size.add(addedCharacters(event));
        m_sink(std::move(event));
    }

private:
    static qsizetype addedCharacters(const StreamingEventType &event);

    Sink m_sink;
    ReplySizeLimit m_size;
};

} // namespace velmora
