/*
 * Runs chat requests over the OpenAI Responses API. makeParams flattens the conversation into
 * input items and adds the tools, the token limit and the reasoning settings; streamingEvents
 * opens the stream with them and lets ResponsesEventMapper turn the typed events into normalized
 * ones. The two factory methods differ only in how they settle the base URL before the
 * ResponsesClient is built.
 */
#include "LLMClients/NativeClients/OpenAIResponsesClient.h"

#include "Foundation/EndpointURL.h"
#include "Foundation/Json.h"
#include "LLMClients/ModuleLogger.h"
#include "LLMClients/NativeClients/ReplyMapping.h"
#include "LLMClients/NativeClients/ResponsesEventMapper.h"

namespace velmora {

namespace {

using Effort = ChatCompletionsRequest::ThinkingEffort;

// Only fast and thinking are translated; the other efforts go out under their raw value.
QString effortText(Effort effort)
{
    switch (effort) {
    case Effort::fast: return QStringLiteral("low");
    case Effort::thinking: return QStringLiteral("high");
    default: return ChatCompletionsRequest::rawValue(effort);
    }
}

// Messages and items do not match one to one. An assistant turn with text and two calls makes
// three items, in that order; one with neither text nor calls makes none.
QList<InputItem> inputItems(const QList<ChatMessage> &messages)
{
    QList<InputItem> items;
    for (const ChatMessage &message : messages) {
        const QString text = MessageContent::joinedText(message.contents);
        // Captures the message's joined text by reference, so it is good only within this pass of
        // the loop.
        const auto plain = [&](QString role) {
            return InputItem::message({std::move(role), {text}, std::nullopt, std::nullopt});
        };
        // Each system message stays at its place in the conversation, under the developer role.
        if (message.role == u"system") {
            items.append(plain(QStringLiteral("developer")));
        } else if (message.role == u"user") {
            // Also true for a message without contents, which then goes out as a user message with
            // empty text.
            const bool onlyText = std::all_of(message.contents.begin(), message.contents.end(),
                                              [](const MessageContent &c) { return c.as<MessageContent::Text>(); });
            if (onlyText) {
                items.append(plain(QStringLiteral("user")));
                continue;
            }
            // Parts keep the order of the contents, so text and pictures stay interleaved. Image
            // bytes become a data URL, for instance one beginning "data:image/png;base64," for the
            // type image/png, while an image given by URL is passed on as it is.
            QList<InputContentPart> parts;
            for (const MessageContent &content : message.contents) {
                if (const auto *t = content.as<MessageContent::Text>())
                    parts.append(InputContentPart::inputText(t->text));
                else if (const auto *image = content.as<MessageContent::Image>())
                    parts.append(InputContentPart::inputImage(QStringLiteral("data:%1;base64,%2")
                                                                  .arg(image->mimeType, QString::fromLatin1(image->data.toBase64()))));
                else if (const auto *url = content.as<MessageContent::ImageURL>())
                    parts.append(InputContentPart::inputImage(url->url));
            }
            items.append(InputItem::message({QStringLiteral("user"), {std::move(parts)}, std::nullopt, std::nullopt}));
        } else if (message.role == u"assistant") {
            // Empty text is skipped, as in a turn that consists of tool calls alone.
            if (!text.isEmpty())
                items.append(plain(QStringLiteral("assistant")));
            for (const ToolCall &call : message.toolCalls.value_or(QList<ToolCall>{}))
                items.append(InputItem::functionCall(call.id.value_or(QString()), call.function.name.value_or(QString()),
                                                     call.function.arguments.value_or(QString())));
        } else if (message.role == u"tool") {
            // An output item has to name the call it answers, so a tool message without a call id
            // is left out.
            if (message.toolCallId)
                items.append(InputItem::functionCallOutput(*message.toolCallId, text));
        } else {
            items.append(plain(message.role));
        }
    }
    return items;
}

} // namespace

QString OpenAIResponsesClient::defaultBaseURL()
{
    return QStringLiteral("https://api.openai.com/v1");
}

// The default applies only when no base URL is given; an empty string counts as given and is used
// unchanged.
OpenAIResponsesClient OpenAIResponsesClient::withBaseURL(QString apiKey, std::optional<QString> baseURL)
{
    return OpenAIResponsesClient(ResponsesClient(std::move(apiKey), baseURL.value_or(defaultBaseURL())));
}

OpenAIResponsesClient OpenAIResponsesClient::withCustomDomain(QString apiKey, std::optional<QString> customDomain)
{
    QString base = defaultBaseURL();
    // Unlike in withBaseURL, an empty domain means the default here, and so does one that cannot
    // be joined into a URL.
    if (customDomain && !customDomain->isEmpty()) {
        if (std::optional<QUrl> url = joinEndpointURL(base, customDomain, QString()))
            base = url->toString();
    }
    return OpenAIResponsesClient(ResponsesClient(std::move(apiKey), std::move(base)));
}

OpenAIResponsesClient::OpenAIResponsesClient(ResponsesClient client) : m_client(std::move(client)) {}

ResponseCreateParams OpenAIResponsesClient::makeParams(const ChatCompletionsRequest &request)
{
    ResponseCreateParams params;
    params.model = request.model;
    params.input = {inputItems(request.messages)};
    QList<ResponseTool> tools;
    for (const auto &tool : request.tools.value_or(QList<ChatCompletionsRequest::Tool>{}))
        tools.append(ResponseTool::function({tool.function.name, tool.function.description, tool.function.parameters, std::nullopt}));
    // Each server tool adds one web search entry, whatever it holds.
    for (qsizetype i = 0; i < request.serverTools.value_or(QList<ChatCompletionsRequest::ServerTool>{}).size(); ++i)
        tools.append(ResponseTool{ResponseTool::WebSearch{}});
    // Without any tool the field stays unset instead of holding an empty list.
    if (!tools.isEmpty())
        params.tools = std::move(tools);
    params.maxOutputTokens = request.maxTokens;
    // No reasoning settings are sent unless the request names an effort.
    if (request.thinkingEffort)
        params.reasoning = ReasoningConfig{effortText(*request.thinkingEffort), QStringLiteral("auto")};
    return params;
}

QCoro::Task<EventChannel<StreamingEventType>> OpenAIResponsesClient::streamingEvents(ChatCompletionsRequest request)
{
    const ResponseCreateParams params = makeParams(request);
    logDebugPayload([&params] { return params.toJson(); });
    // params is a local of this coroutine and so outlives the wait. The request's stop token goes
    // along, so the caller's stop request can reach the client.
    EventChannel<ResponseStreamEvent> events = co_await m_client.streamResponse(params, request.stopToken);
    co_return mappedReply<ResponsesEventMapper>(std::move(events));
}

} // namespace velmora
