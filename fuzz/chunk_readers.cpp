// The two readers of a streamed chunk agree: whatever "data:" payload the fast
// one-pass reader takes, the full decoder reads too, to the same text,
// reasoning and finish reason, and with nothing the fast reader would have
// had to leave to it.
#include "LLMClients/ChatCompletions/ChatCompletionsStreamParser.h"
#include "LLMClients/ChatCompletions/PlainChunkReader.h"

#include <cstdint>
#include <cstdlib>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView payload(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<PlainChunk> plain = readPlainChunk(payload);
    if (!plain)
        return 0;
    std::optional<ChatDelta> full;
    try {
        full = decodeChunkPayload(payload);
    } catch (const OpenAIError &) {
        std::abort(); // the fast reader took an error object
    }
    if (!full || !(PlainChunk::of(*full) == *plain) || full->usage)
        std::abort();
    if (full->choices && !full->choices->isEmpty() && full->choices->first().delta) {
        const ChatDelta::Delta &delta = *full->choices->first().delta;
        if (delta.toolCalls || delta.quote || delta.annotations)
            std::abort();
    }
    return 0;
}
