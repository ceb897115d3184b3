/*
 * Decodes and encodes a model list and its entries, each level going through a wire reader or
 * writer in the caller's key style.
 */
#include "LLMClients/ModelsResponse.h"

#include "LLMClients/WireJson.h"

namespace velmora {

ModelsResponse::ModelData ModelsResponse::ModelData::fromJson(const OrderedJson &value, KeyStyle style)
{
    const wire::Reader in(value, style);
    // The braces fill the fields in declaration order, and both are strings, so a swapped pair
    // would still compile.
    return {in.required<QString>("id"), in.required<QString>("object")};
}

OrderedJson ModelsResponse::ModelData::toJson(KeyStyle style) const
{
    wire::Writer out(style);
    out.put("id", id);
    out.put("object", object);
    return out.take();
}

ModelsResponse ModelsResponse::fromJson(const OrderedJson &value, KeyStyle style)
{
    const wire::Reader in(value, style);
    return {in.required<QString>("object"), in.required<QList<ModelData>>("data")};
}

OrderedJson ModelsResponse::toJson(KeyStyle style) const
{
    wire::Writer out(style);
    out.put("object", object);
    out.put("data", data);
    return out.take();
}

} // namespace velmora
