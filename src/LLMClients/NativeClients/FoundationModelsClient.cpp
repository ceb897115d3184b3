/*
 * Runs chat requests against an on-device language model and turns its growing text snapshots into
 * stream events. streamingEvents checks availability, splits the conversation into a prompt and a
 * session transcript, and starts the model. The coroutine produce then reads snapshots and feeds
 * the returned channel until the text ends, the model asks for tools, or an error occurs. Errors
 * before the channel exists are thrown from the awaited task; later ones travel through the
 * channel.
 */
#include "LLMClients/NativeClients/FoundationModelsClient.h"

#include "Foundation/Json.h"
#include "LLMClients/Graphemes.h"
#include "OpenAISDK/OpenAIError.h"

#include <QUuid>

namespace velmora {

namespace {

using Model = OnDeviceLanguageModel;
using Entry = Model::Entry;

// The default model, which reports itself unavailable, so FoundationModelsClient turns requests
// away before it would call streamResponse.
class NoOnDeviceModel final : public OnDeviceLanguageModel {
public:
    Availability availability() const override { return Availability::unavailable; }
    QCoro::Task<EventChannel<QString>> streamResponse(Session, QString, Options) override
    {
        throw OpenAIError::httpError(503, QStringLiteral("Model Not available"));
        // Never reached, but it makes the function a coroutine, so the error surfaces when the
        // task is awaited instead of at the call.
        co_return {};
    }
};

// Gives the text of the 503 error. The available case is listed only to complete the switch; the
// caller asks for a message just when the model is not available.
QString unavailableMessage(Model::Availability availability)
{
    switch (availability) {
    case Model::Availability::deviceNotEligible: return QStringLiteral("Device Not Eligible");
    case Model::Availability::notEnabled: return QStringLiteral("Apple Intelligence Not Enabled");
    case Model::Availability::modelNotReady: return QStringLiteral("Model Not Ready");
    case Model::Availability::available:
    case Model::Availability::unavailable: break;
    }
    return QStringLiteral("Model Not available");
}

QString freshId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Keeps the arguments unchanged only if they parse as a JSON object. Missing, empty or malformed
// text, and valid JSON of another kind such as [1], all become an empty object, so the transcript
// holds an object for each call.
QString argumentsOf(const ToolCall &call)
{
    const QString text = call.function.arguments.value_or(QString());
    try {
        if (!text.isEmpty() && json::parse(text.toUtf8()).is_object())
            return text;
    } catch (const DecodingError &) {
    }
    return QStringLiteral("{}");
}

// Snapshots to text deltas; tool calls the model made end the reply with
// "tool_calls" instead of a failure.
QCoro::Task<> produce(EventChannel<QString> snapshots, ChannelProducer<StreamingEventType> out)
{
    try {
        // Sent before the first snapshot, so even a reply without text opens its text block.
        out.yield(StreamingEventType::textStart(0));
        QString previous;
        qsizetype previousLength = 0;
        // The inner try catches only the tool-call interception, which is a normal end of the
        // reply; other exceptions fall through to the outer handler and fail the channel.
        try {
            while (std::optional<QString> content = co_await snapshots.next(out.stopToken())) {
                const qsizetype length = characterCount(*content);
                // Snapshots hold the whole text so far. After "Hel" (3 characters), "Hello" (5)
                // yields the delta "lo"; a snapshot that has not grown yields nothing.
                if (length > previousLength)
                    out.yield(StreamingEventType::textDelta(afterCharacters(*content, previousLength), 0));
                previous = std::move(*content);
                previousLength = length;
            }
        } catch (const Model::ToolCallsIntercepted &intercepted) {
            for (qsizetype i = 0; i < intercepted.calls.size(); ++i) {
                ToolCall call;
                // Calls are numbered from 100, apart from the text at index 0: two calls get 100
                // and 101.
                call.index = 100 + i;
                // Each call gets a new id, which a later tool message can quote so that toolName
                // finds the call again.
                call.id = freshId();
                call.function.name = intercepted.calls[i].name;
                call.function.arguments = intercepted.calls[i].arguments;
                // The arguments are already complete, so start and end follow each other with no
                // deltas between.
                out.yield(StreamingEventType::toolCallStart(100 + i, call));
                out.yield(StreamingEventType::toolCallEnd(100 + i, call));
            }
            out.yield(StreamingEventType::done(QStringLiteral("tool_calls")));
            out.finish();
            co_return;
        }
        out.yield(StreamingEventType::done(QStringLiteral("stop")));
        out.finish();
    } catch (...) {
        // Nobody awaits this coroutine, so the channel is the way an error reaches the reader.
        out.fail(std::current_exception());
    }
}

} // namespace

std::shared_ptr<OnDeviceLanguageModel> OnDeviceLanguageModel::platformDefault()
{
    return std::make_shared<NoOnDeviceModel>();
}

FoundationModelsClient::FoundationModelsClient(std::shared_ptr<OnDeviceLanguageModel> model) : m_model(std::move(model)) {}

QCoro::Task<QStringList> FoundationModelsClient::fetchModels()
{
    co_return QStringList{modelID()};
}

QString FoundationModelsClient::toolName(const QString &callId, const QList<ChatMessage> &history)
{
    // Searches from the newest message back, so an id used twice resolves to the later message's
    // call. A call without a name, or an id that is not found, gives "unknown".
    for (auto message = history.crbegin(); message != history.crend(); ++message)
        for (const ToolCall &call : message->toolCalls.value_or(QList<ToolCall>{}))
            if (call.id == callId)
                return call.function.name.value_or(QStringLiteral("unknown"));
    return QStringLiteral("unknown");
}

// For system S, user A, assistant B, user C, the transcript holds S as instructions, A as a prompt
// and B as a response, while C is left out because it is passed to the model separately. newId
// supplies the entry ids, so a caller can make them predictable.
OnDeviceLanguageModel::Session FoundationModelsClient::makeSession(const ChatCompletionsRequest &request,
                                                                   const std::function<QString()> &newId)
{
    QStringList instructions;
    QList<ChatMessage> history;
    for (const ChatMessage &message : request.messages) {
        // System messages are collected from anywhere in the conversation and joined by line
        // breaks into one entry at the front.
        if (message.role == u"system")
            instructions.append(MessageContent::joinedText(message.contents));
        else
            history.append(message);
    }
    if (!history.isEmpty())
        history.removeLast(); // the prompt

    Model::Session session;
    for (const auto &tool : request.tools.value_or(QList<ChatCompletionsRequest::Tool>{}))
        session.tools.append({tool.function.name, tool.function.description.value_or(QString()),
                              tool.function.parameters ? QString::fromUtf8(tool.function.parameters->toJsonText())
                                                       : QStringLiteral("{}")});
    const QString joined = instructions.join(u'\n');
    if (history.isEmpty() && joined.isEmpty() && session.tools.isEmpty())
        return session;

    if (!joined.isEmpty())
        session.transcript.append({Entry::Kind::instructions, newId(), joined, {}, {}});
    for (const ChatMessage &message : history) {
        const QString text = MessageContent::joinedText(message.contents);
        if (message.role == u"user") {
            session.transcript.append({Entry::Kind::prompt, newId(), text, {}, {}});
        } else if (message.role == u"assistant") {
            // An assistant turn with both text and calls becomes two entries, the response before
            // the tool calls.
            if (!text.isEmpty())
                session.transcript.append({Entry::Kind::response, newId(), text, {}, {}});
            QList<Entry::Call> calls;
            for (const ToolCall &call : message.toolCalls.value_or(QList<ToolCall>{}))
                if (call.id && call.function.name)
                    calls.append({*call.id, *call.function.name, argumentsOf(call)});
            if (!calls.isEmpty())
                session.transcript.append({Entry::Kind::toolCalls, newId(), {}, {}, std::move(calls)});
        } else if (message.role == u"tool") {
            const QString id = message.toolCallId.value_or(QString());
            // The entry reuses the call's id, which ties the output to its call; a new id is made
            // only when the message names none.
            session.transcript.append({Entry::Kind::toolOutput, message.toolCallId ? id : newId(), text,
                                       toolName(id, history), {}});
        }
    }
    return session;
}

QCoro::Task<EventChannel<StreamingEventType>> FoundationModelsClient::streamingEvents(ChatCompletionsRequest request)
{
    const Model::Availability availability = m_model->availability();
    // Checked before anything is built, so an unavailable model costs no session and the caller
    // gets a plain 503.
    if (availability != Model::Availability::available)
        throw OpenAIError::httpError(503, unavailableMessage(availability));
    // The newest message that is not a system message becomes the prompt whatever its role, so a
    // tool result can be one. A conversation of system messages alone, or an empty one, is refused
    // with 400.
    const auto prompt = std::find_if(request.messages.crbegin(), request.messages.crend(),
                                     [](const ChatMessage &m) { return m.role != u"system"; });
    if (prompt == request.messages.crend())
        throw OpenAIError::httpError(400, QStringLiteral("No user message provided"));
    const QString promptText = MessageContent::joinedText(prompt->contents);
    Model::Session session = makeSession(request, &freshId);
    Model::Options options{request.temperature, request.maxTokens ? std::optional<qint64>(*request.maxTokens) : std::nullopt};
    // The local pointer keeps the model alive while the coroutine is suspended, even if the client
    // is destroyed meanwhile.
    const std::shared_ptr<OnDeviceLanguageModel> model = m_model;
    EventChannel<QString> snapshots = co_await model->streamResponse(std::move(session), promptText, options);
    auto [channel, producer] = EventChannel<StreamingEventType>::create();
    // Started but not awaited, so the caller receives the channel while the reply is still being
    // produced.
    produce(std::move(snapshots), std::move(producer));
    co_return std::move(channel);
}

} // namespace velmora
