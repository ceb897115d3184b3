/*
 * Builds Gemini requests, sends them and hands the replies back whole or as a channel of chunks.
 * Generation calls go through makeRequest, which joins endpoint URL, auth headers and JSON body;
 * the sdk helpers send it and are given validate to turn a refusal into a GeminiClientError. A
 * streamed call opens the response first, then leaves a detached reader coroutine to fill the
 * channel and close it with finish or fail. Image generation runs on the same calls and filters
 * their candidates.
 */
#include "GeminiSDK/GeminiClient.h"

#include "Foundation/EventStreamReader.h"
#include "Foundation/Json.h"
#include "Foundation/KeyInTheClear.h"
#include "OpenAISDK/RecordJson.h"
#include "OpenAISDK/SdkRequest.h"

#include <QStringDecoder>
#include <QUrlQuery>

namespace velmora {

namespace {

using namespace std::chrono_literals;
using Reply = GeminiGenerateContentResponse;

constexpr qsizetype wholeReplyLimit = 256 * 1024 * 1024;

std::optional<QString> utf8Text(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end an error; otherwise the decoder would hold it
    // back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    // The conversion runs when the result of decode() is assigned to the QString, so the error
    // flag means nothing before that.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The "data:" lines of a streamed reply.
QCoro::Task<> readReplies(HttpResponse response, ChannelProducer<Reply> out)
{
    try {
        // The callback borrows out, which lives in this coroutine's frame while the reading is
        // awaited. It returns true for a data line even when parseLine gave no reply.
        QCoro::Task<> reading = readEventStream(std::move(response), GeminiClient::streamIdleTimeout, out.stopToken(), [&out](QByteArrayView raw) {
            const bool data = raw.trimmed().startsWith("data:");
            if (std::optional<Reply> reply = Reply::parseLine(raw))
                out.yield(std::move(*reply));
            return data;
        });
        co_await reading;
        out.finish();
    } catch (...) {
        // The caller discards this task, so a failure has to reach the consumer through the
        // channel.
        out.fail(std::current_exception());
    }
}

GeminiGenerateContentRequest imageRequest(const QString &prompt)
{
    GeminiGenerateContentRequest request;
    request.contents = {{QStringLiteral("user"), {GeminiPart::text(prompt)}}};
    GeminiGenerationConfig config;
    config.responseModalities = QStringList{QStringLiteral("TEXT"), QStringLiteral("IMAGE")};
    request.generationConfig = config;
    return request;
}

QCoro::Task<> readImages(EventChannel<Reply> replies, ChannelProducer<GeminiClient::ImageResult> out)
{
    try {
        // Waiting with the producer's own stop token lets a stop of the image channel end the wait
        // for replies too.
        while (std::optional<Reply> reply = co_await replies.next(out.stopToken())) {
            for (const auto &candidate : reply->candidates) {
                GeminiClient::ImageResult result = imageResultOf(candidate);
                if (!result.images.isEmpty())
                    out.yield(std::move(result));
            }
        }
        out.finish();
    } catch (...) {
        out.fail(std::current_exception());
    }
}

} // namespace

GeminiClient::ImageResult imageResultOf(const GeminiGenerateContentResponse::Candidate &candidate)
{
    GeminiClient::ImageResult result;
    for (const auto &part : candidate.content.parts) {
        if (part.inlineData && part.inlineData->mimeType.startsWith(u"image/"))
            result.images.append({part.inlineData->mimeType, part.inlineData->data});
        // A later text replaces an earlier one: parts "A", image, "B" give one image and the
        // description "B".
        if (part.text)
            result.textDescription = part.text;
    }
    return result;
}

QString GeminiClient::defaultBaseURL()
{
    return QStringLiteral("https://generativelanguage.googleapis.com");
}

// An absent base falls back to the default, but an empty one is kept, and endpointURL then refuses
// it for having no host.
GeminiClient::GeminiClient(QString apiKey, std::optional<QString> baseURL, AuthType authType, QStringList customModels)
    : m_apiKey(std::move(apiKey))
    , m_baseURL(baseURL.value_or(defaultBaseURL()))
    , m_authType(authType)
    , m_customModels(std::move(customModels))
{
}

QUrl GeminiClient::endpointURL(const QString &model, const QString &method) const
{
    QString path = QStringLiteral("/v1beta/models");
    // Null selects the model list, while an empty id is an error, so callers must keep the two
    // apart.
    if (!model.isNull()) {
        // A model id is one segment: "/", "?", "#" or ".." in it cannot reach
        // another path or the query.
        if (model.isEmpty() || model == u"." || model == u"..")
            throw GeminiClientError::httpError(0, QStringLiteral("Invalid model id"));
        // Percent-encoding leaves dots alone, hence the check above. The method is appended raw to
        // keep its colon: "a/b" with ":generateContent" ends in "/a%2Fb:generateContent".
        path += u'/' + QString::fromLatin1(QUrl::toPercentEncoding(model)) + method;
    }
    QUrl url(m_baseURL + path, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || (url.scheme() != u"https" && url.scheme() != u"http"))
        throw GeminiClientError::httpError(0, QStringLiteral("Invalid URL"));
    return url;
}

HttpHeaders GeminiClient::authHeaders() const
{
    HttpHeaders h;
    if (m_authType == AuthType::bearer)
        h.add("Authorization", "Bearer " + m_apiKey.toUtf8());
    else
        h.add("x-goog-api-key", m_apiKey.toUtf8());
    return h;
}

void GeminiClient::validate(const QByteArray &body, int statusCode)
{
    // The body is examined before the status, so an error array sent with 429 keeps its own code
    // and message instead of becoming a bare httpError.
    if (std::optional<GeminiErrorResponse> error = GeminiErrorResponse::inBody(body))
        throw GeminiClientError::apiError(std::move(*error));
    if (statusCode == 200)
        return;
    throw GeminiClientError::httpError(statusCode, utf8Text(body));
}

HttpRequest GeminiClient::makeRequest(const QString &model, const QString &method,
                                      const GeminiGenerateContentRequest &request) const
{
    HttpRequest http;
    http.method = "POST";
    http.url = endpointURL(model, method);
    http.headers.add("Content-Type", "application/json");
    const HttpHeaders auth = authHeaders();
    for (const auto &[name, value] : auth.fields())
        http.headers.add(name, value);
    // Needs the URL and the auth headers, so it comes after both are set and before the request
    // can leave.
    refuseKeyInTheClear(http.url, http.headers, m_allowsKeyInTheClear);
    http.body = json::dump(request.toJson());
    http.idleTimeout = 60s;
    return http;
}

QCoro::Task<GeminiGenerateContentResponse> GeminiClient::generateContent(QString model,
                                                                         GeminiGenerateContentRequest request,
                                                                         std::chrono::milliseconds timeout,
                                                                         std::stop_token stop) const
{
    HttpRequest http = makeRequest(model, QStringLiteral(":generateContent"), request);
    http.idleTimeout = timeout;
    http.stopToken = std::move(stop);
    co_return co_await sdk::fetchDecoded(std::move(http), wholeReplyLimit, &validate,
                                         [](const QByteArray &body) { return Reply::fromJson(json::parse(body)); });
}

QCoro::Task<EventChannel<GeminiGenerateContentResponse>>
GeminiClient::streamGenerateContent(QString model, GeminiGenerateContentRequest request, std::stop_token stop) const
{
    HttpResponse response = co_await openStream(std::move(model), request, std::move(stop));
    // The channel is created only after openStream has succeeded: a refused request fails this
    // call, a later failure arrives through the channel.
    auto [channel, producer] = EventChannel<Reply>::create();
    readReplies(std::move(response), std::move(producer));
    co_return std::move(channel);
}

// The request can be a reference because makeRequest serialises it before the first suspension;
// nothing reads it afterwards.
QCoro::Task<HttpResponse> GeminiClient::openStream(QString model, const GeminiGenerateContentRequest &request,
                                                   std::stop_token stop) const
{
    HttpRequest http = makeRequest(model, QStringLiteral(":streamGenerateContent"), request);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("alt"), QStringLiteral("sse"));
    // alt=sse asks for server-sent events, whose "data:" lines are what readReplies looks for.
    http.url.setQuery(query);
    http.stopToken = std::move(stop);
    co_return co_await sdk::sendStreamed(std::move(http), &validate);
}

QCoro::Task<QStringList> GeminiClient::listModels() const
{
    HttpRequest http;
    http.url = endpointURL(QString(), QString());
    http.headers = authHeaders();
    refuseKeyInTheClear(http.url, http.headers, m_allowsKeyInTheClear);
    http.idleTimeout = 60s;
    co_return co_await sdk::fetchDecoded(std::move(http), 16 * 1024 * 1024, &validate, [](const QByteArray &body) {
        const Json document = json::parse(body);
        QStringList ids;
        // A reply without "models" gives an empty list; a name "models/x" is listed as "x".
        if (std::optional<Json> models = sdk::optional<Json>(document, "models")) {
            for (const Json &model : sdk::value<QList<Json>>(*models, QStringLiteral("models"))) {
                if (std::optional<QString> name = sdk::optional<QString>(model, "name"))
                    ids.append(name->remove(QStringLiteral("models/")));
            }
        }
        return ids;
    });
}

QCoro::Task<GeminiClient::ImageResult> GeminiClient::generateImages(QString prompt, QString model) const
{
    const Reply reply = co_await generateContent(std::move(model), imageRequest(prompt), 100s);
    // The 500 in these two errors is set here, not sent by the server: validate has already
    // accepted the reply.
    if (reply.candidates.isEmpty())
        throw GeminiClientError::httpError(500, QStringLiteral("No candidates in image generation response"));
    ImageResult result = imageResultOf(reply.candidates.first());
    if (result.images.isEmpty())
        throw GeminiClientError::httpError(500, QStringLiteral("No image data in response"));
    co_return result;
}

QCoro::Task<EventChannel<GeminiClient::ImageResult>> GeminiClient::streamImages(QString prompt, QString model) const
{
    EventChannel<Reply> replies = co_await streamGenerateContent(std::move(model), imageRequest(prompt));
    auto [channel, producer] = EventChannel<ImageResult>::create();
    // readImages takes over the reply channel, so it is dropped, and the transfer stopped, when
    // that coroutine ends.
    readImages(std::move(replies), std::move(producer));
    co_return std::move(channel);
}

} // namespace velmora
