/*
 * Reads the JSON of a Responses answer into records and writes most of those records back.
 * Response::fromJson starts the descent: its output list is read item by item through
 * OutputItem::fromJson, which looks at "type" and passes the same object on to the matching
 * record. Nothing is shared between calls, and a failure at a lower level is not caught here, so
 * it reaches whoever asked for the whole answer.
 */
#include "OpenAISDK/ResponsesResponse.h"

#include "Foundation/Json.h"
#include "OpenAISDK/RecordJson.h"

namespace velmora {

using sdk::optional;
using sdk::put;
using sdk::required;

Annotation Annotation::fromJson(const Json &v)
{
    // The values are matched to the fields by position. Neighbours such as url and title share a
    // type, so swapping them would still compile and silently mix them up.
    return {required<QString>(v, "type"), optional<QString>(v, "url"), optional<QString>(v, "title"),
            optional<std::int64_t>(v, "start_index"), optional<std::int64_t>(v, "end_index")};
}

Json Annotation::toJson() const
{
    Json out = Json::object();
    out["type"] = type;
    put(out, "url", url);
    put(out, "title", title);
    put(out, "start_index", startIndex);
    put(out, "end_index", endIndex);
    return out;
}

ResponseContentPart ResponseContentPart::fromJson(const Json &v)
{
    return {required<QString>(v, "type"), optional<QString>(v, "text"), optional<QList<Annotation>>(v, "annotations")};
}

Json ResponseContentPart::toJson() const
{
    Json out = Json::object();
    out["type"] = type;
    put(out, "text", text);
    // An absent list writes no key, while a list that is present but empty still writes one, so
    // the two stay distinct.
    if (annotations)
        out["annotations"] = sdk::listJson<Json>(*annotations);
    return out;
}

ReasoningSummary ReasoningSummary::fromJson(const Json &v)
{
    return {required<QString>(v, "type"), required<QString>(v, "text")};
}

Json ReasoningSummary::toJson() const
{
    return Json{{"type", type}, {"text", text}};
}

MessageOutputItem MessageOutputItem::fromJson(const Json &v)
{
    // The value of "type" is stored but not compared with "message"; choosing the right record is
    // left to OutputItem::fromJson.
    return {required<QString>(v, "id"), required<QString>(v, "type"), required<QString>(v, "role"),
            optional<QString>(v, "status"), optional<QList<ResponseContentPart>>(v, "content")};
}

Json MessageOutputItem::toJson() const
{
    // type is written as held, so an item built by hand must have it set to the text its kind is
    // read by.
    Json out = Json{{"id", id}, {"type", type}, {"role", role}};
    put(out, "status", status);
    if (content)
        out["content"] = sdk::listJson<Json>(*content);
    return out;
}

FunctionCallOutputItem FunctionCallOutputItem::fromJson(const Json &v)
{
    // Both "id" and "call_id" are required and kept apart; name and arguments may be absent, and
    // arguments is not parsed here.
    return {required<QString>(v, "id"),       required<QString>(v, "type"),      required<QString>(v, "call_id"),
            optional<QString>(v, "name"),     optional<QString>(v, "arguments"), optional<QString>(v, "status")};
}

Json FunctionCallOutputItem::toJson() const
{
    Json out = Json{{"id", id}, {"type", type}, {"call_id", callId}};
    put(out, "name", name);
    put(out, "arguments", arguments);
    put(out, "status", status);
    return out;
}

WebSearchCallOutputItem WebSearchCallOutputItem::fromJson(const Json &v)
{
    return {required<QString>(v, "id"), required<QString>(v, "type"), optional<QString>(v, "status")};
}

Json WebSearchCallOutputItem::toJson() const
{
    Json out = Json{{"id", id}, {"type", type}};
    put(out, "status", status);
    return out;
}

ReasoningOutputItem ReasoningOutputItem::fromJson(const Json &v)
{
    return {required<QString>(v, "id"), required<QString>(v, "type"), optional<QList<ReasoningSummary>>(v, "summary")};
}

Json ReasoningOutputItem::toJson() const
{
    Json out = Json{{"id", id}, {"type", type}};
    if (summary)
        out["summary"] = sdk::listJson<Json>(*summary);
    return out;
}

OutputItem OutputItem::fromJson(const Json &v)
{
    // Read first because it decides the record. An item without a "type" fails even though unknown
    // kinds are accepted.
    const QString type = required<QString>(v, "type");
    // Each return fills the variant alternative whose index kind() casts to a Case: a reasoning
    // item sits at index 3, which is Case::reasoning. A new kind needs its place in both lists as
    // well as a test here.
    if (type == u"message")
        return {MessageOutputItem::fromJson(v)};
    if (type == u"function_call")
        return {FunctionCallOutputItem::fromJson(v)};
    if (type == u"web_search_call")
        return {WebSearchCallOutputItem::fromJson(v)};
    if (type == u"reasoning")
        return {ReasoningOutputItem::fromJson(v)};
    // Only the type and the id survive for an unknown kind; its other keys are dropped.
    return {Unknown{type, optional<QString>(v, "id")}};
}

ResponseUsage ResponseUsage::fromJson(const Json &v)
{
    // The total is taken as sent and not computed: 10 input and 5 output tokens without
    // "total_tokens" leave totalTokens absent, not 15.
    return {required<std::int64_t>(v, "input_tokens"), required<std::int64_t>(v, "output_tokens"),
            optional<std::int64_t>(v, "total_tokens")};
}

Json ResponseUsage::toJson() const
{
    Json out = Json{{"input_tokens", inputTokens}, {"output_tokens", outputTokens}};
    put(out, "total_tokens", totalTokens);
    return out;
}

ResponseError ResponseError::fromJson(const Json &v)
{
    return {optional<QString>(v, "code"), required<QString>(v, "message")};
}

Json ResponseError::toJson() const
{
    Json out = Json::object();
    put(out, "code", code);
    out["message"] = message;
    return out;
}

Response Response::fromJson(const Json &v)
{
    // "status" and "error" are read independently, so neither is checked against the other; a
    // caller has to look at both.
    return {required<QString>(v, "id"),
            required<QString>(v, "object"),
            required<QString>(v, "status"),
            required<QList<OutputItem>>(v, "output"),
            optional<ResponseUsage>(v, "usage"),
            optional<ResponseError>(v, "error"),
            optional<QString>(v, "model")};
}

} // namespace velmora
