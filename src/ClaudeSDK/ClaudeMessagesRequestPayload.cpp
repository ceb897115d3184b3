/*
 * Converts the request body between C++ structs and ordered JSON. Decoding goes from the payload
 * down into its thinking and tool records, and encoding walks the same tree back, so the keys in
 * each fromJson and toJson pair have to stay in step. A tool carries no marker of its kind on the
 * wire, which is why its reader has to try one shape after the other.
 */
#include "ClaudeSDK/ClaudeMessagesRequestPayload.h"

#include "Foundation/Json.h"
#include "OpenAISDK/RecordJson.h"

#include <cmath>

namespace velmora {

using sdk::optional;
using sdk::required;
using Payload = ClaudeMessagesRequestPayload;

Payload::Thinking Payload::Thinking::enabled(std::optional<std::int64_t> n)
{
    // The budget stays strictly below the given number: 4096 gives 4095. Nothing clamps it, so 1
    // gives 0.
    return {QStringLiteral("enabled"), n ? *n - 1 : 1024};
}

Payload::Thinking Payload::Thinking::fromJson(const OrderedJson &v)
{
    return {required<QString>(v, "type"), required<std::int64_t>(v, "budget_tokens")};
}

OrderedJson Payload::Thinking::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out["type"] = type;
    out["budget_tokens"] = budget_tokens;
    return out;
}

Payload::ClaudeTool::FunctionTool Payload::ClaudeTool::FunctionTool::fromJson(const OrderedJson &v)
{
    FunctionTool tool;
    tool.name = required<QString>(v, "name");
    tool.description = optional<QString>(v, "description");
    // Testing for the key before at() makes a missing schema surface as DecodingError, the type
    // ClaudeTool::fromJson catches.
    if (!v.contains("input_schema"))
        throw DecodingError(DecodingError::Kind::KeyNotFound, QStringLiteral("input_schema"),
                            QStringLiteral("No value associated with key \"input_schema\"."));
    tool.input_schema = JSONValue::fromJson(v.at("input_schema"));
    return tool;
}

OrderedJson Payload::ClaudeTool::FunctionTool::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out["name"] = name;
    sdk::put(out, "description", description);
    out["input_schema"] = input_schema.toJson();
    return out;
}

Payload::ClaudeTool::ServerTool Payload::ClaudeTool::ServerTool::fromJson(const OrderedJson &v)
{
    return {required<QString>(v, "type"), required<QString>(v, "name")};
}

OrderedJson Payload::ClaudeTool::ServerTool::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out["type"] = type;
    out["name"] = name;
    return out;
}

Payload::ClaudeTool Payload::ClaudeTool::fromJson(const OrderedJson &v)
{
    // The order settles objects that have both a type and an input_schema: ServerTool::fromJson
    // looks at type and name alone, so they become server tools. An object without a type fails
    // here and goes on to the function reader.
    try {
        return {ServerTool::fromJson(v)};
    } catch (const DecodingError &) {
    }
    try {
        return {FunctionTool::fromJson(v)};
    } catch (const DecodingError &) {
    }
    // The errors of both attempts are dropped, so the caller can't tell which member was at fault.
    throw DecodingError(DecodingError::Kind::TypeMismatch, {}, QStringLiteral("Cannot decode ClaudeTool"));
}

OrderedJson Payload::ClaudeTool::toJson() const
{
    return std::visit([](const auto &tool) { return tool.toJson(); }, value);
}

Payload Payload::fromJson(const OrderedJson &v)
{
    Payload p;
    p.model = required<QString>(v, "model");
    p.messages = required<QList<ClaudeMessage>>(v, "messages");
    p.system = optional<QString>(v, "system");
    // The struct's defaults serve payloads built in code; a decoded one must carry max_tokens,
    // stream and temperature itself.
    p.max_tokens = required<std::int64_t>(v, "max_tokens");
    p.stream = required<bool>(v, "stream");
    p.temperature = required<double>(v, "temperature");
    p.thinking = optional<Thinking>(v, "thinking");
    p.tools = optional<QList<ClaudeTool>>(v, "tools");
    return p;
}

OrderedJson Payload::toJson() const
{
    // JSON has no NaN or infinity, so this is refused before anything is built.
    if (!std::isfinite(temperature))
        throw EncodingError(QStringLiteral("The temperature %1 is not a number JSON can hold.").arg(temperature));
    OrderedJson out = OrderedJson::object();
    out["model"] = model;
    out["messages"] = sdk::listJson<OrderedJson>(messages);
    sdk::put(out, "system", system);
    out["max_tokens"] = max_tokens;
    out["stream"] = stream;
    out["temperature"] = temperature;
    sdk::put(out, "thinking", thinking);
    // Without a list the key is left out, while a present but empty list still writes it.
    if (tools)
        out["tools"] = sdk::listJson<OrderedJson>(*tools);
    return out;
}

} // namespace velmora
