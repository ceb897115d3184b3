// A whole, non-streamed chat-completions reply from its bytes: the check for
// an error body that came with status 200, then the reply record under both
// key styles. Any body is an error, a reply or a DecodingError; a reply that
// decodes writes back to the same reply.
#include "Foundation/Json.h"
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
    OrderedJson document;
    try {
        document = json::parseOrdered(std::string_view(body.data(), size_t(body.size())));
    } catch (const DecodingError &) {
        return 0;
    }
    for (KeyStyle style : {KeyStyle::SnakeCase, KeyStyle::AsDeclared}) {
        try {
            const OpenAICompleteResponse reply = OpenAICompleteResponse::fromJson(document, style);
            if (!(OpenAICompleteResponse::fromJson(json::parseOrdered(json::dump(reply.toJson(style))), style) == reply))
                std::abort();
        } catch (const DecodingError &) {
        }
    }
    return 0;
}
