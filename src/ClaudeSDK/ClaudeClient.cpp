/*
 * Sends message and model list requests to the Claude API and turns a streamed reply into a
 * channel of events. streamMessages waits in openMessages for an accepted response, then starts
 * readClaudeEvents, which goes on feeding the channel after the call has returned. Both kinds of
 * request take their URL and headers from the same helpers and pass the check on sending the key
 * before they go out. Both hand validate to the sending code to judge replies.
 */
#include "ClaudeSDK/ClaudeClient.h"

#include "Foundation/EndpointURL.h"
#include "Foundation/EventStreamReader.h"
#include "Foundation/Json.h"
#include "Foundation/KeyInTheClear.h"
#include "OpenAISDK/ErrorBodyCheck.h"
#include "OpenAISDK/RecordJson.h"
#include "OpenAISDK/SdkRequest.h"

namespace velmora {

namespace {

constexpr qsizetype modelListLimit = 16 * 1024 * 1024;

// The events of one accepted reply.
QCoro::Task<> readClaudeEvents(HttpResponse response, std::chrono::milliseconds idleTimeout,
                               ChannelProducer<ClaudeStreamEvent> out)
{
    // Failures go to the channel's consumer, because streamMessages does not await this task and
    // would never see an exception from it.
    try {
        bool stopped = false;
        ClaudeStreamLines lines;
        // The callback refers to stopped, lines and out, which stay alive in this coroutine's
        // frame until the reading has been awaited.
        QCoro::Task<> reading = readEventStream(std::move(response), idleTimeout, out.stopToken(),
                                                [&](QByteArrayView line) {
                                                    std::optional<ClaudeStreamEvent> event = lines.read(line);
                                                    if (!event)
                                                        return false;
                                                    // m points into event, so the type must be checked
                                                    // before the event is moved into the channel.
                                                    if (const ClaudeMessageEvent *m = event->asMessage())
                                                        stopped = stopped || m->type == u"message_stop";
                                                    out.yield(std::move(*event));
                                                    return true;
                                                });
        co_await reading;
        // A reply ends with "message_stop"; a body that ends before it was cut off.
        if (!stopped)
            throw EventStreamError::cutOff();
        out.finish();
    } catch (...) {
        out.fail(std::current_exception());
    }
}

} // namespace

QString ClaudeClient::defaultBaseURL()
{
    return QStringLiteral("https://api.anthropic.com/v1");
}

ClaudeClient::ClaudeClient(QString apiKey, QString baseURL, std::optional<QString> customDomain,
                           QStringList customModels, AuthType authType)
    : m_apiKey(std::move(apiKey))
    , m_baseURL(std::move(baseURL))
    , m_customDomain(std::move(customDomain))
    , m_customModels(std::move(customModels))
    , m_authType(authType)
{
}

QUrl ClaudeClient::endpointURL(const QString &path) const
{
    if (std::optional<QUrl> url = joinEndpointURL(m_baseURL, m_customDomain, path))
        return *url;
    throw ClaudeClientError::invalidURL();
}

HttpHeaders ClaudeClient::headers() const
{
    HttpHeaders h;
    if (m_authType == AuthType::bearer)
        h.add("Authorization", "Bearer " + m_apiKey.toUtf8());
    else
        h.add("x-api-key", m_apiKey.toUtf8());
    h.add("anthropic-version", "2023-06-01");
    return h;
}

void ClaudeClient::validate(const QByteArray &body, int statusCode)
{
    sdk::checkErrorBody<ClaudeErrorResponse, ClaudeClientError>(body, statusCode);
}

QCoro::Task<EventChannel<ClaudeStreamEvent>> ClaudeClient::streamMessages(ClaudeMessagesRequestPayload payload,
                                                                          std::stop_token stop) const
{
    // Copied before the first suspension, so that no member of the client is read after the
    // co_await.
    const std::chrono::milliseconds idleTimeout = m_idleTimeout;
    // openMessages takes the payload by reference; it stays valid because this coroutine's frame
    // owns it for the whole await.
    HttpResponse response = co_await openMessages(payload, std::move(stop));
    auto [channel, producer] = EventChannel<ClaudeStreamEvent>::create();
    // The returned task is not kept: a QCoro task starts at once and runs on after its Task object
    // is gone. From here the producer is the link to the caller.
    readClaudeEvents(std::move(response), idleTimeout, std::move(producer));
    co_return std::move(channel);
}

QCoro::Task<HttpResponse> ClaudeClient::openMessages(const ClaudeMessagesRequestPayload &payload,
                                                     std::stop_token stop) const
{
    HttpRequest request;
    request.method = "POST";
    request.url = endpointURL(QStringLiteral("/messages"));
    request.headers = headers();
    // The check is given the headers, so it must come after the key has been added and before the
    // request is sent.
    refuseKeyInTheClear(request.url, request.headers, m_allowsKeyInTheClear);
    request.headers.add("content-type", "application/json");
    request.body = json::dump(payload.toJson());
    request.idleTimeout = m_idleTimeout;
    request.stopToken = std::move(stop);
    co_return co_await sdk::sendStreamed(std::move(request), &validate);
}

QCoro::Task<QStringList> ClaudeClient::fetchModels() const
{
    HttpRequest request;
    request.url = endpointURL(QStringLiteral("/models"));
    request.headers = headers();
    refuseKeyInTheClear(request.url, request.headers, m_allowsKeyInTheClear);
    // A fixed limit of its own; setIdleTimeout has no effect on this call.
    request.idleTimeout = std::chrono::seconds(60);
    co_return co_await sdk::fetchDecoded(std::move(request), modelListLimit, &validate, [](const QByteArray &body) {
        const Json document = json::parse(body);
        QStringList ids;
        const std::optional<Json> data = sdk::optional<Json>(document, "data");
        // A reply without "data" gives an empty list, while "data" of another type is a decoding
        // error. For example, {"data": [{"id": "a"}, {}]} gives just "a".
        if (data) {
            if (!data->is_array())
                throw DecodingError(DecodingError::Kind::TypeMismatch, QStringLiteral("data"),
                                    QStringLiteral("Expected to decode Array but found %1 instead.")
                                        .arg(QLatin1String(json::typeName(*data))));
            for (const Json &model : *data) {
                if (std::optional<QString> id = sdk::optional<QString>(model, "id"))
                    ids.append(*id);
            }
        }
        return ids;
    });
}

} // namespace velmora
