// The model lists a server answers with (GET /models): either form decodes or
// fails with DecodingError, never otherwise.
#include "Foundation/Json.h"
#include "LLMClients/ChatCompletions/FetchModelResponse.h"
#include "LLMClients/ModelsResponse.h"

#include <cstdint>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    OrderedJson document;
    try {
        document = json::parseOrdered(std::string_view(reinterpret_cast<const char *>(data), size));
    } catch (const DecodingError &) {
        return 0;
    }
    try {
        (void)FetchModelResponse::fromJson(document);
    } catch (const DecodingError &) {
    }
    for (KeyStyle style : {KeyStyle::AsDeclared, KeyStyle::SnakeCase}) {
        try {
            (void)ModelsResponse::fromJson(document, style);
        } catch (const DecodingError &) {
        }
    }
    return 0;
}
