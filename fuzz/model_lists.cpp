// The model lists a server answers with (GET /models): either form decodes or
// fails with DecodingError, never otherwise.
#include "FuzzInput.h"
#include "LLMClients/ChatCompletions/FetchModelResponse.h"
#include "LLMClients/ModelsResponse.h"

#include <cstdint>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::optional<OrderedJson> document = fuzz::document(fuzz::text(data, size));
    if (!document)
        return 0;
    fuzz::tolerant([&] { (void)FetchModelResponse::fromJson(*document); });
    for (KeyStyle style : {KeyStyle::AsDeclared, KeyStyle::SnakeCase})
        fuzz::tolerant([&] { (void)ModelsResponse::fromJson(*document, style); });
    return 0;
}
