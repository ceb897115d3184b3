#pragma once

// The shape every request of the SDK clients shares (the OpenAI, Claude and
// Gemini ones, and the vendor clients built on them).

#include "Foundation/HttpClient.h"
#include "OpenAISDK/EventStreamBody.h"
#include "OpenAISDK/OpenAIError.h"
#include "OpenAISDK/RecordJson.h"
#include "OpenAISDK/RefusedResponse.h"

#include <QUrl>

#include <array>
#include <optional>

#include <chrono>
#include <stop_token>
#include <type_traits>

namespace velmora::sdk {

// A POST to url: the client's own header fields first, then every caller
// field, each replacing fields of the same name. API requests follow no
// redirect: a redirect would carry the credentials to wherever it points.
inline HttpRequest post(const QUrl &url, const HttpHeaders &own, const HttpHeaders &caller,
                        std::chrono::milliseconds idleTimeout, std::stop_token stop)
{
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = own;
    for (const auto &[name, value] : caller.fields())
        request.headers.set(name, value);
    request.idleTimeout = idleTimeout;
    request.redirects = RedirectPolicy::Refuse;
    request.stopToken = std::move(stop);
    return request;
}

// A POST of a JSON body: "Content-Type: application/json", and for a streamed
// answer "Accept: text/event-stream", each replaced by a caller field of the
// same name.
inline HttpRequest jsonPost(const QUrl &url, const HttpHeaders &caller, bool streamed,
                            std::chrono::milliseconds idleTimeout, QByteArray body)
{
    HttpHeaders own;
    own.add("Content-Type", "application/json");
    if (streamed)
        own.add("Accept", "text/event-stream");
    HttpRequest request = post(url, own, caller, idleTimeout, {});
    request.body = std::move(body);
    return request;
}

// The raw value of an enumeration whose cases are numbered in the order of names.
template<typename E, size_t N>
QString rawValue(const std::array<const char16_t *, N> &names, E value)
{
    return QString::fromUtf16(names[size_t(value)]);
}

// The case whose raw value is exactly raw.
template<typename E, size_t N>
std::optional<E> fromRawValue(const std::array<const char16_t *, N> &names, const QString &raw)
{
    for (size_t i = 0; i < N; ++i) {
        if (raw == QStringView(names[i]))
            return E(i);
    }
    return std::nullopt;
}

// The enumeration under key, read from its exact raw value.
template<typename E, size_t N, typename J>
E requiredEnum(const J &object, const char *key, const std::array<const char16_t *, N> &names)
{
    const QString raw = required<QString>(object, key);
    if (auto value = fromRawValue<E>(names, raw))
        return *value;
    throw DecodingError(DecodingError::Kind::DataCorrupted, QString::fromUtf8(key),
                        QStringLiteral("Cannot initialize from invalid String value %1").arg(raw));
}

// The OpenAIError of a refused answer, from (the beginning of) its body.
inline QCoro::Task<OpenAIError> refusal(HttpResponse response, RefusedBodyForm form = RefusedBodyForm::AsReceived)
{
    const int status = response.head.status;
    const QByteArray body = co_await readRefusedBody(std::move(response), form);
    co_return OpenAIError(body, status);
}

inline bool only200(int status)
{
    return status == 200;
}

// Sends request; an answer whose status is not accepted (by default: not 200)
// fails with its OpenAIError.
inline QCoro::Task<HttpResponse> send(HttpRequest request, RefusedBodyForm form = RefusedBodyForm::AsReceived,
                                      bool (*accepted)(int) = only200)
{
    HttpResponse response = co_await HttpClient::forCurrentThread().send(std::move(request));
    if (!accepted(response.head.status)) {
        OpenAIError refused = co_await refusal(std::move(response), form);
        throw refused;
    }
    co_return response;
}

// Sends request and reads its whole answer, at most limit bytes; check(body,
// status) throws the protocol's error for an answer it refuses, and decode
// makes the result of an accepted body.
template<typename Decode>
QCoro::Task<std::invoke_result_t<Decode &, const QByteArray &>>
fetchDecoded(HttpRequest request, qsizetype limit, void (*check)(const QByteArray &body, int status), Decode decode)
{
    const HttpClient::Complete reply = co_await HttpClient::forCurrentThread().fetch(std::move(request), limit);
    check(reply.body, reply.head.status);
    co_return decode(reply.body);
}

// Sends a streamed request of a protocol with its own reply check: an answer
// whose status is not 200 is read (its lines joined, as the check expects)
// and handed to check, which throws its error; an accepted answer must be an
// event stream.
inline QCoro::Task<HttpResponse> sendStreamed(HttpRequest request, void (*check)(const QByteArray &body, int status))
{
    HttpResponse response = co_await HttpClient::forCurrentThread().send(std::move(request));
    if (response.head.status != 200) {
        const int status = response.head.status;
        const QByteArray body = co_await readRefusedBody(std::move(response), RefusedBodyForm::JoinedLines);
        check(body, status);
        throw OpenAIError::httpError(status);
    }
    requireEventStream(response.head);
    co_return response;
}

// Feeds an accepted event stream's lines to a Handler made over the channel's
// producer: LineOutcome line(QByteArrayView) for each line (throwing ends the
// stream with that error) and finish() at the end of the body (throwing, for
// one, a cut-off error). Runs until the body ends or the consumer goes away.
template<typename Handler, typename T>
QCoro::Task<> pumpEvents(HttpResponse response, std::chrono::milliseconds idleTimeout, ChannelProducer<T> out)
{
    try {
        Handler handler(out);
        QCoro::Task<> reading = readLines(std::move(response), idleTimeout, out.stopToken(),
                                          [&handler](QByteArrayView line) { return handler.line(line); });
        co_await reading;
        handler.finish();
        out.finish();
    } catch (...) {
        out.fail(std::current_exception());
    }
}

// The channel of an accepted event stream read by Handler (see pumpEvents).
// An answer that is no event stream is refused first.
template<typename T, typename Handler>
EventChannel<T> readEvents(HttpResponse response, std::chrono::milliseconds idleTimeout)
{
    requireEventStream(response.head);
    auto [channel, producer] = EventChannel<T>::create();
    pumpEvents<Handler>(std::move(response), idleTimeout, std::move(producer));
    return std::move(channel);
}

} // namespace velmora::sdk
