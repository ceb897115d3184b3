/*
 * Converts a whole reply to and from JSON, one fromJson/toJson pair for each level: reply, choice
 * and message. The caller's KeyStyle goes to the reader or writer of each level. Wrong types fail
 * the read, except in a message's tool calls.
 */
#include "LLMClients/OpenAICompleteResponse.h"

#include "LLMClients/WireJson.h"

namespace velmora {

using Complete = OpenAICompleteResponse;

Complete::Message Complete::Message::fromJson(const OrderedJson &value, KeyStyle style)
{
    const wire::Reader in(value, style);
    // Filled by position, so the order must follow the fields' declaration. toolCalls starts
    // absent and stays so unless the block below succeeds.
    Message message{in.optional<QString>("role"), in.optional<QString>("content"),
                    in.optional<QList<MessageAnnotation>>("annotations"), std::nullopt};
    // A missing key and an explicit null both leave toolCalls absent without a decoding attempt.
    if (const OrderedJson *calls = in.find("toolCalls"); calls && !calls->is_null()) {
        try {
            // The assignment happens only after the whole list has decoded, so a DecodingError
            // leaves no partial list, and the role, content and annotations read above are kept.
            // Other exceptions still pass through.
            message.toolCalls = wire::decode<QList<ToolCall>>(*calls, style, QStringLiteral("tool_calls"));
        } catch (const DecodingError &) {
        }
    }
    return message;
}

OrderedJson Complete::Message::toJson(KeyStyle style) const
{
    wire::Writer out(style);
    out.put("role", role);
    out.put("content", content);
    out.put("annotations", annotations);
    out.put("toolCalls", toolCalls);
    return out.take();
}

Complete::Choice Complete::Choice::fromJson(const OrderedJson &value, KeyStyle style)
{
    const wire::Reader in(value, style);
    // These values too are matched to the fields by position: swapping two lines of the same type
    // in the struct would compile and mix them up.
    return {in.optional<Message>("message"), in.optional<QString>("finishReason"),
            in.optional<std::int64_t>("index"), in.optional<QList<MessageQuote>>("quote")};
}

OrderedJson Complete::Choice::toJson(KeyStyle style) const
{
    wire::Writer out(style);
    out.put("message", message);
    out.put("finishReason", finishReason);
    out.put("index", index);
    out.put("quote", quote);
    return out.take();
}

Complete Complete::fromJson(const OrderedJson &value, KeyStyle style)
{
    const wire::Reader in(value, style);
    Complete response;
    response.id = in.optional<QString>("id");
    response.object = in.optional<QString>("object");
    response.created = in.optional<std::int64_t>("created");
    response.model = in.optional<QString>("model");
    response.choices = in.optional<QList<Choice>>("choices");
    response.usage = in.optional<StreamUsage>("usage");
    return response;
}

OrderedJson Complete::toJson(KeyStyle style) const
{
    wire::Writer out(style);
    out.put("id", id);
    out.put("object", object);
    out.put("created", created);
    out.put("model", model);
    out.put("choices", choices);
    out.put("usage", usage);
    return out.take();
}

} // namespace velmora
