// A streamed Gemini body from bytes: each "data:" payload read as an error
// array or a reply chunk, then mapped by the chat client's event mapper. Any
// input yields events or stops with a GeminiClientError; chunks that decode
// write back to equal records; and whatever payload the fast road takes, the
// full decoder reads to the same chunk.
#include "Foundation/EventStreamError.h"
#include "Foundation/Json.h"
#include "Foundation/JsonDepth.h"
#include "Foundation/LineSplitter.h"
#include "LLMClients/NativeClients/GeminiEventMapper.h"

#include <cstdint>
#include <cstdlib>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    GeminiEventMapper mapper([](StreamingEventType &&) {});
    LineSplitter lines(64 * 1024);
    const auto feed = [&mapper](QByteArrayView raw) {
        const QByteArrayView line = raw.trimmed();
        if (!line.startsWith("data:"))
            return;
        const QByteArrayView payload = line.sliced(5);
        if (std::optional<GeminiGenerateContentResponse> plain = GeminiGenerateContentResponse::readPlain(payload)) {
            if (GeminiErrorResponse::inBody(payload))
                std::abort(); // the fast road took an error array
            std::optional<GeminiGenerateContentResponse> full;
            try {
                full = GeminiGenerateContentResponse::fromJson(json::parse(std::string_view(payload.data(), size_t(payload.size()))));
            } catch (const DecodingError &) {
            }
            if (!full || !(*full == *plain))
                std::abort();
        }
        std::optional<GeminiGenerateContentResponse> chunk = GeminiGenerateContentResponse::parseLine(raw);
        if (!chunk)
            return;
        if (!(GeminiGenerateContentResponse::fromJson(json::parse(json::dump(chunk->toJson()))) == *chunk))
            std::abort();
        mapper.map(*chunk);
    };
    try {
        const qsizetype cut = size ? qsizetype(data[0]) % qsizetype(size) : 0;
        lines.feed(bytes.first(cut), feed);
        lines.feed(bytes.sliced(cut), feed);
        lines.finish(feed);
        mapper.finish();
    } catch (const GeminiClientError &e) {
        if (e.message().isEmpty())
            std::abort();
    } catch (const EventStreamError &) {
    } catch (const LineTooLongError &) {
    } catch (const JsonNestingError &) {
    }
    return 0;
}
