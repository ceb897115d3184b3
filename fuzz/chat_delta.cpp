// The decoders a streamed reply's "data:" lines go through: the error body and
// the chunk. Any input either decodes or fails with DecodingError; whatever
// decodes writes back to an equal record.
#include "Foundation/Json.h"
#include "LLMClients/ChatDelta.h"
#include "OpenAISDK/OpenAIError.h"

#include <cstdint>
#include <cstdlib>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    // Never throws, whatever the body.
    const OpenAIError error(bytes, 400);
    (void)error.description();

    try {
        const ChatDelta chunk = ChatDelta::decode(bytes);
        for (auto style : {KeyStyle::SnakeCase, KeyStyle::AsDeclared}) {
            const OrderedJson written = chunk.toJson(style);
            if (!(ChatDelta::fromJson(json::parseOrdered(json::dump(written)), style) == chunk))
                std::abort();
        }
    } catch (const DecodingError &e) {
        if (e.message().isEmpty())
            std::abort();
    }
    return 0;
}
