#include "Foundation/DirectHttpExchange.h"

#include "Foundation/CurlLibrary.h"
#include "Foundation/EventStreamError.h"
#include "Foundation/HttpCurlError.h"
#include "Foundation/HttpShared.h"
#include "Foundation/Logger.h"

#include <QHostAddress>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stop_token>

#include <poll.h>
#include <sys/socket.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <zlib.h>

namespace velmora {

namespace {

// steady_clock's own reading (CLOCK_MONOTONIC) taken here, not through a
// call into the C++ library: it is read at every event.
struct DirectClock {
    using time_point = std::chrono::steady_clock::time_point;
    static time_point now() noexcept
    {
        timespec t{};
        ::clock_gettime(CLOCK_MONOTONIC, &t);
        return time_point(std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec));
    }
};

Logger &directLog()
{
    static Logger log(QStringLiteral("http"));
    return log;
}

// A response head larger than this is refused, as libcurl refuses one.
constexpr qsizetype MaxHeadBytes = 100 * 1024;
// One read: room for a whole TLS record, so that none is left half-read in
// the TLS library where a wait on the socket cannot see it.
constexpr qsizetype ReadSize = 32 * 1024;

bool isLoopbackHost(const QString &host)
{
    const QString h = host.toLower();
    if (h == u"localhost" || h.endsWith(u".localhost"))
        return true;
    const QHostAddress address(h.startsWith(u'[') ? h.mid(1, h.size() - 2) : h);
    return !address.isNull() && address.isLoopback();
}

// Whether any proxy would carry a request to this host: one the process set,
// or one the environment names (which libcurl follows on HttpClient's road).
bool proxyInEffect(const QString &host)
{
    if (isLoopbackHost(host))
        return false; // never through a proxy, on either road
    if (!httpshared::processProxy().isEmpty())
        return true;
    for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        if (!qgetenv(name).trimmed().isEmpty())
            return true;
    }
    return false;
}

QByteArray trimmedField(QByteArrayView v)
{
    qsizetype b = 0, e = v.size();
    while (b < e && (v[b] == ' ' || v[b] == '\t'))
        ++b;
    while (e > b && (v[e - 1] == ' ' || v[e - 1] == '\t' || v[e - 1] == '\r'))
        --e;
    return v.sliced(b, e - b).toByteArray();
}

} // namespace

struct DirectHttpExchange::Private {
    HttpRequest request;
    QString where; // host:port, for messages (never the query)
    CURL *easy = nullptr;
    curl_socket_t fd = CURL_SOCKET_BAD;
    bool tls = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    QByteArray caBundle;
    int wake = -1; // an eventfd the stop token writes to
    // The waits: an epoll set of the socket, the wake and a timer for the
    // limits, armed for armedFor (time_point::max(): not armed).
    int epoll = -1;
    int timer = -1;
    short watched = 0; // what the socket is watched for in the set
    DirectClock::time_point armedFor = DirectClock::time_point::max();
    enum : uint32_t { SocketReady, WakeReady, TimerReady };
    std::unique_ptr<std::stop_callback<std::function<void()>>> onStop;
    DirectClock::time_point started = DirectClock::now();
    DirectClock::time_point lastActivity = started;
    // The event stream's rule: the last data line, and how long one may take.
    std::chrono::milliseconds progressTimeout{0};
    DirectClock::time_point lastProgress = started;
    DirectClock::time_point returnedAt{}; // when next() last handed a piece out

    HttpResponseHead head;

    // nextReady(): reads of the socket do not wait. One that finds nothing,
    // or any once a read came back short, sets wouldBlock and stops the
    // framing there (a thrown exception would cost more than the read).
    bool nonBlocking = false;
    bool socketDrained = false;
    bool wouldBlock = false;

    // Raw bytes read and not yet consumed: [readAt, inEnd) of `in`, whose
    // size is its room.
    QByteArray in;
    qsizetype readAt = 0;
    qsizetype inEnd = 0;
    QByteArrayView pending() const { return QByteArrayView(in.constData() + readAt, inEnd - readAt); }
    bool eof = false;

    // Body framing.
    enum class Framing { None, Length, Chunked, Close } framing = Framing::Close;
    qint64 remaining = 0; // Length: bytes left; Chunked: bytes left in this chunk
    enum class ChunkState { Size, Data, DataEnd, Trailers, Done } chunkState = ChunkState::Size;
    bool bodyDone = false;

    // Content decoding.
    bool inflating = false;
    bool triedRaw = false;
    bool inflatedAny = false;
    z_stream zs{};
    QByteArrayView raw; // the framed bytes of one step, in `in`
    QByteArray decoded; // what next() hands out of a content-encoded body
    std::optional<HttpError> failure; // thrown by the next call, after the bytes before it

    ~Private()
    {
        if (inflating)
            inflateEnd(&zs);
        onStop.reset();
        if (epoll >= 0)
            ::close(epoll);
        if (timer >= 0)
            ::close(timer);
        if (wake >= 0)
            ::close(wake);
        if (easy)
            curl::api().easy_cleanup(easy); // closes the connection
    }

    HttpError cancelled() const
    {
        return HttpError(HttpError::Kind::Cancelled, QStringLiteral("The request to %1 was cancelled.").arg(where));
    }
    HttpError timedOut() const
    {
        if (request.totalTimeout.count() > 0 && DirectClock::now() >= started + request.totalTimeout)
            return HttpError(HttpError::Kind::Timeout, QStringLiteral("The request to %1 timed out: it took longer than %2 ms.")
                                                           .arg(where)
                                                           .arg(request.totalTimeout.count()));
        return HttpError(HttpError::Kind::Timeout,
                         QStringLiteral("The request to %1 timed out: no data for %2 ms.").arg(where).arg(request.idleTimeout.count()));
    }
    HttpError fromCurl(CURLcode code, int osErrno = 0) const
    {
        return httpErrorFromCurl(int(code), errorBuffer, osErrno, where, std::nullopt);
    }
    HttpError fromCurl(CURLcode code, const char *detail) const
    {
        return httpErrorFromCurl(int(code), detail, 0, where, std::nullopt);
    }

    void connect();
    void sendRequest();
    // Waits until the socket is ready for `events` (POLLIN / POLLOUT), within the timeouts.
    void wait(short events);
    void startWaiting();
    void arm(DirectClock::time_point due);
    HttpError waitFailed(int error) const
    {
        return HttpError(HttpError::Kind::Other,
                         QStringLiteral("Could not wait for %1: %2.").arg(where, QString::fromLocal8Bit(std::strerror(error))));
    }
    // Reads more raw bytes into `in`; false at the end of the connection.
    // Without waiting: true and wouldBlock set when nothing is there now.
    bool readMore();
    void readHead();
    void startBody();
    // Points `raw` at the next body bytes the framing gives in `in`; false when the body has ended.
    bool takeFramed();
    void decode();
    std::optional<QByteArrayView> next();
};

void DirectHttpExchange::Private::connect()
{
    const auto &c = curl::api();
    easy = c.easy_init();
    if (!easy)
        throw HttpError(HttpError::Kind::Other, QStringLiteral("Could not create an HTTP transfer."));
    const QUrl &url = request.url;
    const QByteArray encodedUrl = url.adjusted(QUrl::RemoveFragment).toEncoded();
    c.easy_setopt(easy, CURLOPT_URL, encodedUrl.constData());
    c.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    c.easy_setopt(easy, CURLOPT_CONNECT_ONLY, 1L);
    c.easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    c.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    c.easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1)); // what TLS offers (ALPN)
    c.easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    c.easy_setopt(easy, CURLOPT_NOPROXY, "*"); // canTake() made sure none is in effect
    if (request.idleTimeout.count() > 0)
        c.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(request.idleTimeout.count()));
    if (request.totalTimeout.count() > 0)
        c.easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(request.totalTimeout.count()));
    // The stop token ends the connecting too (curl asks at least once a second).
    c.easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    c.easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    using XferInfo = int (*)(void *, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    XferInfo onProgress = [](void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
        return static_cast<Private *>(self)->request.stopToken.stop_requested() ? 1 : 0;
    };
    c.easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
    const QString systemCa = httpshared::systemCaBundlePath();
    const QString extraCa = HttpClient::defaultExtraCaFilePath();
    if (!extraCa.isEmpty()) {
        caBundle = httpshared::caBundleWithExtra(systemCa, extraCa);
        curl_blob blob{caBundle.data(), size_t(caBundle.size()), CURL_BLOB_NOCOPY};
        c.easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
    } else if (!systemCa.isEmpty()) {
        c.easy_setopt(easy, CURLOPT_CAINFO, systemCa.toLocal8Bit().constData());
    }
    const CURLcode rc = c.easy_perform(easy);
    if (rc == CURLE_ABORTED_BY_CALLBACK || request.stopToken.stop_requested())
        throw cancelled();
    if (rc == CURLE_OPERATION_TIMEDOUT)
        throw timedOut(); // in HttpClient's words: its own deadline speaks there
    if (rc != CURLE_OK) {
        long osErrno = 0;
        c.easy_getinfo(easy, CURLINFO_OS_ERRNO, &osErrno);
        throw fromCurl(rc, int(osErrno));
    }
    c.easy_getinfo(easy, CURLINFO_ACTIVESOCKET, &fd);
    if (fd == CURL_SOCKET_BAD)
        throw HttpError(HttpError::Kind::Connect, QStringLiteral("Could not connect to %1.").arg(where));
    lastActivity = DirectClock::now();
}

void DirectHttpExchange::Private::startWaiting()
{
    epoll = ::epoll_create1(EPOLL_CLOEXEC);
    timer = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    if (epoll < 0 || timer < 0)
        throw waitFailed(errno);
    epoll_event wanted{};
    wanted.events = EPOLLIN;
    wanted.data.u32 = TimerReady;
    if (::epoll_ctl(epoll, EPOLL_CTL_ADD, timer, &wanted) != 0)
        throw waitFailed(errno);
    if (wake >= 0) {
        wanted.data.u32 = WakeReady;
        if (::epoll_ctl(epoll, EPOLL_CTL_ADD, wake, &wanted) != 0)
            throw waitFailed(errno);
    }
}

[[gnu::hot]] void DirectHttpExchange::Private::wait(short events)
{
    if (epoll < 0)
        startWaiting();
    if (watched != events) {
        epoll_event wanted{};
        wanted.events = (events & POLLIN ? EPOLLIN : 0u) | (events & POLLOUT ? EPOLLOUT : 0u);
        wanted.data.u32 = SocketReady;
        if (::epoll_ctl(epoll, watched ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, int(fd), &wanted) != 0)
            throw waitFailed(errno);
        watched = events;
    }
    // The limits are looked at when the timer says one may have passed.
    // It is armed for the nearest of them and left as it is while they only
    // move later (a read or a data line moves them at every event): it then
    // rings early, once a limit's length, and is armed again for the new one.
    // So no wait arms a timer of its own, and none reads the clock.
    while (true) {
        if (request.stopToken.stop_requested())
            throw cancelled();
        auto until = DirectClock::time_point::max();
        if (request.idleTimeout.count() > 0)
            until = lastActivity + request.idleTimeout;
        if (request.totalTimeout.count() > 0)
            until = std::min(until, started + request.totalTimeout);
        const auto progressDue =
            progressTimeout.count() > 0 ? lastProgress + progressTimeout : DirectClock::time_point::max();
        const auto due = std::min(until, progressDue);
        if (due < armedFor)
            arm(due);
        epoll_event ready[3];
        const int n = ::epoll_wait(epoll, ready, 3, -1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw waitFailed(errno);
        bool socketReady = false;
        bool rang = false;
        for (int i = 0; i < n; ++i) {
            if (ready[i].data.u32 == WakeReady)
                throw cancelled();
            if (ready[i].data.u32 == TimerReady) {
                uint64_t expirations = 0;
                [[maybe_unused]] const ssize_t got = ::read(timer, &expirations, sizeof expirations);
                armedFor = DirectClock::time_point::max();
                rang = true;
            } else {
                socketReady = true;
            }
        }
        if (rang) {
            // A limit passed fails the exchange even with bytes waiting.
            const auto now = DirectClock::now();
            if (now >= progressDue)
                throw EventStreamError::idle(progressTimeout);
            if (now >= until)
                throw timedOut();
        }
        if (socketReady)
            return; // ready, or an error the next send or receive reports
    }
}

void DirectHttpExchange::Private::arm(DirectClock::time_point due)
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(due.time_since_epoch()).count();
    itimerspec at{};
    at.it_value.tv_sec = time_t(ns / 1'000'000'000);
    at.it_value.tv_nsec = std::max(1L, long(ns % 1'000'000'000)); // zero would disarm it
    if (::timerfd_settime(timer, TFD_TIMER_ABSTIME, &at, nullptr) != 0)
        throw waitFailed(errno);
    armedFor = due;
}

void DirectHttpExchange::Private::sendRequest()
{
    const QUrl &url = request.url;
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    const bool https = url.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
    const int port = url.port(https ? 443 : 80);
    QByteArray hostField = url.host(QUrl::FullyEncoded).toLatin1();
    if (hostField.contains(':'))
        hostField = '[' + hostField + ']';
    if (port != (https ? 443 : 80))
        hostField += ':' + QByteArray::number(port);

    const QByteArray method = request.method.toUpper() == "HEAD" ? QByteArray("HEAD") : request.method;
    const QByteArray *body = std::get_if<QByteArray>(&request.body);
    const HttpHeaders &given = request.headers;
    QByteArray out;
    out.reserve(512 + (body ? body->size() : 0));
    out += method + ' ' + target + " HTTP/1.1\r\n";
    // What libcurl sends for such a request unless the caller sets it.
    if (!given.contains("Host"))
        out += "Host: " + hostField + "\r\n";
    if (!given.contains("User-Agent"))
        out += "User-Agent: Velmora/0.1\r\n";
    if (!given.contains("Accept"))
        out += "Accept: */*\r\n";
    if (!given.contains("Accept-Encoding"))
        out += "Accept-Encoding: deflate, gzip\r\n"; // what next() decodes
    if ((body || method == "POST") && !given.contains("Content-Length") && !given.contains("Transfer-Encoding"))
        out += "Content-Length: " + QByteArray::number(body ? body->size() : 0) + "\r\n";
    for (const auto &[name, value] : given.fields())
        out += name + ": " + value + "\r\n";
    out += "\r\n";
    if (body)
        out += *body;

    const auto &c = curl::api();
    qsizetype at = 0;
    while (at < out.size()) {
        size_t sent = 0;
        const CURLcode rc = c.easy_send(easy, out.constData() + at, size_t(out.size() - at), &sent);
        if (rc == CURLE_AGAIN) {
            wait(POLLOUT);
            continue;
        }
        if (rc != CURLE_OK) {
            long osErrno = 0;
            c.easy_getinfo(easy, CURLINFO_OS_ERRNO, &osErrno);
            throw fromCurl(rc, int(osErrno));
        }
        at += qsizetype(sent);
        lastActivity = DirectClock::now();
    }
}

[[gnu::hot]] bool DirectHttpExchange::Private::readMore()
{
    if (eof)
        return false;
    // Keep what is unread at the front, then read behind it (nearly always
    // nothing is left: the last read was framed to its end).
    if (readAt == inEnd) {
        readAt = inEnd = 0;
    } else if (readAt > 0) {
        std::memmove(in.data(), in.constData() + readAt, size_t(inEnd - readAt));
        inEnd -= readAt;
        readAt = 0;
    }
    if (in.size() - inEnd < ReadSize)
        in.resize(inEnd + ReadSize);
    const qsizetype kept = inEnd;
    if (nonBlocking && socketDrained) {
        wouldBlock = true;
        return true;
    }
    // A plain socket says when it is readable; a TLS connection may hold
    // decrypted bytes a wait on the socket cannot see, so it is read before waiting.
    if (!tls && !nonBlocking)
        wait(POLLIN);
    while (true) {
        size_t n = 0;
        CURLcode rc = CURLE_OK;
        if (tls) {
            rc = curl::api().easy_recv(easy, in.data() + kept, size_t(in.size() - kept), &n);
        } else {
            // A plain connection holds nothing in libcurl: its socket is read as it is.
            const ssize_t got = ::recv(fd, in.data() + kept, size_t(in.size() - kept), 0);
            if (got >= 0) {
                n = size_t(got);
            } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                rc = CURLE_AGAIN;
            } else {
                const int error = errno;
                std::snprintf(errorBuffer, sizeof errorBuffer, "Recv failure: %s", std::strerror(error));
                throw fromCurl(CURLE_RECV_ERROR, error);
            }
        }
        if (rc == CURLE_AGAIN) {
            if (nonBlocking) {
                socketDrained = wouldBlock = true;
                return true;
            }
            wait(POLLIN);
            continue;
        }
        if (rc != CURLE_OK) {
            long osErrno = 0;
            curl::api().easy_getinfo(easy, CURLINFO_OS_ERRNO, &osErrno);
            throw fromCurl(rc == CURLE_UNSUPPORTED_PROTOCOL ? CURLE_RECV_ERROR : rc, int(osErrno));
        }
        // A read short of its room emptied the socket: the caller learns of more from its own wait.
        if (nonBlocking && n > 0 && qsizetype(n) < in.size() - kept)
            socketDrained = true;
        inEnd = kept + qsizetype(n);
        if (n == 0) {
            eof = true;
            return false;
        }
        lastActivity = DirectClock::now();
        return true;
    }
}

void DirectHttpExchange::Private::readHead()
{
    bool anyBytes = false;
    while (true) {
        // A complete block: up to an empty line (CRLF or LF line ends).
        const QByteArrayView pending = this->pending();
        qsizetype end = -1, lineStart = 0;
        for (qsizetype i = 0; i < pending.size(); ++i) {
            if (pending[i] != '\n')
                continue;
            const qsizetype length = i - lineStart;
            if (length == 0 || (length == 1 && pending[lineStart] == '\r')) {
                end = i + 1;
                break;
            }
            lineStart = i + 1;
        }
        if (end < 0) {
            if (pending.size() > MaxHeadBytes)
                throw fromCurl(CURLE_RECV_ERROR, "Too large response headers");
            anyBytes = anyBytes || !pending.isEmpty();
            if (!readMore())
                throw fromCurl(anyBytes || inEnd > 0 ? CURLE_RECV_ERROR : CURLE_GOT_NOTHING,
                               anyBytes ? "Connection closed in the middle of the response headers" : "");
            continue;
        }
        const QByteArrayView block = pending.first(end);
        readAt += end;
        HttpResponseHead parsed;
        QList<QPair<QByteArray, QByteArray>> fields;
        qsizetype at = 0;
        bool first = true;
        while (at < block.size()) {
            qsizetype nl = block.indexOf('\n', at);
            QByteArrayView line = block.sliced(at, nl - at);
            at = nl + 1;
            if (!line.isEmpty() && line.back() == '\r')
                line.chop(1);
            if (line.isEmpty())
                break;
            if (first) {
                first = false;
                if (!line.startsWith("HTTP/"))
                    throw fromCurl(CURLE_WEIRD_SERVER_REPLY, "The server's answer is not HTTP");
                const qsizetype sp1 = line.indexOf(' ');
                parsed.httpVersion = line.sliced(5, (sp1 < 0 ? line.size() : sp1) - 5).toByteArray();
                if (sp1 > 0) {
                    const QByteArrayView rest = line.sliced(sp1 + 1);
                    const qsizetype sp2 = rest.indexOf(' ');
                    parsed.status = (sp2 < 0 ? rest : rest.first(sp2)).toByteArray().toInt();
                    if (sp2 >= 0)
                        parsed.reasonPhrase = trimmedField(rest.sliced(sp2 + 1));
                }
                if (parsed.status < 100 || parsed.status > 999)
                    throw fromCurl(CURLE_WEIRD_SERVER_REPLY, "The server's status line is not HTTP");
                continue;
            }
            if (line.front() == ' ' || line.front() == '\t') {
                if (!fields.isEmpty())
                    fields.last().second += ' ' + trimmedField(line);
                continue;
            }
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                fields.append({line.first(colon).toByteArray(), trimmedField(line.sliced(colon + 1))});
        }
        if (parsed.status >= 100 && parsed.status < 200)
            continue; // an interim response
        for (auto &[name, value] : fields)
            parsed.headers.add(std::move(name), std::move(value));
        parsed.url = request.url.adjusted(QUrl::RemoveFragment);
        head = std::move(parsed);
        VLOG_DEBUG(directLog(), QStringLiteral("%1 %2 -> %3 (HTTP/%4, read directly)")
                                    .arg(QString::fromLatin1(request.method), where)
                                    .arg(head.status)
                                    .arg(QString::fromLatin1(head.httpVersion)));
        return;
    }
}

void DirectHttpExchange::Private::startBody()
{
    const int status = head.status;
    const bool isHead = request.method.toUpper() == "HEAD";
    if (isHead || status == 204 || status == 304) {
        framing = Framing::None;
        bodyDone = true;
        return;
    }
    const QByteArray transfer = head.headers.value("Transfer-Encoding").value_or(QByteArray()).toLower();
    if (transfer.contains("chunked")) {
        framing = Framing::Chunked;
    } else if (const auto length = head.headers.value("Content-Length")) {
        bool ok = false;
        remaining = length->trimmed().toLongLong(&ok);
        if (!ok || remaining < 0)
            throw fromCurl(CURLE_WEIRD_SERVER_REPLY, "Invalid Content-Length in the response");
        framing = Framing::Length;
        bodyDone = remaining == 0;
    } else {
        framing = Framing::Close;
    }
    const QByteArray encoding = head.headers.value("Content-Encoding").value_or(QByteArray()).trimmed().toLower();
    if (encoding.isEmpty() || encoding == "identity")
        return;
    if (encoding != "gzip" && encoding != "x-gzip" && encoding != "deflate")
        throw fromCurl(CURLE_BAD_CONTENT_ENCODING, "Unrecognized content encoding type");
    // 15 + 32: a gzip or a zlib header, told apart by the stream itself.
    if (inflateInit2(&zs, 15 + 32) != Z_OK)
        throw fromCurl(CURLE_BAD_CONTENT_ENCODING, "Could not start decoding the response");
    inflating = true;
}

[[gnu::hot]] bool DirectHttpExchange::Private::takeFramed()
{
    raw = {};
    while (raw.isEmpty() && !bodyDone && !wouldBlock) {
        const QByteArrayView pending = this->pending();
        switch (framing) {
        case Framing::None:
            bodyDone = true;
            break;
        case Framing::Close:
            if (!pending.isEmpty()) {
                raw = pending;
                readAt = inEnd;
            } else if (!readMore()) {
                bodyDone = true;
            }
            break;
        case Framing::Length:
            if (!pending.isEmpty()) {
                const qsizetype n = qsizetype(std::min<qint64>(remaining, pending.size()));
                raw = pending.first(n);
                readAt += n;
                remaining -= n;
                bodyDone = remaining == 0;
            } else if (!readMore()) {
                throw fromCurl(CURLE_PARTIAL_FILE,
                               QByteArray("transfer closed with " + QByteArray::number(remaining) + " bytes remaining to read")
                                   .constData());
            }
            break;
        case Framing::Chunked: {
            if (chunkState == ChunkState::Data) {
                if (pending.isEmpty()) {
                    if (!readMore())
                        throw fromCurl(CURLE_PARTIAL_FILE, "transfer closed with outstanding read data remaining");
                    break;
                }
                const qsizetype n = qsizetype(std::min<qint64>(remaining, pending.size()));
                raw = pending.first(n);
                readAt += n;
                remaining -= n;
                if (remaining == 0)
                    chunkState = ChunkState::DataEnd;
                break;
            }
            // The line parts: a size line, the break after the data, the trailers.
            // A few bytes, looked at here: neither Qt's general search nor
            // memchr's vectorised one pays for itself on a chunk's size line.
            qsizetype nl = 0;
            while (nl < pending.size() && pending[nl] != '\n')
                ++nl;
            if (nl == pending.size()) {
                if (pending.size() > MaxHeadBytes)
                    throw fromCurl(CURLE_RECV_ERROR, "chunk line too long");
                if (!readMore())
                    throw fromCurl(CURLE_PARTIAL_FILE, "transfer closed with outstanding read data remaining");
                break;
            }
            QByteArrayView line = pending.first(nl);
            readAt += nl + 1;
            if (!line.isEmpty() && line.back() == '\r')
                line.chop(1);
            if (chunkState == ChunkState::DataEnd) {
                if (!line.isEmpty())
                    throw fromCurl(CURLE_RECV_ERROR, "chunk data not followed by a line break");
                chunkState = ChunkState::Size;
            } else if (chunkState == ChunkState::Size) {
                // Hex digits, then white space or extensions (";name=value").
                qint64 size = 0;
                qsizetype digits = 0;
                for (; digits < line.size(); ++digits) {
                    const char ch = line[digits];
                    const int value = ch >= '0' && ch <= '9' ? ch - '0'
                        : ch >= 'a' && ch <= 'f'             ? ch - 'a' + 10
                        : ch >= 'A' && ch <= 'F'             ? ch - 'A' + 10
                                                             : -1;
                    if (value < 0)
                        break;
                    size = size * 16 + value;
                }
                const char after = digits < line.size() ? line[digits] : ';';
                if (digits == 0 || digits > 15 || (after != ';' && after != ' ' && after != '\t'))
                    throw fromCurl(CURLE_RECV_ERROR, "chunk hex-length char not a hex digit");
                remaining = size;
                chunkState = remaining == 0 ? ChunkState::Trailers : ChunkState::Data;
            } else if (chunkState == ChunkState::Trailers) {
                if (line.isEmpty()) {
                    chunkState = ChunkState::Done;
                    bodyDone = true;
                }
            }
            break;
        }
        }
    }
    return !raw.isEmpty();
}

void DirectHttpExchange::Private::decode()
{
    decoded.resize(0);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.data()));
    zs.avail_in = uInt(raw.size());
    while (zs.avail_in > 0) {
        const qsizetype at = decoded.size();
        decoded.resize(at + std::max<qsizetype>(16 * 1024, 4 * qsizetype(zs.avail_in)));
        zs.next_out = reinterpret_cast<Bytef *>(decoded.data() + at);
        zs.avail_out = uInt(decoded.size() - at);
        const int rc = inflate(&zs, Z_NO_FLUSH);
        decoded.resize(decoded.size() - qsizetype(zs.avail_out));
        if (rc == Z_DATA_ERROR && !inflatedAny && !triedRaw
            && head.headers.value("Content-Encoding").value_or(QByteArray()).trimmed().toLower() == "deflate") {
            // Some servers send deflate without its zlib header.
            triedRaw = true;
            inflateEnd(&zs);
            zs = {};
            if (inflateInit2(&zs, -15) != Z_OK) {
                inflating = false;
                throw fromCurl(CURLE_BAD_CONTENT_ENCODING, "Could not start decoding the response");
            }
            zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.data()));
            zs.avail_in = uInt(raw.size());
            decoded.resize(0);
            continue;
        }
        if (rc == Z_STREAM_END) {
            zs.avail_in = 0; // whatever follows the stream is no part of the body
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            const QByteArray detail = QByteArray("Error while processing content unencoding: ") + (zs.msg ? zs.msg : "");
            // What was decoded before the damage still goes out first, as on HttpClient's road.
            failure = fromCurl(CURLE_BAD_CONTENT_ENCODING, detail.constData());
            if (decoded.isEmpty())
                throw *failure;
            return;
        }
        if (rc == Z_BUF_ERROR && zs.avail_out > 0)
            break;
        inflatedAny = true;
    }
}

[[gnu::hot]] std::optional<QByteArrayView> DirectHttpExchange::Private::next()
{
    if (failure)
        throw *failure;
    // The caller's own time since the last piece (a terminal that held its
    // output back) counts against neither idle limit.
    if (returnedAt != DirectClock::time_point{}) {
        const auto spent = DirectClock::now() - returnedAt;
        lastActivity += spent;
        lastProgress += spent;
    }
    while (takeFramed()) {
        QByteArrayView piece = raw;
        if (inflating) {
            decode();
            piece = decoded;
        }
        if (!piece.isEmpty()) {
            returnedAt = DirectClock::now();
            return piece;
        }
    }
    return std::nullopt;
}

bool DirectHttpExchange::canTake(const HttpRequest &request)
{
    if (std::holds_alternative<std::shared_ptr<UploadSource>>(request.body))
        return false;
    if (request.redirects != RedirectPolicy::Refuse)
        return false;
    const QString host = request.url.host();
    if (proxyInEffect(host))
        return false;
    if (!isLoopbackHost(host) && !httpshared::processDnsOverHttps().isEmpty())
        return false;
    return true;
}

DirectHttpExchange::DirectHttpExchange(HttpRequest request) : d(std::make_unique<Private>())
{
    httpshared::checkRequest(request);
    HttpClient::loadLibrary();
    d->request = std::move(request);
    const QUrl &url = d->request.url;
    d->tls = url.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
    d->where = url.host() + u':' + QString::number(url.port(d->tls ? 443 : 80));
    if (d->request.stopToken.stop_requested())
        throw d->cancelled();
    if (d->request.stopToken.stop_possible()) {
        d->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        const int wake = d->wake;
        d->onStop = std::make_unique<std::stop_callback<std::function<void()>>>(
            d->request.stopToken, std::function<void()>([wake] {
                const uint64_t one = 1;
                [[maybe_unused]] const ssize_t n = ::write(wake, &one, sizeof one);
            }));
    }
    d->connect();
    d->sendRequest();
    d->readHead();
    if (const std::optional<QUrl> target = httpshared::redirectTarget(d->head))
        throw httpshared::refusedRedirect(d->request.url, *target);
    d->startBody();
}

DirectHttpExchange::~DirectHttpExchange() = default;

const HttpResponseHead &DirectHttpExchange::head() const
{
    return d->head;
}

[[gnu::hot]] std::optional<QByteArrayView> DirectHttpExchange::next()
{
    return d->next();
}

void DirectHttpExchange::setProgressTimeout(std::chrono::milliseconds timeout)
{
    d->progressTimeout = timeout;
    d->lastProgress = DirectClock::now();
}

[[gnu::hot]] void DirectHttpExchange::progress()
{
    d->lastProgress = d->returnedAt;
}

std::optional<QByteArrayView> DirectHttpExchange::nextReady()
{
    if (d->failure)
        throw *d->failure;
    d->nonBlocking = true;
    d->wouldBlock = false;
    const auto blocking = qScopeGuard([this] { d->nonBlocking = d->wouldBlock = false; });
    while (d->takeFramed()) {
        QByteArrayView piece = d->raw;
        if (d->inflating) {
            d->decode();
            piece = d->decoded;
        }
        if (!piece.isEmpty())
            return piece;
    }
    return std::nullopt;
}

void DirectHttpExchange::socketMayHaveMore()
{
    d->socketDrained = false;
}

bool DirectHttpExchange::atEnd() const
{
    return d->bodyDone && !d->failure;
}

int DirectHttpExchange::socket() const
{
    return int(d->fd);
}

std::chrono::steady_clock::time_point DirectHttpExchange::nextLimit() const
{
    auto due = DirectClock::time_point::max();
    if (d->request.idleTimeout.count() > 0)
        due = d->lastActivity + d->request.idleTimeout;
    if (d->request.totalTimeout.count() > 0)
        due = std::min(due, d->started + d->request.totalTimeout);
    return due;
}

void DirectHttpExchange::checkLimits() const
{
    if (DirectClock::now() >= nextLimit())
        throw d->timedOut();
}

void DirectHttpExchange::countAsActive()
{
    d->lastActivity = DirectClock::now();
}

QByteArray DirectHttpExchange::readAll(qsizetype maxBytes)
{
    QByteArray out;
    while (const std::optional<QByteArrayView> piece = next()) {
        if (out.size() + piece->size() > maxBytes)
            throw HttpError(HttpError::Kind::TooLarge,
                            QStringLiteral("The response body is larger than %1 bytes.").arg(maxBytes));
        out.append(*piece);
    }
    return out;
}

} // namespace velmora
