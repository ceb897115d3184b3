/*
 * Maps a tool call between its JSON object and the struct, through a reader and a writer that
 * carry the same key style for every key of the call. The nested function is read and written as a
 * value of its own. Nothing here joins streamed fragments or parses the arguments text.
 */
#include "LLMClients/ToolCall.h"

#include "LLMClients/WireJson.h"

namespace velmora {

ToolCall::Function ToolCall::Function::fromJson(const OrderedJson &value, KeyStyle style)
{
    const wire::Reader in(value, style);
    return {in.optional<QString>("name"), in.optional<QString>("arguments")};
}

OrderedJson ToolCall::Function::toJson(KeyStyle style) const
{
    wire::Writer out(style);
    out.put("name", name);
    out.put("arguments", arguments);
    return out.take();
}

ToolCall ToolCall::fromJson(const OrderedJson &value, KeyStyle style)
{
    const wire::Reader in(value, style);
    ToolCall call;
    call.type = in.optional<QString>("type");
    call.index = in.optional<std::int64_t>("index");
    call.id = in.optional<QString>("id");
    // The one required key: a fragment may lack its id, type or index, but without "function"
    // decoding throws.
    call.function = in.required<Function>("function");
    call.thoughtSignature = in.optional<QString>("thoughtSignature");
    return call;
}

OrderedJson ToolCall::toJson(KeyStyle style) const
{
    wire::Writer out(style);
    out.put("type", type);
    out.put("index", index);
    out.put("id", id);
    out.put("function", function);
    out.put("thoughtSignature", thoughtSignature);
    return out.take();
}

} // namespace velmora
