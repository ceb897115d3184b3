/*
 * Decodes the model list strictly: one entry without an "id" fails the whole list instead of being
 * left out of it.
 */
#include "LLMClients/ChatCompletions/FetchModelResponse.h"

#include "LLMClients/WireJson.h"

namespace velmora {

FetchModelDetail FetchModelDetail::fromJson(const OrderedJson &value)
{
    return {wire::Reader(value, KeyStyle::SnakeCase).required<QString>("id")};
}

FetchModelResponse FetchModelResponse::fromJson(const OrderedJson &value)
{
    return {wire::Reader(value, KeyStyle::SnakeCase).required<QList<FetchModelDetail>>("data")};
}

} // namespace velmora
