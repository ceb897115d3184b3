// A whole, non-streamed chat-completions reply from its bytes: the check for
// an error body that came with status 200, then the reply record under both
// key styles. Any body is an error, a reply or a DecodingError; a reply that
// decodes writes back to the same reply.
#include "FuzzInput.h"
#include "LLMClients/ChatCompletions/ChatCompletionsStreamParser.h"
#include "LLMClients/OpenAICompleteResponse.h"
#include "OpenAISDK/OpenAIError.h"

#include <cstdint>
#include <cstdlib>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView body(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const std::optional<OpenAIError> error = errorInReplyBody(body)) {
        if (error->message().isEmpty())
            std::abort();
    }
    const std::optional<OrderedJson> document = fuzz::document(fuzz::text(data, size));
    if (!document)
        return 0;
    for (KeyStyle style : {KeyStyle::SnakeCase, KeyStyle::AsDeclared}) {
        fuzz::tolerant([&] {
            const OpenAICompleteResponse reply = OpenAICompleteResponse::fromJson(*document, style);
            if (!(OpenAICompleteResponse::fromJson(json::parseOrdered(json::dump(reply.toJson(style))), style) == reply))
                std::abort();
        });
    }
    return 0;
}
