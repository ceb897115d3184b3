/*
 * Carries a chat to the Reka endpoint and turns the streamed answer into normalized events.
 * streamingEvents builds the body, sends it with validate judging the response, and leaves the
 * reading to readReply, a task that feeds the lines to a RekaEventMapper made for that one reply.
 * The mapper remembers the last text it saw and whether text has begun, so lines must reach it in
 * order. fetchModels shares the key header, the idle timeout and validate with the chat. Optional
 * JSON fields are looked up through member and optionalText, for which null counts as absent.
 */
#include "LLMClients/NativeClients/RekaClient.h"

#include "Foundation/EventStreamReader.h"
#include "Foundation/HttpClient.h"
#include "Foundation/Json.h"
#include "LLMClients/Graphemes.h"
#include "LLMClients/ModuleLogger.h"
#include "OpenAISDK/OpenAIError.h"
#include "OpenAISDK/OpenAIErrorResponse.h"
#include "OpenAISDK/RecordJson.h"
#include "OpenAISDK/SdkRequest.h"

#include <algorithm>

namespace velmora {

namespace {

using namespace std::chrono_literals;

constexpr auto rekaIdleTimeout = 60s;
constexpr qsizetype modelListLimit = 4 * 1024 * 1024;

QString writtenRole(const QString &role)
{
    return role == u"system" ? QStringLiteral("user") : role;
}

// The value under a snake_case key or its camel-case form, as the vendor's
// decoder reads both.
const Json *member(const Json &object, const char *snake, const char *camel)
{
    if (!object.is_object())
        return nullptr;
    // A null under the first spelling does not end the search: {"finish_reason": null,
    // "finishReason": "stop"} still gives "stop".
    for (const char *key : {snake, camel}) {
        const auto it = object.find(key);
        if (it != object.end() && !it->is_null())
            return &*it;
    }
    return nullptr;
}

// Absent and null both give nullopt; a value that is there has to decode as text. Callers that
// need the field throw for themselves.
std::optional<QString> optionalText(const Json &object, const char *snake, const char *camel, const QString &path)
{
    const Json *value = member(object, snake, camel);
    if (!value)
        return std::nullopt;
    return json::decode<QString>(*value, path.toStdString());
}

OpenAIError streamingError()
{
    return OpenAIError::apiError({{std::nullopt, std::nullopt, QStringLiteral("Streaming error")}, std::nullopt});
}

// Gives nullopt both for bytes that are not JSON and for JSON of another shape, so validate and
// the mapper can try it on whatever arrives and go on when it does not match.
std::optional<OpenAIErrorResponse> errorBody(QByteArrayView bytes)
{
    try {
        return OpenAIErrorResponse::fromJson(json::parse(std::string_view(bytes.data(), size_t(bytes.size()))));
    } catch (const DecodingError &) {
        return std::nullopt;
    }
}

// Nobody awaits this task, so it takes its arguments by value to own them for its whole run, and
// hands any exception to the channel, where the reader of the events meets it. The sink's
// reference to out stays valid because both live in this coroutine's frame.
QCoro::Task<> readReply(HttpResponse response, std::stop_token stop, ChannelProducer<StreamingEventType> out)
{
    try {
        RekaEventMapper mapper([&out](StreamingEventType &&event) { out.yield(std::move(event)); });
        co_await readEventStream(std::move(response), rekaIdleTimeout, std::move(stop), [&mapper](QByteArrayView line) {
            mapper.line(line);
            return !line.trimmed().isEmpty();
        });
        out.finish();
    } catch (...) {
        out.fail(std::current_exception());
    }
}

} // namespace

QString RekaClient::defaultBaseURL()
{
    return QStringLiteral("https://api.reka.ai");
}

RekaClient::RekaClient(QString apiKey, QStringList customModels, QString baseURL)
    : m_apiKey(std::move(apiKey))
    , m_customModels(std::move(customModels))
    , m_baseURL(std::move(baseURL))
{
}

bool RekaClient::supportsModel(const QString &model) const
{
    return model.startsWith(QLatin1String("reka")) || m_customModels.contains(model);
}

QList<ChatMessage> RekaClient::alternatingMessages(const QList<ChatMessage> &messages)
{
    QList<ChatMessage> kept;
    QString expected = QStringLiteral("user");
    for (const ChatMessage &message : messages) {
        // Of two user messages in a row the first is kept: user A, user B, assistant C, user D
        // becomes A, C, D. Roles other than user and assistant never match and drop out without
        // changing what is expected next.
        if (message.role != expected)
            continue;
        kept.append(message);
        expected = expected == u"user" ? QStringLiteral("assistant") : QStringLiteral("user");
    }
    // The kept list starts with a user message and alternates, so removing one assistant message
    // is enough to make it end with the user.
    if (!kept.isEmpty() && kept.last().role != u"user")
        kept.removeLast();
    return kept;
}

OrderedJson RekaClient::makeBody(const ChatCompletionsRequest &request)
{
    OrderedJson messages = OrderedJson::array();
    for (const ChatMessage &message : alternatingMessages(request.messages))
        messages.push_back({{"role", writtenRole(message.role)}, {"content", MessageContent::joinedText(message.contents)}});
    return {{"model", request.model},
            {"messages", std::move(messages)},
            {"stream", true},
            {"temperature", std::clamp(request.temperature, 0.0, 2.0)}};
}

void RekaClient::validate(const QByteArray &body, int statusCode)
{
    if (std::optional<OpenAIErrorResponse> error = errorBody(body))
        throw OpenAIError::apiError(std::move(*error));
    if (statusCode == 200)
        return;
    std::optional<QString> message;
    // A body that is not JSON, such as a proxy's HTML page with a 502, leaves the message unset,
    // and the status is still reported.
    try {
        message = GeneralHttpError::fromJson(json::parse(body)).message;
    } catch (const DecodingError &) {
    }
    throw OpenAIError::httpError(statusCode, std::move(message));
}

QCoro::Task<QStringList> RekaClient::fetchModels()
{
    HttpRequest request;
    request.url = QUrl(m_baseURL + QStringLiteral("/v1/models"), QUrl::StrictMode);
    // A base without a scheme, such as "api.reka.ai", parses as a valid relative URL with no host,
    // so validity alone would let it through.
    if (!request.url.isValid() || request.url.host().isEmpty())
        throw OpenAIError::urlError();
    request.headers.add("X-Api-Key", m_apiKey.toUtf8());
    request.idleTimeout = rekaIdleTimeout;
    co_return co_await sdk::fetchDecoded(std::move(request), modelListLimit, &validate, [](const QByteArray &body) {
        const Json document = json::parse(body);
        const Json *data = member(document, "data", "data");
        // A missing or null list is an error, while an empty array gives an empty result.
        if (!data)
            throw DecodingError(DecodingError::Kind::KeyNotFound, QStringLiteral("data"), QStringLiteral("No value associated with key \"data\"."));
        QStringList ids;
        for (const Json &model : sdk::value<QList<Json>>(*data, QStringLiteral("data")))
            if (std::optional<QString> id = sdk::under(QStringLiteral("data"), [&] { return optionalText(model, "id", "id", QStringLiteral("id")); }))
                ids.append(*id);
        return ids;
    });
}

QCoro::Task<EventChannel<StreamingEventType>> RekaClient::streamingEvents(ChatCompletionsRequest request)
{
    const OrderedJson body = makeBody(request);
    // alternatingMessages starts at a user message, so the array is empty exactly when the
    // conversation holds none; a lone system message ends here.
    if (body.at("messages").empty())
        throw OpenAIError::httpError(400, QStringLiteral("No user message provided"));
    HttpRequest http;
    http.method = "POST";
    http.url = QUrl(m_baseURL + QStringLiteral("/v1/chat"), QUrl::StrictMode);
    if (!http.url.isValid() || http.url.host().isEmpty())
        throw OpenAIError::urlError();
    http.headers.add("X-Api-Key", m_apiKey.toUtf8());
    http.headers.add("Content-Type", "application/json");
    http.headers.add("Accept", "text/event-stream");
    logDebugPayload(body);
    http.body = json::dump(body);
    http.idleTimeout = rekaIdleTimeout;
    http.stopToken = request.stopToken;
    // Awaited here, so a refused request fails this task itself; errors met later, while reading,
    // come through the channel instead.
    HttpResponse response = co_await sdk::sendStreamed(std::move(http), &validate);
    auto [channel, producer] = EventChannel<StreamingEventType>::create();
    // Started but not awaited: a QCoro task runs on after its Task object is dropped, so the
    // channel can be returned while the reply is still being read.
    readReply(std::move(response), request.stopToken, std::move(producer));
    co_return std::move(channel);
}

void RekaEventMapper::line(QByteArrayView raw)
{
    // Blank lines, pings and the "[DONE]" marker carry no event. The end of the output comes from
    // readReply, once the stream has been read, not from that marker.
    const QByteArrayView line = raw.trimmed();
    if (line.isEmpty() || line.endsWith("[DONE]") || line.startsWith("event: message") || line.startsWith(": ping"))
        return;
    // These markers have to be tested before any parsing: "data: streaming error" is not JSON and
    // would otherwise end as a decoding error.
    if (line.startsWith("event: error") || line.startsWith("data: streaming error"))
        throw streamingError();
    // A line without the prefix is tried whole, so a bare JSON error body in the stream is
    // recognised as well. It is tested before the chunk checks, which would report it as a missing
    // key.
    const QByteArrayView payload = line.startsWith("data:") ? line.sliced(5) : line;
    if (std::optional<OpenAIErrorResponse> error = errorBody(payload))
        throw OpenAIError::apiError(std::move(*error));

    const Json chunk = json::parse(std::string_view(payload.data(), size_t(payload.size())));
    sdk::requireObject(chunk);
    // The values of id and model are not used; requiring them is how a chunk is told from other
    // JSON.
    for (const auto &[snake, camel] : {std::pair{"id", "id"}, std::pair{"model", "model"}})
        if (!optionalText(chunk, snake, camel, QString::fromLatin1(snake)))
            throw DecodingError(DecodingError::Kind::KeyNotFound, QString::fromLatin1(snake),
                                QStringLiteral("No value associated with key \"%1\".").arg(QLatin1String(snake)));
    const Json *responses = member(chunk, "responses", "responses");
    if (!responses)
        throw DecodingError(DecodingError::Kind::KeyNotFound, QStringLiteral("responses"),
                            QStringLiteral("No value associated with key \"responses\"."));
    const QList<Json> choices = sdk::value<QList<Json>>(*responses, QStringLiteral("responses"));
    if (choices.isEmpty())
        return;
    const Json &first = choices.first();
    std::optional<QString> content;
    if (const Json *delta = member(first, "chunk", "chunk")) {
        sdk::under(QStringLiteral("responses[0].chunk"), [&] {
            sdk::requireObject(*delta);
            // The role is decoded just to check its type, and its value is dropped.
            optionalText(*delta, "role", "role", QStringLiteral("role"));
            content = optionalText(*delta, "content", "content", QStringLiteral("content"));
            return 0;
        });
    }
    // Read before any event goes out, so a malformed finish reason fails the reply before this
    // chunk's text is sent.
    const std::optional<QString> finishReason =
        sdk::under(QStringLiteral("responses[0]"), [&] { return optionalText(first, "finish_reason", "finishReason", QStringLiteral("finish_reason")); });

    if (content) {
        // A chunk may repeat the text so far: only what extends it is new.
        const qsizetype previous = characterCount(m_previous);
        // With "Hel" as the previous content, "Hello" counts 5 against 3, and the characters after
        // the third, "lo", are sent.
        QString delta = characterCount(*content) > previous ? afterCharacters(*content, previous) : *content;
        if (!delta.isEmpty()) {
            if (!m_started) {
                m_sink(StreamingEventType::textStart(0));
                m_started = true;
            }
            m_sink(StreamingEventType::textDelta(std::move(delta), 0));
        }
        m_previous = std::move(*content);
    }
    // Comes after the text, because one chunk can carry both the last words and the finish reason.
    if (finishReason)
        m_sink(StreamingEventType::done(*finishReason));
}

} // namespace velmora
