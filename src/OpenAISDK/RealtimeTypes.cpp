/*
 * Converts the realtime records (tools, sessions, conversation items and responses) between JSON
 * and their structs. Larger records are built from smaller ones: a response reads its list of
 * items, an item its list of contents, and a session its list of tools. Enum values pass through
 * the string tables at the top in both directions, so reading and writing share one spelling.
 * Writers fill an ordered JSON object, so the order of their statements is the order of the keys.
 */
#include "OpenAISDK/RealtimeTypes.h"

#include "Foundation/Json.h"
#include "OpenAISDK/RecordJson.h"
#include "OpenAISDK/SdkRequest.h"

#include <array>

namespace velmora {

namespace {

using sdk::optional;
using sdk::put;
using sdk::required;
using Item = RealtimeConversation::Item;
using Content = Item::Content;

constexpr std::array<const char16_t *, 1> toolTypes = {u"function"};
// A spelling changed in one of these tables changes both what is accepted on reading and what is
// written. Entries are matched to enum values by the table, so their order matters as well.
constexpr std::array<const char16_t *, 3> itemTypes = {u"message", u"function_call", u"function_call_output"};
constexpr std::array<const char16_t *, 3> roles = {u"user", u"assistant", u"system"};
constexpr std::array<const char16_t *, 3> contentTypes = {u"input_text", u"input_audio", u"text"};

} // namespace

QString toString(OpenAITool::ToolType value) { return sdk::rawValue(toolTypes, value); }
QString toString(Item::ItemType value) { return sdk::rawValue(itemTypes, value); }
QString toString(Item::Role value) { return sdk::rawValue(roles, value); }
QString toString(Content::ContentType value) { return sdk::rawValue(contentTypes, value); }

OpenAITool OpenAITool::fromJson(const OrderedJson &v)
{
    OpenAITool tool;
    tool.type = sdk::requiredEnum<ToolType>(v, "type", toolTypes);
    tool.name = required<QString>(v, "name");
    tool.description = optional<QString>(v, "description");
    // The const reference works whether the helper returns a reference or a value, because binding
    // a returned temporary extends its life to the end of this function.
    const OrderedJson &parameters = required<OrderedJson>(v, "parameters");
    // The loop below asks for member keys, which only an object has, so an array, string or number
    // is turned into a DecodingError first.
    if (!parameters.is_object())
        throw DecodingError(DecodingError::Kind::TypeMismatch, QStringLiteral("parameters"),
                            QStringLiteral("Expected to decode Dictionary but found %1 instead.")
                                .arg(QLatin1String(json::typeName(parameters))));
    // Members are appended in the order the JSON object yields them, so a schema's key order
    // carries over into the list.
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        tool.parameters.append({QString::fromStdString(it.key()), JSONValue::fromJson(it.value())});
    return tool;
}

OrderedJson OpenAITool::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out["type"] = toString(type);
    out["name"] = name;
    put(out, "description", description);
    // Starting from an explicit object makes a tool without parameters write {} and not null,
    // which the reader above would refuse. If the list holds a key twice, the later value wins.
    OrderedJson map = OrderedJson::object();
    for (const auto &[key, member] : parameters)
        map[key.toStdString()] = member.toJson();
    out["parameters"] = std::move(map);
    return out;
}

// The values are matched to fields by position, so they must follow the struct's declaration
// order. Four optional strings stand side by side here; swapping two of them would still compile
// and silently exchange their contents.
RealtimeSession RealtimeSession::fromJson(const OrderedJson &v)
{
    return {required<QStringList>(v, "modalities"),          optional<QString>(v, "instructions"),
            optional<QString>(v, "voice"),                   optional<QString>(v, "input_audio_format"),
            optional<QString>(v, "output_audio_format"),     required<QList<OpenAITool>>(v, "tools"),
            required<double>(v, "temperature")};
}

OrderedJson RealtimeSession::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out["modalities"] = sdk::listJson<OrderedJson>(modalities);
    put(out, "instructions", instructions);
    put(out, "voice", voice);
    put(out, "input_audio_format", input_audio_format);
    put(out, "output_audio_format", output_audio_format);
    out["tools"] = sdk::listJson<OrderedJson>(tools);
    out["temperature"] = temperature;
    return out;
}

// Filled by position as well: text, audio and transcript share one type, so the compiler cannot
// notice a changed order.
Content Content::fromJson(const OrderedJson &v)
{
    return {sdk::requiredEnum<ContentType>(v, "type", contentTypes), optional<QString>(v, "text"),
            optional<QString>(v, "audio"), optional<QString>(v, "transcript")};
}

OrderedJson Content::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out["type"] = toString(type);
    put(out, "text", text);
    put(out, "audio", audio);
    put(out, "transcript", transcript);
    return out;
}

// Type, role and content are required whatever the kind of item, so a function_call item needs a
// role and a content list too. The call fields are optional for all kinds, and no check ties them
// to the type.
Item Item::fromJson(const OrderedJson &v)
{
    Item item;
    item.id = optional<QString>(v, "id");
    item.type = sdk::requiredEnum<ItemType>(v, "type", itemTypes);
    item.role = sdk::requiredEnum<Role>(v, "role", roles);
    item.status = optional<QString>(v, "status");
    item.content = required<QList<Content>>(v, "content");
    item.call_id = optional<QString>(v, "call_id");
    item.name = optional<QString>(v, "name");
    item.arguments = optional<QString>(v, "arguments");
    item.output = optional<QString>(v, "output");
    return item;
}

OrderedJson Item::toJson() const
{
    OrderedJson out = OrderedJson::object();
    put(out, "id", id);
    out["type"] = toString(type);
    out["role"] = toString(role);
    put(out, "status", status);
    // Written even when the list is empty, since the reader requires this key.
    out["content"] = sdk::listJson<OrderedJson>(content);
    put(out, "call_id", call_id);
    put(out, "name", name);
    put(out, "arguments", arguments);
    put(out, "output", output);
    return out;
}

RealtimeConversation RealtimeConversation::fromJson(const OrderedJson &v)
{
    return {required<QString>(v, "id"), required<QString>(v, "object")};
}

OrderedJson RealtimeConversation::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out["id"] = id;
    out["object"] = object;
    return out;
}

// The three counts are read independently and not compared: a total of 12 beside 8 and 3 is taken
// as it stands.
RealtimeResponse::Usage RealtimeResponse::Usage::fromJson(const OrderedJson &v)
{
    return {required<std::int64_t>(v, "total_tokens"), required<std::int64_t>(v, "input_tokens"),
            required<std::int64_t>(v, "output_tokens")};
}

OrderedJson RealtimeResponse::Usage::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out["total_tokens"] = total_tokens;
    out["input_tokens"] = input_tokens;
    out["output_tokens"] = output_tokens;
    return out;
}

// Usage and the output list are required along with the three strings, whatever the status says.
// The order again follows the fields, with id, object and status all of the same type.
RealtimeResponse RealtimeResponse::fromJson(const OrderedJson &v)
{
    return {required<QString>(v, "id"), required<QString>(v, "object"), required<QString>(v, "status"),
            required<QList<Item>>(v, "output"), required<Usage>(v, "usage")};
}

OrderedJson RealtimeResponse::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out["id"] = id;
    out["object"] = object;
    out["status"] = status;
    out["output"] = sdk::listJson<OrderedJson>(output);
    out["usage"] = usage.toJson();
    return out;
}

} // namespace velmora
