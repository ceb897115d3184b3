/*
 * Converts one streamed reply chunk between its JSON text and the ChatDelta record. decode()
 * parses the text and passes the tree to fromJson(), which reads down through choices to their
 * deltas. The key style is handed along, so members are named here in camel case whichever
 * spelling the JSON uses. Absent members stay empty optionals, which keeps a missing text distinct
 * from an empty one.
 */
#include "LLMClients/ChatDelta.h"

#include "LLMClients/NilOnDecodingError.h"
#include "LLMClients/WireJson.h"

namespace velmora {

ChatDelta::Delta ChatDelta::Delta::fromJson(const OrderedJson &value, KeyStyle style)
{
    const wire::Reader in(value, style);
    Delta delta;
    delta.role = in.optional<QString>("role");
    delta.reasoningContent = in.optional<QString>("reasoningContent");
    delta.reasoning = in.optional<QString>("reasoning");
    delta.content = in.optional<QString>("content");
    delta.toolCalls = in.optional<QList<ToolCall>>("toolCalls");
    delta.quote = in.optional<QList<MessageQuote>>("quote");
    delta.annotations = in.optional<QList<MessageAnnotation>>("annotations");
    return delta;
}

OrderedJson ChatDelta::Delta::toJson(KeyStyle style) const
{
    wire::Writer out(style);
    out.put("role", role);
    out.put("reasoningContent", reasoningContent);
    out.put("reasoning", reasoning);
    out.put("content", content);
    out.put("toolCalls", toolCalls);
    out.put("quote", quote);
    out.put("annotations", annotations);
    return out.take();
}

ChatDelta::DeltaChoice ChatDelta::DeltaChoice::fromJson(const OrderedJson &value, KeyStyle style)
{
    const wire::Reader in(value, style);
    // Filled by position, so this order must follow the field order of DeltaChoice.
    return {in.optional<Delta>("delta"), in.optional<QString>("finishReason")};
}

OrderedJson ChatDelta::DeltaChoice::toJson(KeyStyle style) const
{
    wire::Writer out(style);
    out.put("delta", delta);
    out.put("finishReason", finishReason);
    return out.take();
}

ChatDelta ChatDelta::fromJson(const OrderedJson &value, KeyStyle style)
{
    const wire::Reader in(value, style);
    ChatDelta chunk;
    chunk.id = in.optional<QString>("id");
    chunk.object = in.optional<QString>("object");
    chunk.created = in.required<std::int64_t>("created");
    chunk.model = in.required<QString>("model");
    chunk.choices = in.optional<QList<DeltaChoice>>("choices");
    // Two levels of absence meet here: the outer optional is empty without a usage member, and
    // wrappedValue is empty when the member could not be read. Both leave chunk.usage empty.
    if (auto usage = in.optional<NilOnDecodingError<StreamUsage>>("usage"))
        chunk.usage = std::move(usage->wrappedValue);
    return chunk;
}

ChatDelta ChatDelta::decode(QByteArrayView json)
{
    // The size is passed explicitly because a QByteArrayView need not end in a null byte.
    return fromJson(json::parseOrdered(std::string_view(json.data(), size_t(json.size()))), KeyStyle::SnakeCase);
}

OrderedJson ChatDelta::toJson(KeyStyle style) const
{
    wire::Writer out(style);
    out.put("id", id);
    out.put("object", object);
    out.put("created", created);
    out.put("model", model);
    out.put("choices", choices);
    out.put("usage", NilOnDecodingError<StreamUsage>{usage});
    return out.take();
}

} // namespace velmora
