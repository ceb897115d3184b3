/*
 * Answers chat requests with a language model on the device. streamingEvents checks that the model
 * is available, takes the last message that is not a system one as the prompt, and has makeSession
 * turn the rest into a transcript and the tools into proxies, whose JSON schemas are converted and
 * checked for name clashes. A proxy does not run its tool: it records the call in a collector
 * shared with produce and throws. produce, reading the model's text, recognises that exception and
 * reports the recorded calls as tool-call events, leaving their execution to the receiver.
 */
#include "LLMClients/NativeClients/SystemModelClient.h"

#include "Foundation/Json.h"
#include "Foundation/UuidText.h"
#include "LLMClients/Graphemes.h"
#include "OpenAISDK/OpenAIError.h"

#include <QCoreApplication>
#include <QHash>
#include <QUuid>

namespace velmora {

namespace {

using Model = OnDeviceLanguageModel;
using Entry = Model::Entry;

// The model platformDefault hands out. It reports itself unavailable, so streamingEvents refuses
// with a 503 before streamResponse is reached.
class NoOnDeviceModel final : public OnDeviceLanguageModel {
public:
    Availability availability() const override { return Availability::unavailable; }
    QCoro::Task<EventChannel<QString>> streamResponse(Session, QString, Options) override
    {
        throw OpenAIError::httpError(503, QStringLiteral("Model Not available"));
        // Cannot be reached, but makes the function a coroutine, so the exception surfaces when
        // the task is awaited and not at the call.
        co_return {};
    }
};

QString unavailableMessage(Model::Availability availability)
{
    switch (availability) {
    case Model::Availability::deviceNotEligible: return QStringLiteral("Device Not Eligible");
    case Model::Availability::notEnabled: return QStringLiteral("System Model Not Enabled");
    case Model::Availability::modelNotReady: return QStringLiteral("Model Not Ready");
    case Model::Availability::available:
    case Model::Availability::unavailable: break;
    }
    return QStringLiteral("Model Not available");
}

QString freshId()
{
    return newUuidText();
}

// Missing or malformed arguments give empty content, so one bad call in the history does not fail
// the whole request.
GeneratedContent argumentsOf(const ToolCall &call)
{
    try {
        if (call.function.arguments)
            return GeneratedContent::fromJson(*call.function.arguments);
    } catch (const DecodingError &) {
    }
    return GeneratedContent();
}

// Every named schema under schema, each name once: two different schemas of
// one name, or a choice of nothing, cannot be told apart by the model.
void checkNames(const DynamicGenerationSchema &schema, QHash<QString, const DynamicGenerationSchema *> &named)
{
    using Kind = DynamicGenerationSchema::Kind;
    if (schema.kind == Kind::anyOf && schema.choices.isEmpty())
        throw GenerationSchema::SchemaError(QStringLiteral("The choice %1 offers nothing").arg(schema.name));
    // Names are compared for objects and choices alone; scalars and arrays are built without one
    // and would otherwise all share the empty name.
    if (schema.kind == Kind::object || schema.kind == Kind::anyOf) {
        const auto seen = named.constFind(schema.name);
        // Compared by value: the same schema may appear twice under one name, but a differing one
        // is refused.
        if (seen != named.cend() && !(**seen == schema))
            throw GenerationSchema::SchemaError(QStringLiteral("Two schemas are named %1").arg(schema.name));
        named.insert(schema.name, &schema);
    }
    for (const auto &property : schema.properties)
        checkNames(property.schema, named);
    for (const auto &item : schema.items)
        checkNames(item, named);
}

// Snapshots to text deltas; tool calls the model made end the reply with
// "tool_calls" instead of a failure.
QCoro::Task<> produce(EventChannel<QString> snapshots, std::shared_ptr<ToolCallCollector> collector,
                      ChannelProducer<StreamingEventType> out)
{
    // The task is started without being awaited, so this outer handler is the way a failure
    // reaches the reader of the events.
    try {
        // Sent before the first snapshot is awaited, so a reply made of tool calls alone also
        // begins with a text start.
        out.yield(StreamingEventType::textStart(0));
        QString previous;
        qsizetype previousLength = 0;
        try {
            while (std::optional<QString> content = co_await snapshots.next(out.stopToken())) {
                const qsizetype length = characterCount(*content);
                // A snapshot holds the whole text so far: after "Hel", the snapshot "Hello" has
                // length 5 against 3 and sends "lo". One of unchanged length sends nothing.
                if (length > previousLength)
                    out.yield(StreamingEventType::textDelta(afterCharacters(*content, previousLength), 0));
                previous = std::move(*content);
                previousLength = length;
            }
        } catch (const Model::ToolCallError &failure) {
            // The type behind an exception_ptr can be learned just by rethrowing it. A missing
            // cause, or one of another type, leaves this false.
            bool intercepted = false;
            try {
                if (failure.underlyingError)
                    std::rethrow_exception(failure.underlyingError);
            } catch (const ToolCallInterceptedError &) {
                intercepted = true;
            } catch (...) {
            }
            // The inner handlers have ended by now, so the bare throw passes on the ToolCallError
            // itself and not its cause.
            if (!intercepted)
                throw; // a tool that really failed: the reply fails with it
            const QList<ToolCallCollector::InterceptedCall> calls = collector->calls();
            for (qsizetype i = 0; i < calls.size(); ++i) {
                ToolCall call;
                // Calls are numbered from 100: the first of two gets 100, the second 101. Start
                // and end must use the same number.
                call.index = 100 + i;
                // The collector holds names and arguments but no ids, so one is made here. Both
                // events carry this same call, and with it the same id and the complete arguments;
                // no delta is needed between them.
                call.id = freshId();
                call.function.name = calls[i].name;
                call.function.arguments = calls[i].arguments;
                out.yield(StreamingEventType::toolCallStart(100 + i, call));
                out.yield(StreamingEventType::toolCallEnd(100 + i, call));
            }
            // Finishing and returning here keeps the "stop" below from following "tool_calls".
            out.yield(StreamingEventType::done(QStringLiteral("tool_calls")));
            out.finish();
            co_return;
        }
        out.yield(StreamingEventType::done(QStringLiteral("stop")));
        out.finish();
    } catch (...) {
        out.fail(std::current_exception());
    }
}

} // namespace

std::shared_ptr<OnDeviceLanguageModel> OnDeviceLanguageModel::platformDefault()
{
    return std::make_shared<NoOnDeviceModel>();
}

DynamicGenerationSchema DynamicGenerationSchema::object(QString name, std::optional<QString> description,
                                                        std::vector<Property> properties)
{
    DynamicGenerationSchema schema;
    schema.kind = Kind::object;
    schema.name = std::move(name);
    schema.description = std::move(description);
    schema.properties = std::move(properties);
    return schema;
}

DynamicGenerationSchema DynamicGenerationSchema::anyOf(QString name, std::optional<QString> description, QStringList choices)
{
    DynamicGenerationSchema schema;
    schema.kind = Kind::anyOf;
    schema.name = std::move(name);
    schema.description = std::move(description);
    schema.choices = std::move(choices);
    return schema;
}

DynamicGenerationSchema DynamicGenerationSchema::array(DynamicGenerationSchema item)
{
    DynamicGenerationSchema schema;
    schema.kind = Kind::array;
    schema.items.push_back(std::move(item));
    return schema;
}

DynamicGenerationSchema DynamicGenerationSchema::value(Kind kind)
{
    DynamicGenerationSchema schema;
    schema.kind = kind;
    return schema;
}

GenerationSchema GenerationSchema::make(DynamicGenerationSchema root, std::vector<DynamicGenerationSchema> dependencies)
{
    // Holds pointers into root and dependencies, so both must stay where they are until the checks
    // are over; they are moved into the result just after that.
    QHash<QString, const DynamicGenerationSchema *> named;
    checkNames(root, named);
    for (const auto &dependency : dependencies)
        checkNames(dependency, named);
    return GenerationSchema{std::move(root), std::move(dependencies)};
}

GeneratedContent GeneratedContent::fromJson(const QString &json)
{
    return GeneratedContent(JSONValue::parse(json.toUtf8()));
}

QString GeneratedContent::jsonString() const
{
    return QString::fromUtf8(value.toJsonText());
}

// Converts a JSON Schema recursively. Nested names are built from the path, which keeps equal
// property names at different places apart for checkNames: in a tool "find", the property "tags"
// is named "find_tags" and its items "find_tags_item".
DynamicGenerationSchema makeDynamicSchema(const QString &name, const JSONValue &json)
{
    using Schema = DynamicGenerationSchema;
    using Kind = Schema::Kind;
    // All or nothing: one entry that is not text makes the whole list absent. {"type": "integer",
    // "enum": [1, 2]} therefore falls through to a plain integer.
    const auto texts = [](const JSONValue *member) -> std::optional<QStringList> {
        if (!member || !member->asArray())
            return std::nullopt;
        QStringList list;
        for (const JSONValue &item : *member->asArray()) {
            if (!item.asString())
                return std::nullopt;
            list.append(*item.asString());
        }
        return list;
    };
    const auto text = [](const JSONValue *member) {
        return member && member->asString() ? std::optional(*member->asString()) : std::nullopt;
    };

    // Tested before the type, so a string with listed values becomes a choice and not free text.
    if (const auto choices = texts(json.member(u"enum")))
        return Schema::anyOf(name, std::nullopt, *choices);
    const QString type = text(json.member(u"type")).value_or(QStringLiteral("object"));
    if (type == u"string")
        return Schema::value(Kind::string);
    if (type == u"integer")
        return Schema::value(Kind::integer);
    if (type == u"number")
        return Schema::value(Kind::number);
    if (type == u"boolean")
        return Schema::value(Kind::boolean);
    if (type == u"array") {
        const JSONValue *items = json.member(u"items");
        // An array that does not describe its items is taken as a list of strings.
        return Schema::array(items && items->asObject() ? makeDynamicSchema(name + QStringLiteral("_item"), *items)
                                                         : Schema::value(Kind::string));
    }
    // Types not handled above, such as "null", are offered as text so that the rest of the schema
    // can still be used.
    if (type != u"object")
        return Schema::value(Kind::string);

    // Without a usable "required" list, all the properties count as optional.
    const QStringList required = texts(json.member(u"required")).value_or(QStringList());
    std::vector<Schema::Property> properties;
    if (const JSONValue *members = json.member(u"properties"); members && members->asObject()) {
        for (const auto &[key, value] : *members->asObject()) {
            // JSON Schema also allows true or false in place of a schema; such a property is left
            // out.
            if (!value.asObject())
                continue;
            properties.push_back({key, text(value.member(u"description")),
                                  makeDynamicSchema(name + QLatin1Char('_') + key, value), !required.contains(key)});
        }
    }
    return Schema::object(name, text(json.member(u"description")), std::move(properties));
}

void ToolCallCollector::record(QString name, QString arguments)
{
    // Proxies of one session share this collector, so both adding and reading take the lock.
    const std::lock_guard lock(m_lock);
    m_calls.append({std::move(name), std::move(arguments)});
}

QList<ToolCallCollector::InterceptedCall> ToolCallCollector::calls() const
{
    const std::lock_guard lock(m_lock);
    // Returns a copy, so the caller can go through it without holding the lock.
    return m_calls;
}

FoundationModelToolProxy::FoundationModelToolProxy(QString name, QString description, GenerationSchema parameters,
                                                   std::shared_ptr<ToolCallCollector> collector)
    : m_name(std::move(name)), m_description(std::move(description)), m_parameters(std::move(parameters)),
      m_collector(std::move(collector))
{
}

// Gives null when the schema's names clash or a choice is empty. makeSession then leaves that tool
// out, and the request goes on with the others.
std::shared_ptr<FoundationModelToolProxy> FoundationModelToolProxy::make(const ChatCompletionsRequest::Tool &tool,
                                                                         std::shared_ptr<ToolCallCollector> collector)
{
    const QString &name = tool.function.name;
    const auto &parameters = tool.function.parameters;
    // A tool without a parameter object still needs a schema, so it gets an object without
    // properties.
    DynamicGenerationSchema root = parameters && parameters->asObject()
                                       ? makeDynamicSchema(name, *parameters)
                                       : DynamicGenerationSchema::object(name, std::nullopt, {});
    try {
        return std::make_shared<FoundationModelToolProxy>(name, tool.function.description.value_or(QString()),
                                                          GenerationSchema::make(std::move(root)), std::move(collector));
    } catch (const GenerationSchema::SchemaError &) {
        return nullptr;
    }
}

QString FoundationModelToolProxy::call(const GeneratedContent &arguments)
{
    // Recording has to come before the throw: produce reads the collector once the exception has
    // reached it. No result is ever returned to the model.
    m_collector->record(m_name, arguments.jsonString());
    throw ToolCallInterceptedError();
}

QString SystemModelClient::displayName()
{
    return QCoreApplication::translate("SystemModelClient", "System Model");
}

SystemModelClient::SystemModelClient(std::shared_ptr<OnDeviceLanguageModel> model) : m_model(std::move(model)) {}

QCoro::Task<QStringList> SystemModelClient::fetchModels()
{
    co_return QStringList{modelID()};
}

// Searches from the newest message back, so when an id was used twice the latest call gives the
// name. "unknown" stands for a call that is not found or has no name.
QString SystemModelClient::toolName(const QString &callId, const QList<ChatMessage> &history)
{
    for (auto message = history.crbegin(); message != history.crend(); ++message)
        for (const ToolCall &call : message->toolCalls.value_or(QList<ToolCall>{}))
            if (call.id == callId)
                return call.function.name.value_or(QStringLiteral("unknown"));
    return QStringLiteral("unknown");
}

OnDeviceLanguageModel::Session SystemModelClient::makeSession(const ChatCompletionsRequest &request,
                                                                   const std::shared_ptr<ToolCallCollector> &collector,
                                                                   const std::function<QString()> &newId)
{
    QStringList instructions;
    QList<ChatMessage> history;
    // System messages are gathered in their order from anywhere in the conversation and joined
    // into one instructions entry. That leaves the last element of history as the very message
    // streamingEvents picks as the prompt, which is why it is removed below.
    for (const ChatMessage &message : request.messages) {
        if (message.role == u"system")
            instructions.append(MessageContent::joinedText(message.contents));
        else
            history.append(message);
    }
    if (!history.isEmpty())
        history.removeLast(); // the prompt

    Model::Session session;
    for (const auto &tool : request.tools.value_or(QList<ChatCompletionsRequest::Tool>{}))
        if (auto proxy = FoundationModelToolProxy::make(tool, collector))
            session.tools.append(std::move(proxy));
    const QString joined = instructions.join(u'\n');
    if (history.isEmpty() && joined.isEmpty() && session.tools.isEmpty())
        return session;

    // Added ahead of the history, so instructions open the transcript even if the system message
    // came late in the chat.
    if (!joined.isEmpty())
        session.transcript.append({Entry::Kind::instructions, newId(), joined, {}, {}});
    for (const ChatMessage &message : history) {
        const QString text = MessageContent::joinedText(message.contents);
        if (message.role == u"user") {
            session.transcript.append({Entry::Kind::prompt, newId(), text, {}, {}});
        } else if (message.role == u"assistant") {
            // A message that did nothing but call tools has no text and gets no response entry.
            // One with both becomes two entries, the text before the calls.
            if (!text.isEmpty())
                session.transcript.append({Entry::Kind::response, newId(), text, {}, {}});
            QList<Entry::Call> calls;
            // An entry needs both id and name, so calls lacking either are skipped.
            for (const ToolCall &call : message.toolCalls.value_or(QList<ToolCall>{}))
                if (call.id && call.function.name)
                    calls.append({*call.id, *call.function.name, argumentsOf(call)});
            if (!calls.isEmpty())
                session.transcript.append({Entry::Kind::toolCalls, newId(), {}, {}, std::move(calls)});
        } else if (message.role == u"tool") {
            const QString id = message.toolCallId.value_or(QString());
            // The output takes the call's id as its own, which ties it to the call; a new id is
            // made just when the message names none. The tool's name is found by looking that id
            // up in the history.
            session.transcript.append({Entry::Kind::toolOutput, message.toolCallId ? id : newId(), text,
                                       toolName(id, history), {}});
        }
    }
    return session;
}

QCoro::Task<EventChannel<StreamingEventType>> SystemModelClient::streamingEvents(ChatCompletionsRequest request)
{
    const Model::Availability availability = m_model->availability();
    if (availability != Model::Availability::available)
        throw OpenAIError::httpError(503, unavailableMessage(availability));
    // Any role but system will do: after a tool has run, the last message is its output, and that
    // text becomes the prompt.
    const auto prompt = std::find_if(request.messages.crbegin(), request.messages.crend(),
                                     [](const ChatMessage &m) { return m.role != u"system"; });
    if (prompt == request.messages.crend())
        throw OpenAIError::httpError(400, QStringLiteral("No user message provided"));
    const QString promptText = MessageContent::joinedText(prompt->contents);
    // Shared between the proxies in the session, which fill it, and produce, which reads it after
    // an intercepted call.
    auto collector = std::make_shared<ToolCallCollector>();
    Model::Session session = makeSession(request, collector, &freshId);
    Model::Options options{request.temperature, request.maxTokens ? std::optional<qint64>(*request.maxTokens) : std::nullopt};
    // A copy in the coroutine's frame keeps the model alive across the await, even if this client
    // is destroyed meanwhile.
    const std::shared_ptr<OnDeviceLanguageModel> model = m_model;
    EventChannel<QString> snapshots = co_await model->streamResponse(std::move(session), promptText, options);
    auto [channel, producer] = EventChannel<StreamingEventType>::create();
    // Runs on unawaited, so the caller receives the channel while the model is still writing.
    produce(std::move(snapshots), std::move(collector), std::move(producer));
    co_return std::move(channel);
}

} // namespace velmora
