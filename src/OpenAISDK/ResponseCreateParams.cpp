/*
 * Builds a request's JSON body from the inside out: each record makes its own JSON value, and the
 * record holding it places that value under a key or in an array. ResponseCreateParams::toJson is
 * the outermost step and converts the input, tools and settings on its way. Optional members
 * mostly go through sdk::put, lists through sdk::listJson, and variants through std::visit with a
 * lambda for each alternative. A number that is not finite throws, and then no partial body is
 * returned.
 */
#include "OpenAISDK/ResponseCreateParams.h"

#include "Foundation/Json.h"
#include "OpenAISDK/RecordJson.h"

#include <cmath>

namespace velmora {

namespace {

// Joins lambdas into one visitor by inheriting their call operators. std::visit must be able to
// call it for every alternative, so a variant that gains one no lambda accepts stops the build.
template<typename... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

void putNumber(OrderedJson &out, const char *key, const std::optional<double> &value)
{
    if (!value)
        return;
    // JSON has no notation for NaN or infinity. Zero is finite and passes.
    if (!std::isfinite(*value))
        throw EncodingError(QStringLiteral("The value of \"%1\" is not a number JSON can hold.").arg(QLatin1String(key)));
    out[key] = *value;
}

} // namespace

OrderedJson ReasoningConfig::toJson() const
{
    OrderedJson out = OrderedJson::object();
    sdk::put(out, "effort", effort);
    sdk::put(out, "summary", summary);
    return out;
}

ReasoningConfig ReasoningConfig::fromJson(const Json &value)
{
    sdk::requireObject(value);
    // Both members have the same type and are filled by position, so this order must follow the
    // struct.
    return {sdk::optional<QString>(value, "effort"), sdk::optional<QString>(value, "summary")};
}

OrderedJson TextFormat::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out["type"] = type;
    return out;
}

OrderedJson TextConfig::toJson() const
{
    OrderedJson out = OrderedJson::object();
    sdk::put(out, "format", format);
    return out;
}

OrderedJson InputContentPart::toJson() const
{
    OrderedJson out = OrderedJson::object();
    std::visit(Overloaded{[&](const InputText &part) {
                              out["type"] = "input_text";
                              out["text"] = part.text;
                          },
                          [&](const InputImage &part) {
                              out["type"] = "input_image";
                              out["image_url"] = part.url;
                              sdk::put(out, "detail", part.detail);
                          }},
               value);
    return out;
}

OrderedJson InputContent::toJson() const
{
    return std::visit(Overloaded{[](const QString &text) { return OrderedJson(text); },
                                 [](const QList<InputContentPart> &parts) { return sdk::listJson<OrderedJson>(parts); }},
                      value);
}

OrderedJson InputMessage::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out["role"] = role;
    out["content"] = content.toJson();
    sdk::put(out, "tool_call_id", toolCallId);
    sdk::put(out, "output", output);
    return out;
}

OrderedJson InputItem::toJson() const
{
    return std::visit(Overloaded{[](const InputMessage &message) { return message.toJson(); },
                                 [](const FunctionCall &call) {
                                     OrderedJson out = OrderedJson::object();
                                     out["type"] = "function_call";
                                     out["call_id"] = call.callId;
                                     out["name"] = call.name;
                                     // The text {"q":1} goes out as the string "{\"q\":1}", not as
                                     // a nested object.
                                     out["arguments"] = call.arguments;
                                     return out;
                                 },
                                 [](const FunctionCallOutput &result) {
                                     OrderedJson out = OrderedJson::object();
                                     out["type"] = "function_call_output";
                                     // This is how an output names the call it answers, so the
                                     // caller must give both records the same value.
                                     out["call_id"] = result.callId;
                                     out["output"] = result.output;
                                     return out;
                                 }},
                      value);
}

OrderedJson ResponseInput::toJson() const
{
    // A list of messages and a list of items holding those same messages give the same array,
    // because a message item is written by InputMessage::toJson.
    return std::visit(Overloaded{[](const QString &text) { return OrderedJson(text); },
                                 [](const QList<InputMessage> &messages) { return sdk::listJson<OrderedJson>(messages); },
                                 [](const QList<InputItem> &items) { return sdk::listJson<OrderedJson>(items); }},
                      value);
}

OrderedJson WebSearchConfig::toJson() const
{
    OrderedJson out = OrderedJson::object();
    sdk::put(out, "search_context_size", searchContextSize);
    return out;
}

OrderedJson FunctionTool::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out["name"] = name;
    sdk::put(out, "description", description);
    if (parameters)
        out["parameters"] = parameters->toJson();
    sdk::put(out, "strict", strict);
    return out;
}

OrderedJson ResponseTool::toJson() const
{
    OrderedJson out = OrderedJson::object();
    std::visit(Overloaded{[&](const WebSearch &search) {
                              // The search size stands directly beside "type", not under a config
                              // key. No config and a config without a size both give
                              // {"type":"web_search"}.
                              out["type"] = "web_search";
                              if (search.config)
                                  sdk::put(out, "search_context_size", search.config->searchContextSize);
                          },
                          [&](const FunctionTool &tool) {
                              out["type"] = "function";
                              // FunctionTool writes no "type" of its own, so copying its keys
                              // cannot replace the one set above. A tool named f with strict true
                              // becomes {"type":"function","name":"f","strict":true}.
                              const OrderedJson fields = tool.toJson();
                              for (auto it = fields.begin(); it != fields.end(); ++it)
                                  out[it.key()] = it.value();
                          }},
               value);
    return out;
}

OrderedJson ResponseCreateParams::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out["model"] = model;
    out["input"] = input.toJson();
    sdk::put(out, "instructions", instructions);
    // A present but empty list writes "tools": [], which differs from leaving the key out.
    if (tools)
        out["tools"] = sdk::listJson<OrderedJson>(*tools);
    sdk::put(out, "stream", stream);
    putNumber(out, "temperature", temperature);
    putNumber(out, "top_p", topP);
    sdk::put(out, "max_output_tokens", maxOutputTokens);
    // A present ReasoningConfig with neither member set still writes an empty object.
    sdk::put(out, "reasoning", reasoning);
    sdk::put(out, "text", text);
    sdk::put(out, "user", user);
    sdk::put(out, "store", store);
    if (metadata) {
        OrderedJson map = OrderedJson::object();
        // QMap iterates in ascending key order, so entries inserted as b, a are written as a, b.
        for (auto it = metadata->cbegin(); it != metadata->cend(); ++it)
            map[it.key().toStdString()] = it.value();
        out["metadata"] = std::move(map);
    }
    sdk::put(out, "previous_response_id", previousResponseId);
    if (include)
        out["include"] = sdk::listJson<OrderedJson>(*include);
    return out;
}

} // namespace velmora
