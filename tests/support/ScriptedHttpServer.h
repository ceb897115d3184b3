#pragma once

// An in-process HTTP/1.1 server on 127.0.0.1 for network tests. It runs on a
// thread of its own (so it keeps serving while the test's thread is busy or
// blocked) and plays a script for every request it receives: a status line and
// headers, bytes split wherever the test wants them, waits, a graceful close, a
// reset, or a stall. It records every request and every connection, including
// when the client closed it. Every method is thread-safe.
//
//     ScriptedHttpServer server;
//     server.enqueue(HttpScript::json(200, R"({"ok":true})"));
//     server.enqueue(HttpScript().head(200, {}, BodyFraming::Chunked).body("abc").wait(50).reset());
//     server.enqueue(HttpScript().head(200).waitForGate("body").body("late"));  // server.openGate("body")
//     ... client talks to server.url("/v1/chat") ...
//     EXPECT_EQ(server.requests().at(0).path, "/v1/chat");
//
// Scripts queued with enqueue() answer requests in order; when the queue is
// empty the handler (if any, called on the server's thread) chooses one by the
// request; otherwise the server answers 500 "no script". Prefer a handler keyed
// by path when a request might never arrive (one cancelled before it was sent
// would leave its queued script to the next request). Connections are kept
// alive between requests unless a script closes them. A script runs once the
// whole request (body included) has arrived; "Expect: 100-continue" is answered.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velmora::test {

using ServerClock = std::chrono::steady_clock;
using HeaderList = QList<QPair<QByteArray, QByteArray>>;

enum class BodyFraming {
    ContentLength,  // Content-Length: the sum of the body steps that follow (or a declared length)
    Chunked,        // Transfer-Encoding: chunked; every body piece is one chunk
    CloseDelimited, // no length: the body ends when the server closes the connection
};

class HttpScript {
public:
    struct Step {
        enum class Kind { Head, Raw, Body, EndBody, Wait, Gate, Close, Reset, Stall };
        Kind kind = Kind::Raw;
        QByteArray bytes;
        QList<qsizetype> splitAt; // cut positions in bytes: every piece is written and flushed on its own
        int pauseMs = 0;          // between pieces, and for Wait
        int status = 200;
        QByteArray reason;
        HeaderList headers;
        BodyFraming framing = BodyFraming::ContentLength;
        qsizetype declaredLength = -1;
    };

    // The status line and headers. Content-Length, Transfer-Encoding or
    // Connection: close is added by the framing unless the headers name it.
    // With ContentLength the length is that of the body steps up to the next
    // head, or declaredLength when given (to send less than announced).
    HttpScript &head(int status, HeaderList headers = {}, BodyFraming framing = BodyFraming::ContentLength,
                     qsizetype declaredLength = -1, QByteArray reason = {});
    // Bytes exactly as given (a hand-made response, garbage, a 100 Continue).
    HttpScript &raw(QByteArray bytes, QList<qsizetype> splitAt = {}, int pauseMs = 0);
    // Body bytes, framed as the head said: in one piece, cut at the given
    // positions, or one byte at a time; pauseMs between the pieces.
    HttpScript &body(QByteArray bytes);
    HttpScript &bodySplitAt(QByteArray bytes, QList<qsizetype> positions, int pauseMs = 0);
    HttpScript &bodyByteByByte(QByteArray bytes, int pauseMs = 0);
    // Ends the body: the last chunk when chunked, closing when close-delimited.
    // Added by itself when a script runs out without close, reset or stall.
    HttpScript &endBody();
    HttpScript &wait(int ms);
    // Waits until the test calls ScriptedHttpServer::openGate(name) (at once if it
    // already did): makes "the client saw this part before the rest" deterministic.
    HttpScript &waitForGate(QByteArray name);
    HttpScript &close(); // graceful: what was sent arrives, then FIN
    HttpScript &reset(); // what was sent is flushed, then RST (SO_LINGER 0)
    HttpScript &stall(); // nothing more is sent; the connection stays open

    // 200 with a JSON body (Content-Length).
    static HttpScript json(int status, QByteArray body, HeaderList extra = {});
    static HttpScript text(int status, QByteArray body, HeaderList extra = {});
    // A text/event-stream, chunked: one "data: <event>\n\n" per event, delayBetweenMs apart.
    static HttpScript sse(const QList<QByteArray> &events, int delayBetweenMs = 0);

    const QList<Step> &steps() const { return m_steps; }

private:
    QList<Step> m_steps;
};

struct RecordedRequest {
    int connection = 0; // id of the connection it came on (1, 2, ...)
    QByteArray method;
    QByteArray path;    // without the query
    QByteArray query;   // without '?'
    QByteArray version; // "HTTP/1.1"
    HeaderList headers;
    QByteArray body;       // decoded when chunked; at most maxRecordedBody bytes kept
    qint64 bodySize = 0;   // the whole body's size
    bool chunked = false;  // the body came chunked
    ServerClock::time_point receivedAt;

    std::optional<QByteArray> header(const QByteArray &name) const;
};

struct ConnectionRecord {
    int id = 0;
    ServerClock::time_point openedAt;
    std::optional<ServerClock::time_point> closedByClientAt; // the server saw EOF or a reset
    std::optional<ServerClock::time_point> closedByServerAt; // a script closed or reset it
    int requests = 0;
};

class ScriptedHttpServer {
public:
    using Handler = std::function<std::optional<HttpScript>(const RecordedRequest &)>;

    ScriptedHttpServer();
    ~ScriptedHttpServer();
    ScriptedHttpServer(const ScriptedHttpServer &) = delete;
    ScriptedHttpServer &operator=(const ScriptedHttpServer &) = delete;

    quint16 port() const;
    // http://127.0.0.1:<port><pathAndQuery>
    QUrl url(const QByteArray &pathAndQuery = "/") const;

    void enqueue(HttpScript script);
    // Lets every script waiting at this gate (now or later) go on.
    void openGate(const QByteArray &name);
    void setHandler(Handler handler);
    // Request bodies longer than this are counted but not kept (default 16 MiB).
    void setMaxRecordedBody(qint64 bytes);

    QList<RecordedRequest> requests() const;
    int requestCount() const;
    QList<ConnectionRecord> connections() const;
    int connectionCount() const;
    int pendingScripts() const;

    // These spin the calling thread's event loop while they wait.
    bool waitForRequests(int count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    std::optional<ServerClock::time_point> waitForClientClose(int connectionId,
                                                              std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

    struct Shared; // the state shared with the server's thread (ScriptedHttpServer.cpp)

private:
    std::shared_ptr<Shared> m_shared;
};

} // namespace velmora::test
