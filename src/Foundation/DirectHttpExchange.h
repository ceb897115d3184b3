#pragma once

// One HTTP/1.1 exchange read by the calling thread itself, for a thread that
// does nothing else while a response streams in (the command line's chat).
// libcurl opens the connection (name resolution, TCP, TLS with the same CA
// settings as HttpClient); the request and the response then go over that
// connection with curl_easy_send and curl_easy_recv, and the thread waits in
// epoll_wait() on the socket (with the stop token's wake and one timer for
// the limits, armed again only when a limit may have passed). Per read that
// costs one wait and one recv and no event loop, where HttpClient's road
// costs the loop's wake-up, libcurl's handling of the read and its look for
// more, and the hops between tasks.
//
// It speaks what HttpClient's road would for the same request: its headers,
// User-Agent and Accept-Encoding (gzip, decoded here), and the same errors
// for refused connections, TLS failures, resets, bodies cut short, timeouts
// (idle and total), cancellation by the request's stop token and redirects a
// request does not follow. What it cannot do, canTake() refuses, and the
// caller takes HttpClient instead: a proxy in effect, name resolution over
// HTTPS, a streamed upload, or a request that follows redirects. The response
// is always HTTP/1.1 (HttpClient may speak HTTP/2 over TLS); the connection
// is closed at the end, never reused.

#include "Foundation/HttpClient.h"

#include <QByteArray>
#include <QByteArrayView>

#include <chrono>
#include <memory>
#include <optional>

namespace velmora {

class DirectHttpExchange {
public:
    // Whether this road can carry the request as HttpClient would.
    static bool canTake(const HttpRequest &request);

    // Connects, sends the request and reads up to the head of the final
    // response (1xx skipped). Throws HttpError as HttpClient::send does; a
    // redirect fails as RedirectPolicy::Refuse says. Blocks the thread.
    explicit DirectHttpExchange(HttpRequest request);
    ~DirectHttpExchange();
    DirectHttpExchange(const DirectHttpExchange &) = delete;
    DirectHttpExchange &operator=(const DirectHttpExchange &) = delete;

    const HttpResponseHead &head() const;

    // The next piece of the body as it arrives (decoded from its transfer and
    // content encodings, valid until the next call), or nothing at its end.
    // Waits for the server up to the idle timeout; throws HttpError. Time the
    // caller spends between two calls is not the server being idle.
    std::optional<QByteArrayView> next();

    // An event stream's own idle rule on top (EventStreamReader.h): once the
    // server sent no data line for this long while next() waited, next()
    // throws EventStreamError::idle(). The caller says progress() for each.
    void setProgressTimeout(std::chrono::milliseconds timeout);
    void progress();

    // The rest of the body; more than maxBytes fails with HttpError(TooLarge).
    QByteArray readAll(qsizetype maxBytes = 64 * 1024 * 1024);

    // Reading without waiting, for a thread that runs an event loop and
    // waits for the socket itself (HttpClient's road for event streams over
    // plain HTTP): the next piece the bytes already read or waiting in the
    // socket give (valid until the next call), or nothing for now. The
    // socket is read until a read brings less than its room, then not again
    // before socketMayHaveMore(). atEnd() tells the body's end from nothing
    // for now. Throws HttpError as next() does. Plain HTTP only: a TLS
    // connection may hold bytes the socket does not show.
    std::optional<QByteArrayView> nextReady();
    void socketMayHaveMore();
    bool atEnd() const;
    int socket() const;
    // The idle and whole-exchange limits for such a caller: when the next
    // one is due (time_point::max() for none), a Timeout thrown once one
    // has passed, and time the caller held the body back itself (a paused
    // consumer, a rest until the next frame with bytes waiting) not counted
    // as the peer being idle.
    std::chrono::steady_clock::time_point nextLimit() const;
    void checkLimits() const;
    void countAsActive();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace velmora
