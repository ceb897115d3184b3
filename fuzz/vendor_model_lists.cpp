// The model lists of vendors that answer in a form of their own (Ollama's
// installed models, OpenRouter's catalogue, Azure's deployments, Mistral's
// list, a bare catalogue array): each reads or fails with a DecodingError, and
// those that write back read back to the same list.
#include "FuzzInput.h"
#include "LLMClients/ChatCompletions/FetchModelResponse.h"
#include "LLMClients/VendorClients/AzureOpenAIClient.h"
#include "LLMClients/VendorClients/MistralClient.h"
#include "LLMClients/VendorClients/OllamaClient.h"
#include "LLMClients/VendorClients/OpenRouterClient.h"
#include "LLMClients/WireJson.h"

#include <cstdint>
#include <cstdlib>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::optional<OrderedJson> parsed = fuzz::document(fuzz::text(data, size));
    if (!parsed)
        return 0;
    const OrderedJson &document = *parsed;
    using fuzz::tolerant;
    for (KeyStyle style : {KeyStyle::SnakeCase, KeyStyle::AsDeclared}) {
        tolerant([&] { (void)OllamaClient::ModelResult::fromJson(document, style); });
        tolerant([&] {
            const auto catalogue = OpenRouterClient::ModelResult::fromJson(document, style);
            if (!(OpenRouterClient::ModelResult::fromJson(json::parseOrdered(json::dump(catalogue.toJson(style))), style)
                  == catalogue))
                std::abort();
        });
        tolerant([&] { (void)wire::decode<QList<FetchModelDetail>>(document, style, QString()); });
    }
    tolerant([&] {
        const auto deployments = AzureOpenAIClient::Deployments::fromJson(document);
        if (!(AzureOpenAIClient::Deployments::fromJson(json::parseOrdered(json::dump(deployments.toJson()))) == deployments))
            std::abort();
    });
    tolerant([&] { (void)MistralClient::MistralModelResult::fromJson(document); });
    return 0;
}
