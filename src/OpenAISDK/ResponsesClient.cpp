/*
 * Posts response parameters as JSON and brings the answer back decoded whole or as a channel of
 * events. Both calls build their request through makeRequest, attach the stop token afterwards and
 * send it under the same status check. The streamed call then has each line fed to the event
 * reader, whose decoded events go into the channel.
 */
#include "OpenAISDK/ResponsesClient.h"

#include "Foundation/Json.h"
#include "Foundation/KeyInTheClear.h"
#include "OpenAISDK/ResponsesEventReader.h"
#include "OpenAISDK/SdkRequest.h"

namespace velmora {

namespace {

constexpr qsizetype wholeAnswerLimit = 64 * 1024 * 1024;

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

// The named events of a streamed answer.
class ResponseLines {
public:
    // The sink keeps a reference to out, so the producer must outlive this object; pumpEvents
    // holds both in one coroutine frame.
    explicit ResponseLines(const ChannelProducer<ResponseStreamEvent> &out)
        : m_reader([&out](ResponseStreamEvent &&event) { out.yield(std::move(event)); })
    {
    }

    LineOutcome line(QByteArrayView line)
    {
        m_reader.feedLine(line);
        // The same prefix the reader tests, blank included, so "data:x" is skipped in both places.
        return line.startsWith("data: ") ? LineOutcome::data : LineOutcome::skipped;
    }
    void finish() { m_reader.finish(); }

private:
    ResponsesEventReader m_reader;
};

} // namespace

ResponsesClient::ResponsesClient(QString apiKey, QString baseURL)
    : m_apiKey(std::move(apiKey))
    , m_baseURL(std::move(baseURL))
{
}

HttpRequest ResponsesClient::makeRequest(const ResponseCreateParams &params) const
{
    // A base ending in "/v1" gives "/v1/responses"; one ending in "/v1/" gives "/v1//responses".
    const QUrl url(m_baseURL + QStringLiteral("/responses"), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || (url.scheme() != u"https" && url.scheme() != u"http"))
        throw OpenAIError::urlError();
    HttpHeaders own;
    own.add("Content-Type", "application/json");
    own.add("Authorization", "Bearer " + m_apiKey.toUtf8());
    refuseKeyInTheClear(url, own, m_allowsKeyInTheClear);
    HttpRequest request = sdk::post(url, own, {}, m_idleTimeout, {});
    request.body = json::dump(params.toJson());
    return request;
}

QCoro::Task<Response> ResponsesClient::createResponse(ResponseCreateParams params, std::stop_token stop) const
{
    params.stream = false;
    HttpRequest http = makeRequest(params);
    http.stopToken = std::move(stop);
    // isSuccess replaces the default check, which accepts 200 alone, so a 201 is also read as an
    // answer.
    HttpResponse response = co_await sdk::send(std::move(http), RefusedBodyForm::AsReceived, isSuccess);
    const QByteArray body = co_await response.readAll(wholeAnswerLimit);
    co_return Response::fromJson(json::parse(body));
}

QCoro::Task<EventChannel<ResponseStreamEvent>> ResponsesClient::streamResponse(ResponseCreateParams params,
                                                                               std::stop_token stop) const
{
    params.stream = true;
    HttpRequest http = makeRequest(params);
    http.stopToken = std::move(stop);
    HttpResponse response = co_await sdk::send(std::move(http), RefusedBodyForm::AsReceived, isSuccess);
    co_return sdk::readEvents<ResponseStreamEvent, ResponseLines>(std::move(response), m_idleTimeout);
}

} // namespace velmora
