/*
 * Translates chat requests into Gemini request bodies and hands back the replies as event streams
 * or finished values. A chat call goes through makeRequest, which walks the messages once and in
 * order, then opens the stream with m_client and leaves the response to GeminiReplyDecoder. The
 * speech and image calls skip that translation: they delegate to the SDK's clients and at most
 * reshape the result. Apart from m_client, no state is kept from one call to the next.
 */
#include "LLMClients/NativeClients/GeminiChatClient.h"

#include "Foundation/Json.h"
#include "GeminiSDK/GeminiSpeechClient.h"
#include "LLMClients/ModuleLogger.h"
#include "LLMClients/NativeClients/GeminiEventMapper.h"
#include "LLMClients/ReplyStream.h"

#include <QHash>

namespace velmora {

namespace {

using Effort = ChatCompletionsRequest::ThinkingEffort;

// Arguments that are absent, are not JSON, or parse to something other than an object, such as
// [1,2], give an empty object, so a malformed call in the history does not fail the whole request.
GeminiObject geminiArguments(const ToolCall &call)
{
    try {
        const JSONValue args = JSONValue::parse(call.function.arguments.value_or(QString()).toUtf8());
        if (const JSONValue::Object *object = args.asObject())
            return GeminiObject(object->begin(), object->end());
    } catch (const DecodingError &) {
    }
    return {};
}

// functionNames maps call ids to function names and must already hold the calls of the earlier
// messages; makeRequest fills it as it goes.
GeminiContent contentOf(const ChatMessage &message, const QHash<QString, QString> &functionNames)
{
    GeminiContent content;
    if (message.role == u"tool") {
        const QString id = message.toolCallId.value_or(QString());
        content.role = QStringLiteral("user");
        // An id that no earlier call had serves as the function name itself. The output text
        // travels as an object with the single key result.
        content.parts.append({GeminiFunctionResponse{functionNames.value(id, id),
                                                     {{QStringLiteral("result"),
                                                       JSONValue(MessageContent::joinedText(message.contents))}}}});
        return content;
    }
    content.role = message.role == u"assistant" ? QStringLiteral("model") : message.role;
    for (const MessageContent &item : message.contents) {
        // Empty text adds no part, so a turn of nothing but empty text comes back without parts
        // and makeRequest leaves it out.
        if (const auto *text = item.as<MessageContent::Text>()) {
            if (!text->text.isEmpty())
                content.parts.append(GeminiPart::text(text->text));
        } else if (const auto *image = item.as<MessageContent::Image>()) {
            content.parts.append({GeminiPart::InlineData{image->mimeType, QString::fromLatin1(image->data.toBase64())}});
        } else if (const auto *file = item.as<MessageContent::File>()) {
            content.parts.append({GeminiPart::InlineData{file->mimeType, QString::fromLatin1(file->data.toBase64())}});
        }
    }
    // Calls follow the turn's text and data. The thought signature that GeminiEventMapper stored
    // in the call goes back with the same call.
    for (const ToolCall &call : message.toolCalls.value_or(QList<ToolCall>{}))
        content.parts.append({GeminiPart::FunctionCall{{call.function.name.value_or(QString()), geminiArguments(call)},
                                                       call.thoughtSignature}});
    return content;
}

GeminiTool toolOf(const ChatCompletionsRequest::Tool &tool)
{
    // Used for a tool declared without parameters: an object schema with one string property.
    const JSONValue defaultSchema(JSONValue::Object{
        {QStringLiteral("type"), JSONValue(QStringLiteral("object"))},
        {QStringLiteral("properties"),
         JSONValue(JSONValue::Object{{QStringLiteral("result"),
                                      JSONValue(JSONValue::Object{
                                          {QStringLiteral("type"), JSONValue(QStringLiteral("string"))},
                                          {QStringLiteral("description"), JSONValue(QStringLiteral("The result of the function call"))}})}})}});
    return {QList<GeminiFunctionDeclaration>{{tool.function.name, tool.function.description,
                                              tool.function.parameters.value_or(defaultSchema)}},
            std::nullopt};
}

} // namespace

bool GeminiChatClient::supportsModel(const QString &model) const
{
    return model.startsWith(u"gemini") || m_client.customModels().contains(model);
}

QCoro::Task<QStringList> GeminiChatClient::fetchModels()
{
    co_return co_await m_client.listModels();
}

// Models of the gemini-3 family get a named level, all others a number as budget, so a config
// carries one of the two and not both. For example, medium gives "high" on gemini-3-pro and 4096
// on gemini-2.5-flash. An empty result means the request has no thinking settings.
std::optional<GeminiGenerationConfig::ThinkingConfig> GeminiChatClient::thinkingConfig(const QString &model, Effort effort)
{
    const QString id = model.toLower();
    if (id.contains(u"gemini-3") || id.contains(u"gemini_3")) {
        // Pro models get only low or high here: the lowest efforts are raised to low, and medium
        // to high.
        const bool pro = id.contains(u"pro");
        QString level;
        switch (effort) {
        case Effort::fast:
        case Effort::none:
        case Effort::minimal: level = pro ? QStringLiteral("low") : QStringLiteral("minimal"); break;
        case Effort::low: level = QStringLiteral("low"); break;
        case Effort::medium: level = pro ? QStringLiteral("high") : QStringLiteral("medium"); break;
        case Effort::thinking:
        case Effort::high:
        case Effort::xhigh: level = QStringLiteral("high"); break;
        }
        return GeminiGenerationConfig::ThinkingConfig{true, std::nullopt, level};
    }
    // With the efforts none and fast this family gets 128 instead of 0, which keeps it clear of
    // the zero test below, so its config is still sent.
    const bool pro25 = id.contains(u"2.5-pro") || id.contains(u"2.5_pro");
    std::int64_t budget = 0;
    switch (effort) {
    case Effort::fast:
    case Effort::none: budget = pro25 ? 128 : 0; break;
    case Effort::thinking:
    case Effort::xhigh: budget = -1; break;
    case Effort::minimal: budget = 512; break;
    case Effort::low: budget = 1024; break;
    case Effort::medium: budget = 4096; break;
    case Effort::high: budget = pro25 ? 16384 : 10240; break;
    }
    // A budget of zero is not sent as a number; the whole config is left out.
    if (budget == 0)
        return std::nullopt;
    return GeminiGenerationConfig::ThinkingConfig{true, budget, std::nullopt};
}

GeminiGenerateContentRequest GeminiChatClient::makeRequest(const ChatCompletionsRequest &request)
{
    GeminiGenerateContentRequest out;
    QHash<QString, QString> functionNames;
    bool systemSeen = false;
    for (const ChatMessage &message : request.messages) {
        if (message.role == u"system") {
            const QString text = MessageContent::joinedText(message.contents);
            // The exchange runs before the text is tested, so the first system message sets the
            // flag whatever it holds, and no later one becomes the instruction.
            if (!std::exchange(systemSeen, true) && !text.isEmpty())
                out.systemInstruction = GeminiSystemInstruction{{GeminiPart::text(text)}};
            continue;
        }
        // Names must be recorded as the messages pass, since a tool result further on is looked up
        // by id in contentOf. If an id occurs twice, the later call's name replaces the earlier
        // one.
        for (const ToolCall &call : message.toolCalls.value_or(QList<ToolCall>{})) {
            if (call.id && call.function.name)
                functionNames.insert(*call.id, *call.function.name);
        }
        GeminiContent content = contentOf(message, functionNames);
        if (!content.parts.isEmpty())
            out.contents.append(std::move(content));
    }
    GeminiGenerationConfig config;
    config.temperature = request.temperature;
    config.maxOutputTokens = request.maxTokens;
    if (request.thinkingEffort)
        config.thinkingConfig = thinkingConfig(request.model, *request.thinkingEffort);
    out.generationConfig = config;
    if (request.tools) {
        QList<GeminiTool> tools;
        for (const auto &tool : *request.tools)
            tools.append(toolOf(tool));
        out.tools = std::move(tools);
    }
    // Only the number of server tools counts here, not what they hold: each adds one search entry
    // after the function tools.
    for (qsizetype i = 0; i < request.serverTools.value_or(QList<ChatCompletionsRequest::ServerTool>{}).size(); ++i) {
        // A request with server tools but no function tools arrives here without a list.
        if (!out.tools)
            out.tools = QList<GeminiTool>{};
        out.tools->append({std::nullopt, GeminiGoogleSearch{}});
    }
    return out;
}

QCoro::Task<EventChannel<StreamingEventType>> GeminiChatClient::streamingEvents(ChatCompletionsRequest request)
{
    const GeminiGenerateContentRequest body = makeRequest(request);
    logDebugPayload([&body] { return OrderedJson(body.toJson()); });
    // request is taken by value and body is a local, so both live in the coroutine's frame and
    // outlast this wait.
    HttpResponse response = co_await m_client.openStream(request.model, body, request.stopToken);
    co_return decodedReply<GeminiReplyDecoder>(std::move(response), GeminiClient::streamIdleTimeout);
}

QStringList GeminiChatClient::voices() const
{
    return GeminiSpeechClient::voices();
}

QCoro::Task<QByteArray> GeminiChatClient::speech(QString model, std::optional<QString> voice, QString text,
                                                 std::optional<QString> instructions)
{
    // speaker sits in this coroutine's frame, so it stays alive until the awaited call has
    // finished.
    const GeminiSpeechClient speaker(m_client);
    auto pending = speaker.speech(std::move(model), std::move(voice), std::move(text), std::move(instructions));
    co_return co_await std::move(pending);
}

QCoro::Task<EventChannel<QByteArray>> GeminiChatClient::streamSpeech(QString model, std::optional<QString> voice,
                                                                     QString text, std::optional<QString> instructions)
{
    // speaker ends when this coroutine returns the channel, so nothing that feeds the stream
    // afterwards may depend on it.
    const GeminiSpeechClient speaker(m_client);
    auto pending = speaker.streamSpeech(std::move(model), std::move(voice), std::move(text), std::move(instructions));
    co_return co_await std::move(pending);
}

namespace {

// Reads the client's image results for as long as somebody reads the images:
// a reader that goes away stops the transfer.
QCoro::Task<> forwardImages(EventChannel<GeminiClient::ImageResult> source, ChannelProducer<GeneratedImage> out)
{
    const std::stop_token stop = out.stopToken();
    // Declared outside the loop because it spans all results. A result without images leaves it
    // set, so the first image takes the description of the result it came in.
    bool first = true;
    try {
        while (std::optional<GeminiClient::ImageResult> result = co_await source.next(stop)) {
            for (GeminiClient::ImageResult::Image &image : result->images) {
                out.yield({std::move(image.base64Data), first ? result->textDescription : std::nullopt});
                first = false;
            }
        }
        out.finish();
    } catch (...) {
        // Nobody awaits this coroutine, so a failure has to travel through the channel to reach
        // the reader.
        out.fail(std::current_exception());
    }
}

} // namespace

QCoro::Task<QList<GeneratedImage>> GeminiChatClient::generateImages(QString prompt, QString model)
{
    auto pending = m_client.generateImages(std::move(prompt), std::move(model));
    GeminiClient::ImageResult result = co_await std::move(pending);
    QList<GeneratedImage> images;
    images.reserve(result.images.size());
    // isEmpty() is evaluated before the append, so it holds for the first image only.
    for (GeminiClient::ImageResult::Image &image : result.images)
        images.append({std::move(image.base64Data), images.isEmpty() ? result.textDescription : std::nullopt});
    co_return images;
}

QCoro::Task<EventChannel<GeneratedImage>> GeminiChatClient::streamImages(QString prompt, QString model)
{
    auto pending = m_client.streamImages(std::move(prompt), std::move(model));
    EventChannel<GeminiClient::ImageResult> results = co_await std::move(pending);
    auto [channel, producer] = EventChannel<GeneratedImage>::create();
    // The task is not awaited: a QCoro coroutine starts at once and runs on without its Task
    // object, so the channel is returned while images are still arriving. Both ends are moved into
    // parameters taken by value and so live in that coroutine's frame.
    forwardImages(std::move(results), std::move(producer));
    co_return std::move(channel);
}

} // namespace velmora
