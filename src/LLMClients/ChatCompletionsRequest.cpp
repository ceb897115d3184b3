/*
 * Builds the provider-neutral chat request, converts its tools and options to and from JSON, and
 * writes the part of the POST body that vendors share. The nested types read and write with their
 * keys spelled out exactly as sent, while messages are converted to snake case on the way out.
 * writeCommonBody() leaves the thinking effort and server tools alone; encoders add those
 * afterwards, using the raw values defined here.
 */
#include "LLMClients/ChatCompletionsRequest.h"

#include "LLMClients/ChatCompletionsEncodeRules.h"
#include "LLMClients/ModuleLogger.h"
#include "LLMClients/WireJson.h"

#include <cmath>

namespace velmora {

using Request = ChatCompletionsRequest;

Request::Tool::Function::Function(QString name, std::optional<QString> description,
                                  const std::optional<QString> &parameters)
    : name(std::move(name)), description(std::move(description))
{
    if (!parameters)
        return;
    try {
        this->parameters = JSONValue::parse(parameters->toUtf8());
    } catch (const DecodingError &e) {
        // A schema that cannot be read is sent as the empty schema rather than failing the chat.
        const auto logger = llmClientsLogger();
        // Uses the member name, because the parameter of the same name has already been moved
        // from.
        VLOG_WARNING(*logger, QStringLiteral("The parameter schema of tool \"%1\" is not usable JSON (%2); it is sent without one.")
                                  .arg(this->name, e.message()));
    }
}

Request::Tool::Function Request::Tool::Function::fromJson(const OrderedJson &value)
{
    const wire::Reader in(value, KeyStyle::AsDeclared);
    Function function;
    function.name = in.required<QString>("name");
    function.description = in.optional<QString>("description");
    // A null schema counts as an absent one.
    if (const OrderedJson *schema = in.find("parameters"); schema && !schema->is_null())
        function.parameters = wire::at(QStringLiteral("parameters"), [&] { return JSONValue::fromJson(*schema); });
    return function;
}

// A function without parameters is written with an object schema that has no properties. Reading
// that back yields a function that does hold parameters, so the round trip does not compare equal.
OrderedJson Request::Tool::Function::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out["name"] = name;
    json::put(out, "description", description);
    if (parameters)
        out["parameters"] = parameters->toJson();
    else
        out["parameters"] = OrderedJson{{"type", "object"}, {"properties", OrderedJson::object()}};
    return out;
}

Request::Tool Request::Tool::fromJson(const OrderedJson &value)
{
    const wire::Reader in(value, KeyStyle::AsDeclared);
    Tool tool;
    // Any text is accepted as the type; it is not compared with "function".
    tool.type = in.required<QString>("type");
    tool.function = in.required<Function>("function");
    return tool;
}

OrderedJson Request::Tool::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out["type"] = type;
    out["function"] = function.toJson();
    return out;
}

Request::StreamOptions Request::StreamOptions::fromJson(const OrderedJson &value)
{
    const wire::Reader in(value, KeyStyle::AsDeclared);
    // The key must be present, although the field itself defaults to false.
    return {in.required<bool>("include_usage")};
}

OrderedJson Request::StreamOptions::toJson() const { return OrderedJson{{"include_usage", includeUsage}}; }

QString Request::rawValue(ServerTool tool)
{
    switch (tool) {
    case ServerTool::search: return QStringLiteral("search");
    }
    // Reached only by a value outside the enumerators; without a default case, compilers can warn
    // about a forgotten one.
    return {};
}

QString Request::rawValue(ThinkingEffort effort)
{
    switch (effort) {
    case ThinkingEffort::fast: return QStringLiteral("$fast");
    case ThinkingEffort::thinking: return QStringLiteral("$thinking");
    case ThinkingEffort::none: return QStringLiteral("none");
    case ThinkingEffort::minimal: return QStringLiteral("minimal");
    case ThinkingEffort::low: return QStringLiteral("low");
    case ThinkingEffort::medium: return QStringLiteral("medium");
    case ThinkingEffort::high: return QStringLiteral("high");
    case ThinkingEffort::xhigh: return QStringLiteral("xhigh");
    }
    return {};
}

std::optional<Request::ServerTool> Request::serverToolFromRawValue(QStringView raw)
{
    if (raw == rawValue(ServerTool::search))
        return ServerTool::search;
    return std::nullopt;
}

std::optional<Request::ThinkingEffort> Request::thinkingEffortFromRawValue(QStringView raw)
{
    using E = ThinkingEffort;
    // Comparing with rawValue() keeps both directions in step, but a new enumerator must also be
    // added to this list or its text will not be recognised.
    for (auto effort : {E::fast, E::thinking, E::none, E::minimal, E::low, E::medium, E::high, E::xhigh})
        if (raw == rawValue(effort))
            return effort;
    return std::nullopt;
}

// The effort comes before the stream options here, unlike in the member order, so watch the
// positions at call sites. The stop token is not a parameter and must be set afterwards.
Request::ChatCompletionsRequest(QString model, QList<ChatMessage> messages, bool stream, double temperature,
                                std::optional<std::int64_t> maxTokens, std::optional<QList<Tool>> tools,
                                std::optional<ThinkingEffort> thinkingEffort,
                                std::optional<StreamOptions> streamOptions,
                                std::optional<QList<ServerTool>> serverTools)
    : model(std::move(model)), messages(std::move(messages)), stream(stream), temperature(temperature),
      maxTokens(maxTokens), tools(std::move(tools)), streamOptions(streamOptions), thinkingEffort(thinkingEffort),
      serverTools(std::move(serverTools))
{
}

void Request::writeCommonBody(OrderedJson &body) const
{
    using Rules = ChatCompletionsEncodeRules;
    body["model"] = model;
    OrderedJson list = OrderedJson::array();
    for (const auto &message : messages)
        list.push_back(message.toJson(KeyStyle::SnakeCase));
    body["messages"] = std::move(list);
    body["stream"] = stream;
    // JSON has no form for NaN or infinity, hence the check. It runs only when the value would be
    // sent, so a "gpt-5" request passes with any temperature. On a throw, body already holds the
    // model, messages and stream flag.
    if (!Rules::matches(Rules::disabledTemperatureKeywords, model)) {
        if (!std::isfinite(temperature))
            throw EncodingError(QStringLiteral("The temperature %1 cannot be written as JSON.").arg(temperature));
        body["temperature"] = temperature;
    }
    // A limit of 4096 becomes "max_completion_tokens": 4096 for "gpt-5-mini" and "max_tokens":
    // 4096 for "gpt-4o".
    if (maxTokens)
        body[Rules::matches(Rules::renamedMaxTokensKeywords, model) ? "max_completion_tokens" : "max_tokens"] =
            *maxTokens;
    // A list that is present but empty is still written, as an empty array.
    if (tools) {
        OrderedJson array = OrderedJson::array();
        for (const auto &tool : *tools)
            array.push_back(tool.toJson());
        body["tools"] = std::move(array);
    }
    // Options set on a call that does not stream are dropped silently.
    if (stream && streamOptions)
        body["stream_options"] = streamOptions->toJson();
}

} // namespace velmora
