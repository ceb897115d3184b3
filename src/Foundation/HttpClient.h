#pragma once

// HTTP for every network client of the system: libcurl's multi interface driven
// by the Qt event loop of the thread that owns the client (socket notifiers and
// one timer), so transfers never block that thread and results are delivered on
// it. One client per thread (forCurrentThread()), which reuses connections.
//
// A request resolves as soon as the status line and headers have arrived; the
// body then arrives as byte chunks on an EventChannel while it is read.
// Dropping or cancelling the body channel, or triggering the request's stop
// token, aborts the transfer at once (its connection is closed, never reused).
//
// A slow consumer does not make memory grow: while more than about 4 MB of the
// body is unread the transfer pauses (the socket is not read, so the peer's
// flow control holds it) and it resumes once less than 1 MB is unread. Time
// spent paused like this, or waiting for an UploadSource, does not count as idle.
//
// While the thread's windows draw (FrameClock), an event stream is read once a
// frame rather than as each event comes; without frames, as each event comes.
// A model's reply (HttpRequest::modelReply) over plain HTTP is read by the
// thread itself rather than through libcurl (DirectHttpExchange), on a
// connection of its own that is closed at its end.
//
// Error messages name the host and port; never the query, a header value or a body.

#include "Foundation/Error.h"
#include "Threading/EventChannel.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>

namespace velmora {

// Header fields in the order given; names compare case-insensitively.
class HttpHeaders {
public:
    void add(QByteArray name, QByteArray value) { m_fields.append({std::move(name), std::move(value)}); }
    // Replaces every field of that name.
    void set(const QByteArray &name, QByteArray value);
    void remove(const QByteArray &name);
    // Removes every field whose name the predicate accepts.
    void removeIf(const std::function<bool(const QByteArray &name)> &predicate);
    std::optional<QByteArray> value(const QByteArray &name) const; // first field of that name
    QList<QByteArray> values(const QByteArray &name) const;
    bool contains(const QByteArray &name) const { return value(name).has_value(); }
    const QList<QPair<QByteArray, QByteArray>> &fields() const { return m_fields; }
    bool isEmpty() const { return m_fields.isEmpty(); }

    // A header name or value that could change the request (line breaks, NUL,
    // characters outside the token set in a name) fails the request.
    static bool isValidName(const QByteArray &name);
    static bool isValidValue(const QByteArray &value);

private:
    QList<QPair<QByteArray, QByteArray>> m_fields;
};

// An upload whose length is not known in advance, sent chunked. pull() is called
// on the client's thread whenever curl wants more: return bytes, an empty array
// for "nothing yet, ask again after resume()", or std::nullopt at the end.
// pull() runs inside a libcurl callback: it must not block and must not start or
// cancel requests of this client. Throwing fails the request with
// HttpError(Other) carrying the exception's message. resume() may be called from
// any thread, and more often than needed.
class UploadSource {
public:
    virtual ~UploadSource() = default;
    virtual std::optional<QByteArray> pull(qsizetype maxBytes) = 0;
    // Set by the client: call when pull() returned an empty array and data is ready.
    std::function<void()> resume;
};

// Which redirects (301, 302, 303, 307, 308 with a Location) a request follows.
// A redirect that is not followed fails the request with HttpError(Redirect),
// whose message names the host it pointed to. None is ever followed from https
// to http, and a body is never sent on to another origin.
enum class RedirectPolicy {
    Refuse,     // none: what API requests use, since a redirect would carry their key and body elsewhere
    SameOrigin, // only to the same scheme, host and port
    // To any http(s) address; on a change of origin only headers that cannot carry a
    // credential go along (Accept*, Content-Type, Content-Language, Range, User-Agent).
    AnyOrigin,
};

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    // Exactly one of: no body, a body in memory, or a streamed body.
    std::variant<std::monostate, QByteArray, std::shared_ptr<UploadSource>> body;
    // No bytes in either direction for this long fails the request with Timeout.
    std::chrono::milliseconds idleTimeout = std::chrono::seconds(60);
    // The whole exchange taking longer fails it too (0 = no limit).
    std::chrono::milliseconds totalTimeout{0};
    RedirectPolicy redirects = RedirectPolicy::Refuse;
    std::stop_token stopToken;
    // A model's reply, its tokens a few milliseconds apart: over plain HTTP
    // (a server on this machine or the network) the client's thread reads
    // it itself (see HttpClient). Its connection is its own, and its head
    // is handed over a turn of the loop after it came.
    bool modelReply = false;
};

struct HttpResponseHead {
    int status = 0;
    QByteArray reasonPhrase;
    QByteArray httpVersion; // "1.1", "2"
    HttpHeaders headers;
    QUrl url;               // the address that answered (after redirects)
};

class HttpError : public Error {
public:
    enum class Kind { InvalidRequest, Connect, Tls, Timeout, Reset, Cancelled, TooLarge, Redirect, Other };
    HttpError(Kind kind, QString message, int curlCode = 0) : Error(std::move(message)), m_kind(kind), m_curl(curlCode) {}
    Kind kind() const { return m_kind; }
    int curlCode() const { return m_curl; }

private:
    Kind m_kind;
    int m_curl;
};

// The answer to a request: head first, body as it arrives.
struct HttpResponse {
    HttpResponseHead head;
    // Chunks in order; ends normally at the end of the body, or fails with HttpError.
    EventChannel<QByteArray> body;

    // Reads the rest of the body. More than maxBytes fails with HttpError(TooLarge).
    QCoro::Task<QByteArray> readAll(qsizetype maxBytes = 64 * 1024 * 1024);
};

class HttpClient : public QObject {
    Q_OBJECT
public:
    explicit HttpClient(QObject *parent = nullptr);
    ~HttpClient() override;

    // The client of the calling thread, created on first use. It is deleted when
    // its QThread finishes, or with the QCoreApplication on the main thread.
    static HttpClient &forCurrentThread();
    // Loads the HTTP library (libcurl and the twenty libraries it brings) now,
    // on the calling thread, instead of in the first client made (which then
    // finds it loaded, or waits for the load under way).
    static void loadLibrary();

    // Extra CA certificates (PEM file) trusted besides the system bundle; used by
    // tests that talk TLS to a local peer. Applies to requests started afterwards.
    void setExtraCaFile(const QString &path);
    static void setDefaultExtraCaFile(const QString &path); // for every client made afterwards
    static QString defaultExtraCaFilePath();
    // Name resolution over HTTPS (an https URL of a DoH resolver) for every
    // request started afterwards, on every thread; empty: the system resolver.
    // A change drops every client's cached names and idle connections, as
    // flushResolverCache does.
    static void setDnsOverHttpsUrl(const QString &url);
    static QString dnsOverHttpsUrl();
    // The proxy for every request started afterwards, on every thread: a URL
    // ("http://host:port", "https://user:password@host:port", "socks5://...");
    // empty: the proxies the environment names (http_proxy, https_proxy).
    // Requests to this machine never go through it.
    static void setProxyUrl(const QString &url);
    static QString proxyUrl();
    // Forgets the names resolved so far and the connections opened to them, on
    // every thread: the next request resolves its host afresh and connects anew.
    // Transfers under way finish on their connections.
    static void flushResolverCache();

    // Resolves when the head has arrived (any status, including 4xx/5xx); throws
    // HttpError when no head arrives (refused, TLS failure, timeout, cancelled).
    // The head is that of the final response: 1xx responses and redirects that
    // are followed (see RedirectPolicy) are skipped. An invalid method, URL (http and https only) or
    // header name or value fails with HttpError(InvalidRequest) before anything
    // is sent. Call it on the client's own thread.
    QCoro::Task<HttpResponse> send(HttpRequest request);

    // Convenience: send and read the whole body.
    struct Complete {
        HttpResponseHead head;
        QByteArray body;
    };
    QCoro::Task<Complete> fetch(HttpRequest request, qsizetype maxBytes = 64 * 1024 * 1024);

    int activeTransfers() const;

private:
    QCoro::Task<HttpResponse> sendDirectly(HttpRequest request);

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace velmora
