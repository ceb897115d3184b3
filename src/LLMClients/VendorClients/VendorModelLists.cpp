// The model lists of the vendors that answer in a form of their own, read
// apart from the requests that fetch them, so that the fuzz target reads them
// without any of the network code.
#include "LLMClients/VendorClients/AzureOpenAIClient.h"
#include "LLMClients/VendorClients/MistralClient.h"
#include "LLMClients/VendorClients/OllamaClient.h"
#include "LLMClients/VendorClients/OpenRouterClient.h"
#include "LLMClients/WireJson.h"

namespace velmora {

// The braces fill the members by position, so this order must follow their declaration. Under
// SnakeCase the Reader has already turned "parent_model" into "parentModel". Only families may be
// missing or null.
OllamaClient::Details OllamaClient::Details::fromJson(const OrderedJson &value, KeyStyle style)
{
    const wire::Reader in(value, style);
    return {in.required<QString>("parentModel"),   in.required<QString>("format"),
            in.required<QString>("family"),        in.optional<QStringList>("families"),
            in.required<QString>("parameterSize"), in.required<QString>("quantizationLevel")};
}

// size is read as 64 bits because model files pass the 32-bit range.
OllamaClient::ModelDetail OllamaClient::ModelDetail::fromJson(const OrderedJson &value, KeyStyle style)
{
    const wire::Reader in(value, style);
    return {in.required<QString>("name"),         in.required<QString>("model"),   in.required<QString>("modifiedAt"),
            in.required<std::int64_t>("size"),    in.required<QString>("digest"), in.required<Details>("details")};
}

// One bad entry fails the whole list, and nested reads extend the error path: a first model
// without a family reports "models[0].details.family".
OllamaClient::ModelResult OllamaClient::ModelResult::fromJson(const OrderedJson &value, KeyStyle style)
{
    return {wire::Reader(value, style).required<QList<ModelDetail>>("models")};
}

// A missing or null id becomes nullopt and keeps the rest of the list readable; an id of another
// type still throws.
OpenRouterClient::ModelResult::Model OpenRouterClient::ModelResult::Model::fromJson(const OrderedJson &value, KeyStyle style)
{
    return {wire::Reader(value, style).optional<QString>("id")};
}

// An absent id leaves the key out instead of writing null, so reading the result back gives an
// equal Model.
OrderedJson OpenRouterClient::ModelResult::Model::toJson(KeyStyle style) const
{
    wire::Writer out(style);
    out.put("id", id);
    return out.take();
}

// Without "data" the result is nullopt, which stays distinct from an empty list.
OpenRouterClient::ModelResult OpenRouterClient::ModelResult::fromJson(const OrderedJson &value, KeyStyle style)
{
    return {wire::Reader(value, style).optional<QList<Model>>("data")};
}

OrderedJson OpenRouterClient::ModelResult::toJson(KeyStyle style) const
{
    wire::Writer out(style);
    out.put("data", data);
    return out.take();
}

// Takes no key style: the names must match the document exactly, and all three are required.
AzureOpenAIClient::Deployments::Data AzureOpenAIClient::Deployments::Data::fromJson(const OrderedJson &value)
{
    const wire::Reader in(value, KeyStyle::AsDeclared);
    return {in.required<QString>("id"), in.required<QString>("model"), in.required<QString>("object")};
}

AzureOpenAIClient::Deployments AzureOpenAIClient::Deployments::fromJson(const OrderedJson &value)
{
    const wire::Reader in(value, KeyStyle::AsDeclared);
    return {in.required<QList<Data>>("data"), in.required<QString>("object")};
}

OrderedJson AzureOpenAIClient::Deployments::toJson() const
{
    // Starts as an array so that no deployments give [] and not null.
    OrderedJson list = OrderedJson::array();
    for (const Data &item : data)
        list.push_back(OrderedJson{{"id", item.id}, {"model", item.model}, {"object", item.object}});
    // A braced list of pairs that each start with a string becomes an object.
    return OrderedJson{{"data", std::move(list)}, {"object", object}};
}

MistralClient::MistralModel MistralClient::MistralModel::fromJson(const OrderedJson &value)
{
    const wire::Reader in(value, KeyStyle::AsDeclared);
    return {in.required<QString>("id"), in.required<QString>("object")};
}

// Only "data" is read, and it may be missing; an entry in it without id or object throws.
MistralClient::MistralModelResult MistralClient::MistralModelResult::fromJson(const OrderedJson &value)
{
    return {wire::Reader(value, KeyStyle::AsDeclared).optional<QList<MistralModel>>("data")};
}

} // namespace velmora
