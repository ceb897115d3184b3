/*
 * Runs live checks against chat, transcription and image clients and reports the first failed
 * expectation by throwing. A chat check builds a request, reads the streamed reply to its end into
 * a Reply, and then judges its text, its reasoning and, when asked, its token usage. Tool checks
 * do this twice over one growing conversation: the model must first call the tool, then use the
 * result it is given. The transcription check collects every message before judging them, while
 * the streamed image check judges each image as it arrives. Clients are taken by reference and
 * must outlive the returned task.
 */
#include "LLMClients/HealthCheck/HealthCheck.h"

#include "Foundation/Json.h"
#include "LLMClients/Graphemes.h"
#include "LLMClients/StreamAdapters.h"
#include "OpenAISDK/OpenAISpeechClient.h"
#include "OpenAISDK/OpenAITranscriptionClient.h"
#include "ToolDefinition/FunctionProperties.h"

#include <QFile>
#include <QTextBoundaryFinder>

namespace velmora {

namespace {

using Effort = ChatCompletionsRequest::ThinkingEffort;

// Used when the caller gives no temperature; the server search check does not use it and sends its
// own 0.7.
constexpr double defaultTemperature = 0.9;
// Both bounds are exclusive, since validateUsage rejects a count equal to its limit: 9999 passes
// and 10000 fails.
constexpr std::int64_t chatPromptBound = 10000;
constexpr std::int64_t chatCompletionBound = 10000;

// The opening of an error's text, to which HealthCheckError::message() appends the detail. The
// image case is a full sentence and has no colon, so it reads well without a detail.
QString healthCheckErrorText(HealthCheckError::Kind kind)
{
    switch (kind) {
    case HealthCheckError::Kind::assertionFailed: return QStringLiteral("Assertion failed: ");
    case HealthCheckError::Kind::requirementFailed: return QStringLiteral("Requirement failed: ");
    case HealthCheckError::Kind::invalidResponse: return QStringLiteral("Invalid response: ");
    case HealthCheckError::Kind::invalidUsage: return QStringLiteral("Invalid usage: ");
    case HealthCheckError::Kind::imageNotProvided: return QStringLiteral("Image data not provided for vision test");
    }
    return {};
}

// Cuts on grapheme boundaries so that a quoted excerpt never ends inside an emoji or a surrogate
// pair. A text with fewer than count characters comes back whole.
QString firstCharacters(const QString &text, qsizetype count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        // The finder answers -1 once it is past the end; stopping here keeps end at the last real
        // boundary, where left(-1) would have to be avoided.
        if (next < 0)
            break;
        end = next;
    }
    return text.left(end);
}

QString label(const LLMClient &client, const QString &model)
{
    return QStringLiteral("Model ") + model + QStringLiteral(" by ") + client.name();
}

ChatMessage message(ChatMessage::Role role, const QString &text)
{
    return ChatMessage(role, text);
}

// The common base of the single-turn checks; they set token limits, effort or server tools on the
// result. runToolRound builds its own request with the same stream options, because it also needs
// tools and a second turn.
ChatCompletionsRequest checkRequest(QString model, QList<ChatMessage> messages, double temperature)
{
    ChatCompletionsRequest request(std::move(model), std::move(messages), false, temperature);
    request.streamOptions = ChatCompletionsRequest::StreamOptions{true};
    return request;
}

// The parameter schema travels as JSON text, not as a JSON value; the tool gets no second argument
// beyond its name and that schema.
ChatCompletionsRequest::Tool tool(const QString &name, const FunctionProperties &parameters)
{
    ChatCompletionsRequest::Tool tool;
    tool.function = ChatCompletionsRequest::Tool::Function(name, std::nullopt, QString::fromUtf8(parameters.toJsonText()));
    return tool;
}

ChatCompletionsRequest::Tool weatherTool()
{
    FunctionProperties parameters;
    parameters.properties = {FieldSchema(QStringLiteral("city"), FieldSchema::FieldType::string, std::nullopt, false)};
    return tool(QStringLiteral("get_weather"), parameters);
}

// Declares no parameters, which is why timeCall does not look at the arguments of the call.
ChatCompletionsRequest::Tool timeTool()
{
    return tool(QStringLiteral("current_time"), FunctionProperties());
}

// What a check holds of a reply once it has been read to its end.
struct Reply {
    // Text and reasoning are replaced by each chunk, not appended to, because a chunk already
    // carries everything accumulated so far. After the last chunk they hold the full reply;
    // without any chunk they stay empty and last stays unset.
    QString text;
    QString reasoning;
    std::optional<StreamUsage> usage;
    std::optional<StreamChunk> last;
};

// Reads the whole reply, handing every chunk to inspect first (which may end
// the check by throwing).
template<typename Inspect>
QCoro::Task<Reply> readReply(LLMClient &client, ChatCompletionsRequest request, Inspect inspect)
{
    // The request is moved into the client here, so a caller that needs it again must pass a copy,
    // as runToolRound does.
    auto pending = client.stream(std::move(request));
    EventChannel<StreamEvent> events = co_await std::move(pending);
    EventChannel<StreamChunk> chunks = chunkStream(std::move(events));
    Reply reply;
    while (std::optional<StreamChunk> chunk = co_await chunks.next()) {
        // Runs before the reply is updated, so an exception from it leaves the loop at the
        // offending chunk and the rest of the stream is not read.
        inspect(*chunk);
        reply.text = chunk->completed.toString();
        reply.reasoning = chunk->reasoning ? chunk->reasoning->toString() : QString();
        // Only a chunk that carries usage overwrites it, so a figure reported midway survives
        // later chunks without one.
        if (chunk->usage)
            reply.usage = chunk->usage;
        // Must stay the last use of the chunk, because it moves the chunk's content away.
        reply.last = std::move(*chunk);
    }
    co_return reply;
}

// Hands on the other overload's task with an inspector that accepts everything; the lambda is
// passed by value and so lives in that coroutine's frame.
QCoro::Task<Reply> readReply(LLMClient &client, ChatCompletionsRequest request)
{
    return readReply(client, std::move(request), [](const StreamChunk &) {});
}

// With checkUsage false even a reply without usage passes, for providers that do not report it.
// Only the prompt bound can be raised; the completion bound is the same for every chat check.
void checkUsageIf(bool checkUsage, const Reply &reply, std::int64_t maxPrompt = chatPromptBound)
{
    if (checkUsage)
        HealthCheck::validateUsage(reply.usage, maxPrompt, chatCompletionBound);
}

// Asks for at least two user-perceived characters: "ok" passes, while "a" or a single emoji counts
// as one and fails. The text's meaning is not judged.
void requireContent(const Reply &reply, const LLMClient &client, const QString &model)
{
    if (characterCount(reply.text) < 2)
        throw HealthCheckError::assertionFailed(label(client, model) + QStringLiteral(" returned no content"));
}

// For error texts only; a call without a name is shown as "nil".
QString nameOf(const ToolCall &call)
{
    return call.function.name.value_or(QStringLiteral("nil"));
}

// The check of one tool: the first reply must call it (inspect tells a good
// call), the second, given the tool's result, must mention what it said.
struct ToolRound {
    // expected needs at least two entries, because the failure message reads the first two by
    // index. They must be lower case, since they are searched for in a lowered reply.
    ChatCompletionsRequest::Tool tool;
    QString question;
    QString assistantText;
    QString result;
    QStringList expected;
};

// The same request serves both turns: it is copied into the first read, extended by the call and
// its result, and copied again for the second. The task must be awaited to its end, since the
// inspector passed to the first read refers to locals of this frame.
template<typename Inspect>
QCoro::Task<> runToolRound(LLMClient &client, QString model, std::optional<double> temperature, bool checkUsage,
                           ToolRound round, Inspect inspect)
{
    ChatCompletionsRequest request(model, {message(ChatMessage::Role::user, round.question)}, false,
                                   temperature.value_or(defaultTemperature));
    request.streamOptions = ChatCompletionsRequest::StreamOptions{true};
    request.tools = QList<ChatCompletionsRequest::Tool>{round.tool};
    std::optional<ToolCall> found;
    auto first = readReply(client, request, [&](const StreamChunk &chunk) {
        // Every chunk with tool calls is inspected, so a call has to be complete whenever it
        // appears; a partial one would make inspect throw. When several chunks carry calls, the
        // last one's is kept.
        if (chunk.toolCalls && !chunk.toolCalls->isEmpty())
            found = inspect(*chunk.toolCalls);
    });
    const Reply firstReply = co_await std::move(first);
    // Reached only after the whole first reply was read, so a model that answers in plain text
    // fails here and not in inspect.
    if (!found)
        throw HealthCheckError::requirementFailed(QStringLiteral("No tool call found for ") + client.name()
                                                  + QStringLiteral(" with model ") + model);
    checkUsageIf(checkUsage, firstReply);

    // The assistant message with the call must come before the tool message, and both carry the
    // same call id, because a chat backend matches a result to its call by that id. The model then
    // sees question, call and result, three messages in all.
    request.messages.append(ChatMessage(ChatMessage::Role::assistant, round.assistantText, std::nullopt, QList<ToolCall>{*found}));
    request.messages.append(ChatMessage(ChatMessage::Role::tool, round.result, std::nullopt, std::nullopt, found->id));
    auto second = readReply(client, request);
    const Reply secondReply = co_await std::move(second);
    const QString lowered = secondReply.text.toLower();
    // One expected text is enough. For the time tool "It is 6:01 PM" matches the second entry, and
    // "18:01:55" the first.
    if (std::none_of(round.expected.cbegin(), round.expected.cend(), [&](const QString &e) { return lowered.contains(e); }))
        throw HealthCheckError::assertionFailed(QStringLiteral("Response should contain '%1' or '%2', got: ")
                                                    .arg(round.expected.at(0), round.expected.at(1))
                                                + secondReply.text);
    checkUsageIf(checkUsage, secondReply);
}

// The get-weather call of a chunk: exactly one, named get_weather, for Shanghai.
ToolCall weatherCall(const QList<ToolCall> &calls)
{
    // Only one tool result is sent back in the second turn, so a second parallel call would remain
    // unanswered.
    if (calls.size() != 1)
        throw HealthCheckError::assertionFailed(QStringLiteral("Expected exactly 1 tool call, got %1").arg(calls.size()));
    const ToolCall &call = calls.first();
    if (call.function.name != QStringLiteral("get_weather"))
        throw HealthCheckError::assertionFailed(QStringLiteral("Expected function name 'get_weather', got '%1'").arg(nameOf(call)));
    if (!call.function.arguments)
        throw HealthCheckError::requirementFailed(QStringLiteral("Tool call arguments are nil"));
    // Arguments that are not JSON leave as the parser's DecodingError, not as a HealthCheckError,
    // so a caller that reports failures has to expect both.
    const Json arguments = json::parse(call.function.arguments->toUtf8());
    const QString city = json::required<QString>(arguments, "city");
    // Only these two spellings pass; "Shanghai, China" or "SHANGHAI" fails.
    if (city != QStringLiteral("Shanghai") && city != QStringLiteral("shanghai"))
        throw HealthCheckError::assertionFailed(QStringLiteral("Expected city 'Shanghai', got '%1'").arg(city));
    return call;
}

// The list must not be empty, which runToolRound ensures before calling. Unlike weatherCall this
// accepts further calls and looks only at the first.
ToolCall timeCall(const QList<ToolCall> &calls)
{
    const ToolCall &call = calls.first();
    if (call.function.name != QStringLiteral("current_time"))
        throw HealthCheckError::assertionFailed(
            QStringLiteral("Expected function name 'current_time', got '%1'").arg(nameOf(call)));
    return call;
}

// Reads a file compiled into the program through Qt's resource system. A missing resource is a
// HealthCheckError that names it, while one that cannot be opened gives a plain Error with Qt's
// text.
QByteArray resource(const char *name, const char *what)
{
    QFile file(QStringLiteral(":/llmclients/") + QLatin1String(name));
    if (!file.exists())
        throw HealthCheckError::requirementFailed(QStringLiteral("Default test %1 (%2) not found in bundle resources.")
                                                      .arg(QLatin1String(what), QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(file.errorString());
    return file.readAll();
}

// Accepts counts strictly between 0 and bound: with a bound of 300, 1 and 299 pass, 0 and 300
// fail. The name goes into the error text, so it should match the usage field being tested.
void checkTranscriptionCount(std::optional<std::int64_t> count, const char *name, std::int64_t bound, const QString &model)
{
    const QString field = QLatin1String(name);
    if (!count)
        throw HealthCheckError::invalidUsage(field + QStringLiteral(" missing from usage with model ") + model);
    if (*count <= 0)
        throw HealthCheckError::invalidUsage(field + QStringLiteral(" should be > 0, got %1").arg(*count));
    if (*count >= bound)
        throw HealthCheckError::invalidUsage(field + QStringLiteral(" should be < %1, got %2").arg(bound).arg(*count));
}

} // namespace

QString HealthCheckError::message() const
{
    return healthCheckErrorText(m_kind) + m_message;
}

// Tests presence first, then the prompt count, then the completion count, and throws at the first
// violation. Each count must be above 0 and below its limit, so a limit of 1 or less can never be
// met.
void HealthCheck::validateUsage(const std::optional<StreamUsage> &usage, std::int64_t maxPromptTokens,
                                std::int64_t maxCompletionTokens)
{
    if (!usage)
        throw HealthCheckError::invalidUsage(QStringLiteral("Usage information not provided"));
    if (usage->promptTokens <= 0)
        throw HealthCheckError::invalidUsage(QStringLiteral("Prompt tokens should be > 0, got %1").arg(usage->promptTokens));
    if (usage->promptTokens >= maxPromptTokens)
        throw HealthCheckError::invalidUsage(
            QStringLiteral("Prompt tokens should be < %1, got %2").arg(maxPromptTokens).arg(usage->promptTokens));
    if (usage->completionTokens <= 0)
        throw HealthCheckError::invalidUsage(
            QStringLiteral("Completion tokens should be > 0, got %1").arg(usage->completionTokens));
    if (usage->completionTokens >= maxCompletionTokens)
        throw HealthCheckError::invalidUsage(
            QStringLiteral("Completion tokens should be < %1, got %2").arg(maxCompletionTokens).arg(usage->completionTokens));
}

// The tool result says "sunny, 33℃", and the second reply must repeat either "sunny" or "33",
// which shows that the model read the result and did not just call the tool.
QCoro::Task<> HealthCheck::testToolCall(LLMClient &client, QString model, std::optional<double> temperature, bool checkUsage)
{
    auto round = runToolRound(client, std::move(model), temperature, checkUsage,
                              {weatherTool(), QStringLiteral("What's the weather of Shanghai"),
                               QStringLiteral("Let's check wether using get_weather"),
                               QString::fromUtf8("weather: sunny, 33℃"), {QStringLiteral("sunny"), QStringLiteral("33")}},
                              weatherCall);
    co_await std::move(round);
}

// The fixed time 18:01:55 is the tool's whole result. It is accepted in 24-hour or 12-hour form,
// so both expected texts must change together with it.
QCoro::Task<> HealthCheck::testTimeToolCall(LLMClient &client, QString model, std::optional<double> temperature,
                                            bool checkUsage)
{
    auto round = runToolRound(client, std::move(model), temperature, checkUsage,
                              {timeTool(), QStringLiteral("What's the time now?"),
                               QStringLiteral("Let's get time using current_time"), QStringLiteral("2025-04-15 18:01:55"),
                               {QStringLiteral("18:01"), QStringLiteral("6:01")}},
                              timeCall);
    co_await std::move(round);
}

namespace {

// One finished exchange followed by a new user turn, so the backend must accept history as well as
// a single question. The checks using it do not require "pong" in the answer, only enough text.
QList<ChatMessage> pingPong()
{
    return {message(ChatMessage::Role::user, QStringLiteral("replay ping")),
            message(ChatMessage::Role::assistant, QStringLiteral("ping")),
            message(ChatMessage::Role::user, QStringLiteral("replay pong"))};
}

} // namespace

QCoro::Task<> HealthCheck::testChat(LLMClient &client, QString model, std::int64_t maxTokens,
                                    std::optional<double> temperature, std::optional<ThinkingEffort> thinkingEffort,
                                    bool checkUsage)
{
    // The model name is copied, not moved, because requireContent names it in its error after the
    // reply has been read.
    ChatCompletionsRequest request = checkRequest(model, pingPong(), temperature.value_or(defaultTemperature));
    request.maxTokens = maxTokens;
    request.thinkingEffort = thinkingEffort;
    auto pending = readReply(client, std::move(request));
    const Reply reply = co_await std::move(pending);
    requireContent(reply, client, model);
    checkUsageIf(checkUsage, reply);
}

// Sets no thinking effort, so the request goes out with its default, and demands a reply that has
// text but no reasoning at all.
QCoro::Task<> HealthCheck::testNoReasoning(LLMClient &client, QString model, std::int64_t maxTokens,
                                           std::optional<double> temperature, bool checkUsage)
{
    ChatCompletionsRequest request = checkRequest(model, pingPong(), temperature.value_or(defaultTemperature));
    request.maxTokens = maxTokens;
    auto pending = readReply(client, std::move(request));
    const Reply reply = co_await std::move(pending);
    requireContent(reply, client, model);
    // Even one character of reasoning fails. The error quotes at most the first 100 characters,
    // since reasoning can run long.
    if (!reply.reasoning.isEmpty())
        throw HealthCheckError::assertionFailed(label(client, model)
                                                + QStringLiteral(" should not have reasoning content when thinkingEffort is .none, got: ")
                                                + firstCharacters(reply.reasoning, 100) + QStringLiteral("..."));
    checkUsageIf(checkUsage, reply);
}

// Judges only the reasoning and, if asked, the usage; the answer text may be anything. The
// question, in Chinese, asks how many steps it takes to put an elephant into a fridge.
QCoro::Task<> HealthCheck::testReasoning(LLMClient &client, QString model, std::optional<ThinkingEffort> thinkingEffort,
                                         std::int64_t maxTokens, std::optional<double> temperature, bool checkUsage)
{
    ChatCompletionsRequest request = checkRequest(model, {message(ChatMessage::Role::user, QString::fromUtf8("把大象装进冰箱需要几步？"))},
                                                  temperature.value_or(defaultTemperature));
    request.maxTokens = maxTokens;
    request.thinkingEffort = thinkingEffort;
    auto pending = readReply(client, std::move(request));
    const Reply reply = co_await std::move(pending);
    // Every provider must show reasoning here, whatever its name says.
    if (characterCount(reply.reasoning) < 2)
        throw HealthCheckError::assertionFailed(label(client, model) + QStringLiteral(" should have reasoning content"));
    checkUsageIf(checkUsage, reply);
}

QCoro::Task<> HealthCheck::testImageUnderstanding(LLMClient &client, QString model, QByteArray imageData,
                                                  bool requireReasoning, std::optional<double> temperature, bool checkUsage)
{
    // Has to be read from the bytes before they are moved into the message below; afterwards the
    // type would be guessed from moved-from data.
    const QString mimeType = imageMimeType(imageData);
    ChatCompletionsRequest request = checkRequest(
        model,
        {ChatMessage(ChatMessage::Role::user,
                     QList<MessageContent>{MessageContent::text(QStringLiteral("Just tell me the sentence in image, nothing else")),
                                           MessageContent::image(std::move(imageData), mimeType)})},
        temperature.value_or(defaultTemperature));
    request.maxTokens = 1000;
    auto pending = readReply(client, std::move(request));
    const Reply reply = co_await std::move(pending);
    // The wanted sentence is fixed, so a caller's own image must show "hello world" too. Case does
    // not matter, but a comma between the words makes the check fail.
    if (!reply.text.toLower().contains(QLatin1String("hello world")))
        throw HealthCheckError::invalidResponse(QStringLiteral("Expected 'hello world' in response, got: ") + reply.text);
    if (requireReasoning && characterCount(reply.reasoning) < 2)
        throw HealthCheckError::assertionFailed(label(client, model) + QStringLiteral(" should have reasoning content"));
    checkUsageIf(checkUsage, reply);
}

// Reads the stream to its end before judging anything. The order of the checks decides which error
// a caller sees: messages, done message, event types, text, and usage last. Usage is always
// required here, with no flag to skip it.
QCoro::Task<TranscriptionStreamDone> HealthCheck::testTranscription(const OpenAITranscriptionClient &client, QString model,
                                                                    QByteArray audioData, QString fileName,
                                                                    std::optional<QString> language,
                                                                    std::optional<QString> expectedText)
{
    auto pending = client.transcribe(OpenAITranscriptionRequest(model, std::move(fileName), std::move(audioData),
                                                                std::move(language), false));
    EventChannel<TranscriptionStreamMessage> messages = co_await std::move(pending);
    QList<TranscriptionStreamMessage> received;
    std::optional<TranscriptionStreamDone> lastDone;
    while (std::optional<TranscriptionStreamMessage> next = co_await messages.next()) {
        // Copied before the message is moved into the list, because asDone points into the
        // message. If several done messages arrive, the last one counts.
        if (const auto *done = next->asDone())
            lastDone = *done;
        received.append(std::move(*next));
    }
    if (received.isEmpty())
        throw HealthCheckError::assertionFailed(QStringLiteral("No transcription messages received with model ") + model);
    if (!lastDone)
        throw HealthCheckError::assertionFailed(QStringLiteral("Expected done transcription message with model ") + model);
    QString deltas;
    for (const TranscriptionStreamMessage &m : received) {
        // Checks each done message, not just the last. A type such as "transcript.text.done"
        // passes.
        if (const auto *done = m.asDone(); done && !done->type.contains(QLatin1String("transcript")))
            throw HealthCheckError::invalidResponse(QStringLiteral("Expected done type to contain 'transcript', got: ") + done->type);
        if (const auto *delta = m.asDelta()) {
            if (!delta->type.contains(QLatin1String("transcript")))
                throw HealthCheckError::invalidResponse(QStringLiteral("Expected chunk type to contain 'transcript', got: ")
                                                        + delta->type);
            deltas += delta->delta;
        }
    }
    // The done message's text wins; the joined deltas stand in when it is empty. Deltas "nice to "
    // and "meet you" then give "nice to meet you".
    const QString transcription = lastDone->text.isEmpty() ? deltas : lastDone->text;
    if (transcription.isEmpty())
        throw HealthCheckError::assertionFailed(QStringLiteral("Transcription is empty with model ") + model);
    if (expectedText && !transcription.toLower().contains(expectedText->toLower()))
        throw HealthCheckError::invalidResponse(QStringLiteral("Expected transcription to contain '") + *expectedText
                                                + QStringLiteral("', got: ") + transcription);
    if (!lastDone->usage)
        throw HealthCheckError::invalidUsage(
            QStringLiteral("Usage information missing from streaming transcription done message with model ") + model);
    const TranscriptionUsage &usage = *lastDone->usage;
    // These limits suit a short clip such as the bundled one; longer audio passed by a caller can
    // exceed them although the transcription is right.
    checkTranscriptionCount(usage.totalTokens, "totalTokens", 300, model);
    checkTranscriptionCount(usage.inputTokens, "inputTokens", 400, model);
    checkTranscriptionCount(usage.outputTokens, "outputTokens", 400, model);
    if (!usage.inputTokenDetails || !usage.inputTokenDetails->audioTokens)
        throw HealthCheckError::invalidUsage(QStringLiteral("Audio token details missing from usage with model ") + model);
    // Audio tokens have no upper bound of their own; a zero would mean that the sound was not
    // counted as input.
    if (*usage.inputTokenDetails->audioTokens <= 0)
        throw HealthCheckError::invalidUsage(
            QStringLiteral("audioTokens should be > 0, got %1").arg(*usage.inputTokenDetails->audioTokens));
    co_return *lastDone;
}

// The file name, language and expected sentence all belong to the bundled clip and must change
// with it. "Nice to meet you." passes, because case is ignored and text around the sentence is
// allowed.
QCoro::Task<TranscriptionStreamDone> HealthCheck::testDefaultTranscription(const OpenAITranscriptionClient &client, QString model)
{
    QByteArray audio = loadDefaultTestAudio();
    auto pending = testTranscription(client, std::move(model), std::move(audio), QStringLiteral("nice-to-meet-you.mp3"),
                                     QStringLiteral("en"), QStringLiteral("nice to meet you"));
    co_return co_await std::move(pending);
}

// Only the first image is examined; further ones are neither decoded nor counted. Decoding shows
// that the data is base64, not that it is a picture.
QCoro::Task<> HealthCheck::testImageGeneration(ImageClient &client, QString prompt, QString model)
{
    auto pending = client.generateImages(std::move(prompt), std::move(model));
    const QList<GeneratedImage> images = co_await std::move(pending);
    if (images.isEmpty())
        throw HealthCheckError::assertionFailed(QStringLiteral("No images generated"));
    const GeneratedImage &first = images.first();
    if (first.base64Data.isEmpty())
        throw HealthCheckError::assertionFailed(QStringLiteral("Generated image data is empty"));
    const std::optional<QByteArray> decoded = decodeStrictBase64(first.base64Data.toLatin1());
    if (!decoded)
        throw HealthCheckError::assertionFailed(QStringLiteral("Base64 data should be decodable"));
    // Comes after the test for nullopt, since decoded may only be dereferenced once it holds a
    // value.
    if (decoded->isEmpty())
        throw HealthCheckError::assertionFailed(QStringLiteral("Decoded image data should not be empty"));
}

// Every image in the stream must be non-empty, decodable base64, and the first bad one ends the
// check. A stream that closes without any image fails as well.
QCoro::Task<> HealthCheck::testStreamedImageGeneration(ImageClient &client, QString prompt, QString model)
{
    auto pending = client.streamImages(std::move(prompt), std::move(model));
    EventChannel<GeneratedImage> images = co_await std::move(pending);
    bool received = false;
    while (std::optional<GeneratedImage> image = co_await images.next()) {
        if (image->base64Data.isEmpty())
            throw HealthCheckError::assertionFailed(QStringLiteral("Streamed image data is empty"));
        if (!decodeStrictBase64(image->base64Data.toLatin1()))
            throw HealthCheckError::assertionFailed(QStringLiteral("Streamed base64 data should be decodable"));
        received = true;
    }
    if (!received)
        throw HealthCheckError::assertionFailed(QStringLiteral("No images received from streaming"));
}

// Always checks usage and passes no temperature, so the default of 0.9 applies.
QCoro::Task<> HealthCheck::testDefaultImageUnderstanding(LLMClient &client, QString model, bool requireReasoning)
{
    QByteArray image = loadDefaultTestImage();
    auto pending = testImageUnderstanding(client, std::move(model), std::move(image), requireReasoning, std::nullopt, true);
    co_await std::move(pending);
}

// The misspelt "morming" is the test input and must stay: with the right spelling, a model that
// ignores the system prompt and echoes the user would pass.
QCoro::Task<> HealthCheck::testSystemPrompt(LLMClient &client, QString model, std::optional<double> temperature,
                                            bool checkUsage)
{
    ChatCompletionsRequest request = checkRequest(model,
                                                  {message(ChatMessage::Role::system, QStringLiteral("fix typo")),
                                                   message(ChatMessage::Role::user, QStringLiteral("good morming"))},
                                                  temperature.value_or(defaultTemperature));
    request.maxTokens = 1000;
    auto pending = readReply(client, std::move(request));
    const Reply reply = co_await std::move(pending);
    if (!reply.text.toLower().contains(QLatin1String("good morning")))
        throw HealthCheckError::assertionFailed(QStringLiteral("Expected response to contain 'good morning', got: ") + reply.text);
    checkUsageIf(checkUsage, reply);
}

// Returns the last chunk so that the caller can examine more than the text. The temperature is
// fixed and cannot be passed in.
QCoro::Task<StreamChunk> HealthCheck::testServerSearch(LLMClient &client, QString model, QString query, QString expectedText,
                                                       bool checkUsage)
{
    ChatCompletionsRequest request = checkRequest(model, {message(ChatMessage::Role::user, query)}, 0.7);
    request.serverTools = QList<ChatCompletionsRequest::ServerTool>{ChatCompletionsRequest::ServerTool::search};
    auto pending = readReply(client, std::move(request));
    const Reply reply = co_await std::move(pending);
    // Tested before the text, so an empty stream is reported as such and not as a missing expected
    // text; it also makes the dereference at the end valid.
    if (!reply.last)
        throw HealthCheckError::requirementFailed(QStringLiteral("No chunks received from server search"));
    if (!reply.text.toLower().contains(expectedText.toLower()))
        throw HealthCheckError::assertionFailed(QStringLiteral("Expected '") + expectedText + QStringLiteral("' in response, got: ")
                                                + firstCharacters(reply.text, 200) + QStringLiteral("..."));
    // The prompt may reach 49999 tokens here instead of 9999; the completion bound is unchanged.
    checkUsageIf(checkUsage, reply, 50000);
    co_return *reply.last;
}

// Throws when the resource is missing, so the default image check fails before any request is
// sent.
QByteArray loadDefaultTestImage()
{
    return resource("hello-world.png", "image");
}

QByteArray loadDefaultTestAudio()
{
    return resource("nice-to-meet-you.mp3", "audio");
}

} // namespace velmora
