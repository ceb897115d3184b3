// A streamed reply from its bytes, the whole road a chat takes but the
// network: lines at any break, UTF-8 repair, the fast and the full chunk
// readers, the parser and the reducer. However the bytes are cut into pieces,
// the reply is the same, and the only failures are the stream's own: an error
// object, a reply cut off or past its cap, a line too long, JSON nested too deep. The first byte
// chooses the size of the pieces.
#include "Foundation/EventStreamReader.h"
#include "Foundation/JsonDepth.h"
#include "LLMClients/ChatCompletions/ChatCompletionsStreamParser.h"
#include "LLMClients/StreamEventReducer.h"

#include <cstdint>
#include <cstdlib>

using namespace velmora;

namespace {

struct Outcome {
    int events = 0;
    StreamChunk reply;
    QString failure;

    bool operator==(const Outcome &) const = default;
};

Outcome play(QByteArrayView body, qsizetype pieceSize)
{
    Outcome out;
    StreamEventReducer reducer(QStringLiteral("m"));
    try {
        ChatCompletionsStreamParser parser(
            [&](StreamingEventType &&event) {
                ++out.events;
                reducer.reduce(event);
            },
            4096);
        EventStreamLines lines;
        const auto onLine = [&](QByteArrayView line) { return parser.consumeLine(line); };
        for (qsizetype at = 0; at < body.size(); at += pieceSize)
            lines.feed(body.sliced(at, std::min(pieceSize, body.size() - at)), onLine);
        lines.finish(onLine);
        parser.finish();
    } catch (const OpenAIError &e) {
        out.failure = e.message();
    } catch (const EventStreamError &e) {
        out.failure = e.message();
    } catch (const LineTooLongError &e) {
        out.failure = e.message();
    } catch (const JsonNestingError &e) {
        out.failure = e.message();
    }
    out.reply = reducer.makeChunk();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype pieceSize = 1 + data[0] % 16;
    const QByteArrayView body(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);
    if (!(play(body, std::max<qsizetype>(body.size(), 1)) == play(body, pieceSize)))
        std::abort();
    return 0;
}
