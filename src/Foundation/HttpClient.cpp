#include "Foundation/HttpClient.h"

#include "Foundation/CurlLibrary.h"
#include "Foundation/DirectHttpExchange.h"
#include "Foundation/FrameClock.h"
#include "Foundation/HttpCurlError.h"
#include "Foundation/HttpShared.h"
#include "Foundation/Logger.h"
#include "Foundation/Recycler.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>


#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include <poll.h>

namespace velmora {

namespace {

Logger &httpLog()
{
    static Logger log(QStringLiteral("http"));
    return log;
}

// Unread body bytes above which the transfer pauses, and below which it resumes.
constexpr qint64 PauseAbove = 4 * 1024 * 1024;
constexpr qint64 ResumeBelow = 1 * 1024 * 1024;
constexpr int MaxRedirects = 10;

using Clock = std::chrono::steady_clock;

std::mutex &defaultCaMutex()
{
    static std::mutex m;
    return m;
}
QString &defaultExtraCaFile()
{
    static QString path;
    return path;
}
// The process's DNS-over-HTTPS resolver; empty: the system resolver. Guarded
// by defaultCaMutex.
QByteArray &dohUrl()
{
    static QByteArray url;
    return url;
}

// The proxy every request goes through (a URL that may hold a user and a
// password); empty: none of ours, so curl follows the environment's
// http_proxy and https_proxy. Guarded by defaultCaMutex.
QByteArray &processProxyUrl()
{
    static QByteArray url;
    return url;
}

// Bumped when the resolver changes: every client then drops the names it
// resolved and the connections it opened with the old resolver.
std::atomic<quint64> resolverGeneration{0};

bool sameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QByteArray trimmed(QByteArrayView v)
{
    qsizetype b = 0, e = v.size();
    while (b < e && (v[b] == ' ' || v[b] == '\t'))
        ++b;
    while (e > b && (v[e - 1] == ' ' || v[e - 1] == '\t' || v[e - 1] == '\r' || v[e - 1] == '\n'))
        --e;
    return v.sliced(b, e - b).toByteArray();
}

// The system's CA bundle: $SSL_CERT_FILE (OpenSSL's convention) when set, else
// the bundle libcurl was built with, else the usual Linux locations.
QString systemCaBundlePath()
{
    const QString env = qEnvironmentVariable("SSL_CERT_FILE");
    if (!env.isEmpty() && QFile::exists(env))
        return env;
    const curl_version_info_data *info = curl::api().version_info(CURLVERSION_NOW);
    if (info && info->age >= CURLVERSION_SEVENTH && info->cainfo && QFile::exists(QString::fromLocal8Bit(info->cainfo)))
        return QString::fromLocal8Bit(info->cainfo);
    for (const char *candidate : {"/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt",
                                  "/etc/ssl/ca-bundle.pem", "/etc/ssl/cert.pem"}) {
        if (QFile::exists(QString::fromLatin1(candidate)))
            return QString::fromLatin1(candidate);
    }
    return {};
}

QByteArray noProxyList()
{
    // Loopback never goes through a proxy; keep whatever the environment excludes too.
    QByteArray list = "localhost,127.0.0.0/8,::1";
    for (const char *name : {"no_proxy", "NO_PROXY"}) {
        const QByteArray env = qgetenv(name).trimmed();
        if (!env.isEmpty()) {
            if (env == "*")
                return "*";
            list += ',' + env;
        }
    }
    return list;
}

// A post target that outlives the client safely: callbacks on other threads
// (a consumer dropping the body, a stop token, an upload source) post through
// it, and posting after the client is gone does nothing.
struct ClientLink {
    std::mutex mutex;
    QObject *target = nullptr;

    void post(std::function<void()> fn)
    {
        std::lock_guard lock(mutex);
        if (target)
            QMetaObject::invokeMethod(target, std::move(fn), Qt::QueuedConnection);
    }
};

// What the consumer's thread shares with the transfer for back-pressure.
struct FlowState {
    std::atomic<qint64> unread{0};
    std::atomic<bool> recvPaused{false};
};

} // namespace

// ---------------------------------------------------------------- transfers

struct Transfer;

struct SocketWatch {
    curl_socket_t fd;
    QSocketNotifier *read = nullptr;
    QSocketNotifier *write = nullptr;
    // An event stream's socket rests from a read until the next frame while
    // windows draw (see ClientCore::holdEventStream()).
    CURL *easy = nullptr; // the transfer that last told what it waits for
    bool wantRead = false;
    bool resting = false;
    bool lastReadBroughtNothing = false;
    qint64 bytesAtRead = 0; // the body bytes of `easy` after the last read
};

namespace {

// Whether a socket has something to read, its end or an error included.
bool hasSomethingToRead(curl_socket_t fd)
{
    pollfd probe{fd, POLLIN, 0};
    return ::poll(&probe, 1, 0) != 0;
}

} // namespace

// A read that brings more than this is a stream in bulk (a large tool result,
// a server far ahead): it is read as fast as it comes, never rested.
constexpr qint64 EventStreamBulk = 64 * 1024;

// An event stream over plain HTTP that the client's thread reads itself
// (see HttpClient::send()): at a frame while frames come, as it comes
// otherwise, without libcurl's handling of each read and its look for more.
struct DirectStream {
    std::shared_ptr<DirectHttpExchange> exchange;
    QString where;
    ChannelProducer<QByteArray> bodyOut;
    std::shared_ptr<FlowState> flow = std::make_shared<FlowState>();
    QSocketNotifier *notifier = nullptr;
    QTimer *deadline = nullptr;
    std::unique_ptr<std::stop_callback<std::function<void()>>> onStop;
    Recycler<QByteArray> bodyBuffers{32};
    bool resting = false;
    bool done = false;
};

// The client's state; HttpClient::Private is this type.
struct ClientCore {
    HttpClient *q;
    CURLM *multi = nullptr;
    QTimer *timer = nullptr;
    QTimer *kickTimer = nullptr; // see kick()
    bool kickPending = false;
    QTimer *restBound = nullptr; // ends the rests when no frame came in time, see holdEventStream()
    std::vector<curl_socket_t> watched; // the sockets curl asked us to watch
    std::unordered_map<curl_socket_t, SocketWatch *> watchOf;
    std::shared_ptr<ClientLink> link = std::make_shared<ClientLink>();
    std::unordered_map<CURL *, std::shared_ptr<Transfer>> transfers;
    QString extraCaFile;
    QString caBundleFor;                      // the extra file (path, time, size) the bundle below was built from
    std::shared_ptr<const QByteArray> caBundle; // system bundle + extra PEM
    QString systemCa;
    QByteArray noProxy;
    bool inCurl = false; // inside curl_multi_socket_action (for assertions)
    // The resolver generation the multi handle's caches were filled under; while
    // they are stale and transfers still run on it, new transfers neither reuse
    // a connection nor a cached name.
    quint64 cachesGeneration = resolverGeneration.load();
    bool cachesStale = false;
    std::vector<std::weak_ptr<Transfer>> toFlush; // transfers with body bytes from the current action
    std::vector<std::shared_ptr<DirectStream>> directStreams;
    std::vector<std::shared_ptr<DirectStream>> restingDirect; // see readRestingSockets()
    std::vector<std::stop_source> directHeadsAwaited; // their exchanges stop when the client closes

    explicit ClientCore(HttpClient *owner);
    ~ClientCore();

    std::shared_ptr<Transfer> start(HttpRequest &request, ChannelProducer<HttpResponseHead> head,
                                    ChannelProducer<QByteArray> body);
    void socketEvent(curl_socket_t fd, int flags);
    void holdEventStream(curl_socket_t fd);
    void endRest(SocketWatch &watch);
    void readRestingSockets(bool andEndTheirRests);
    void timerEvent();
    void drainMessages();
    void flushBodies();
    void afterAction();
    void kick();
    void abort(const std::shared_ptr<Transfer> &t, HttpError error);
    void complete(const std::shared_ptr<Transfer> &t, CURLcode code);
    void finishTransfer(std::shared_ptr<Transfer> t, std::optional<HttpError> error); // by value: t may be the map's entry
    void resumeReceive(const std::shared_ptr<Transfer> &t);
    void resumeSend(const std::shared_ptr<Transfer> &t);
    void checkDeadline(const std::shared_ptr<Transfer> &t);
    std::shared_ptr<const QByteArray> caBundleWithExtra();
    void setUpMulti();
    void startDirect(const std::shared_ptr<DirectStream> &s, std::stop_token stop);
    void readDirect(const std::shared_ptr<DirectStream> &s);
    void checkDirectDeadline(const std::shared_ptr<DirectStream> &s);
    void scheduleDirectDeadline(DirectStream &s);
    void finishDirect(const std::shared_ptr<DirectStream> &s, std::optional<HttpError> error);
    void applyResolverChange(CURL *easy);

    static int onSocket(CURL *easy, curl_socket_t fd, int what, void *userp, void *socketp);
    static int onTimer(CURLM *multi, long timeoutMs, void *userp);
};

struct Transfer : std::enable_shared_from_this<Transfer> {
    ClientCore *owner = nullptr;
    CURL *easy = nullptr;
    curl_slist *headerList = nullptr;
    QByteArray dohUrl; // kept alive for the transfer
    char errorBuffer[CURL_ERROR_SIZE] = {};
    QString where; // host:port, for messages (never the query)
    QByteArray method;
    Clock::time_point started = Clock::now();

    // Request body.
    QByteArray memoryBody;
    qsizetype memoryOffset = 0;
    std::shared_ptr<UploadSource> source;
    QByteArray pending;
    qsizetype pendingOffset = 0;
    bool sendPaused = false;
    bool uploadDone = false;
    bool responseStarted = false;
    bool needsKick = false; // see ClientCore::kick()
    std::optional<QString> sourceFailure;
    std::shared_ptr<const QByteArray> caBundle;

    // Response.
    HttpResponseHead head;      // the block being read (status line)
    QList<QPair<QByteArray, QByteArray>> fields; // its header fields
    bool headDelivered = false;
    bool eventStream = false; // the response is text/event-stream
    ChannelProducer<HttpResponseHead> headOut;
    ChannelProducer<QByteArray> bodyOut;
    std::shared_ptr<FlowState> flow = std::make_shared<FlowState>();
    qint64 bodyBytes = 0;
    Recycler<QByteArray> bodyBuffers{32};
    QByteArray *pendingBody = nullptr; // in bodyBuffers, until the action ends

    // Deadlines.
    std::chrono::milliseconds idle{0};
    std::chrono::milliseconds total{0};
    Clock::time_point lastActivity = Clock::now();
    QTimer *deadline = nullptr;
    std::unique_ptr<std::stop_callback<std::function<void()>>> onStop;

    bool done = false;

    ~Transfer()
    {
        delete deadline;
        if (easy) // only when starting failed before the transfer was added
            curl::api().easy_cleanup(easy);
        if (headerList)
            curl::api().slist_free_all(headerList);
    }

    void touch() { lastActivity = Clock::now(); }

    // The bytes curl hands over during one action (a socket read brings many
    // small writes: one per HTTP chunk, one event each when a server sends
    // events one by one) go to the consumer as one piece when the action ends,
    // in storage reused from pieces the consumer has already dropped.
    void appendBody(const char *data, qsizetype length)
    {
        if (!pendingBody) {
            pendingBody = &bodyBuffers.acquire(length, 4096);
            pendingBody->resize(0);
            owner->toFlush.push_back(weak_from_this());
        }
        pendingBody->append(data, length);
    }

    // Hands the pending piece to the consumer; false when nobody reads any more.
    bool flushBody()
    {
        if (!pendingBody)
            return true;
        QByteArray piece = *std::exchange(pendingBody, nullptr);
        return bodyOut.yield(std::move(piece));
    }

    void deliverHead()
    {
        if (headDelivered)
            return;
        headDelivered = true;
        char *effective = nullptr;
        if (curl::api().easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
            head.url = QUrl::fromEncoded(QByteArray(effective));
        if (head.status == 0) {
            long code = 0;
            curl::api().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
            head.status = int(code);
        }
        for (auto &[name, value] : fields)
            head.headers.add(std::move(name), std::move(value));
        fields.clear();
        eventStream = head.headers.value("Content-Type").value_or(QByteArray()).trimmed().toLower().startsWith(
            "text/event-stream");
        // Logs name the host, never the path or query (some APIs carry keys there) nor header values.
        VLOG_DEBUG(httpLog(), QStringLiteral("%1 %2 -> %3 (HTTP/%4)")
                                  .arg(QString::fromLatin1(method), where)
                                  .arg(head.status)
                                  .arg(QString::fromLatin1(head.httpVersion)));
        headOut.yield(std::move(head));
        headOut.finish();
        head = {};
    }

    // A header block ended: the final response's, or an interim one (1xx) to skip.
    // Redirects are final here: send() decides whether to follow them.
    bool isFinalBlock() const { return head.status < 100 || head.status >= 200; }

    static size_t onHeader(char *buffer, size_t size, size_t count, void *userdata);
    static size_t onWrite(char *data, size_t size, size_t count, void *userdata);
    static size_t onRead(char *buffer, size_t size, size_t count, void *userdata);
    void uploadEnded()
    {
        if (std::exchange(uploadDone, true))
            return;
        if (responseStarted) {
            needsKick = true;
            owner->kickPending = true;
        }
    }
    static int onSeek(void *userdata, curl_off_t offset, int origin);
};

size_t Transfer::onHeader(char *buffer, size_t size, size_t count, void *userdata)
{
    auto *t = static_cast<Transfer *>(userdata);
    const size_t length = size * count;
    t->touch();
    if (t->headDelivered)
        return length; // trailers
    QByteArrayView line(buffer, qsizetype(length));
    while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r'))
        line.chop(1);

    if (line.startsWith("HTTP/")) {
        t->responseStarted = true;
        t->head = {};
        t->fields.clear();
        // "HTTP/1.1 200 OK", "HTTP/2 200"
        const qsizetype sp1 = line.indexOf(' ');
        const QByteArrayView version = line.sliced(5, (sp1 < 0 ? line.size() : sp1) - 5);
        t->head.httpVersion = version.toByteArray();
        if (sp1 > 0) {
            const QByteArrayView rest = line.sliced(sp1 + 1);
            const qsizetype sp2 = rest.indexOf(' ');
            t->head.status = (sp2 < 0 ? rest : rest.first(sp2)).toByteArray().toInt();
            if (sp2 >= 0)
                t->head.reasonPhrase = trimmed(rest.sliced(sp2 + 1));
        }
        return length;
    }
    if (line.isEmpty()) {
        if (t->head.status == 0)
            return length; // stray blank line
        if (t->isFinalBlock()) {
            t->deliverHead();
        } else {
            t->head = {};
            t->fields.clear();
        }
        return length;
    }
    if (line.front() == ' ' || line.front() == '\t') {
        // obs-fold: continues the previous field's value
        if (!t->fields.isEmpty())
            t->fields.last().second += ' ' + trimmed(line);
        return length;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon > 0)
        t->fields.append({line.first(colon).toByteArray(), trimmed(line.sliced(colon + 1))});
    return length;
}

size_t Transfer::onWrite(char *data, size_t size, size_t count, void *userdata)
{
    auto *t = static_cast<Transfer *>(userdata);
    const size_t length = size * count;
    if (!t->headDelivered)
        t->deliverHead();
    FlowState &flow = *t->flow;
    if (flow.unread.load() >= PauseAbove) {
        // The consumer is behind: keep this data in curl and stop reading until it catches up.
        // Re-check after raising the flag, so a consumer that just drained is not missed.
        flow.recvPaused.store(true);
        if (!(flow.unread.load() < ResumeBelow && flow.recvPaused.exchange(false)))
            return CURL_WRITEFUNC_PAUSE;
    }
    if (t->bodyOut.isCancelled())
        return 0; // nobody reads the body any more: curl stops with a write error
    t->touch();
    flow.unread.fetch_add(qint64(length));
    t->bodyBytes += qint64(length);
    t->appendBody(data, qsizetype(length));
    return length;
}

size_t Transfer::onRead(char *buffer, size_t size, size_t count, void *userdata)
{
    auto *t = static_cast<Transfer *>(userdata);
    const qsizetype room = qsizetype(size * count);
    t->touch();
    if (!t->source) {
        const qsizetype n = std::min(room, t->memoryBody.size() - t->memoryOffset);
        std::memcpy(buffer, t->memoryBody.constData() + t->memoryOffset, size_t(n));
        t->memoryOffset += n;
        if (t->memoryOffset == t->memoryBody.size())
            t->uploadEnded();
        return size_t(n);
    }
    if (t->pendingOffset >= t->pending.size()) {
        std::optional<QByteArray> next;
        try {
            next = t->source->pull(room);
        } catch (const std::exception &e) {
            t->sourceFailure = errorMessage(e);
            return CURL_READFUNC_ABORT;
        } catch (...) {
            t->sourceFailure = QStringLiteral("unknown error");
            return CURL_READFUNC_ABORT;
        }
        if (!next) {
            t->uploadEnded();
            return 0; // end of the upload
        }
        if (next->isEmpty()) {
            t->sendPaused = true;
            return CURL_READFUNC_PAUSE;
        }
        t->pending = std::move(*next);
        t->pendingOffset = 0;
    }
    const qsizetype n = std::min(room, t->pending.size() - t->pendingOffset);
    std::memcpy(buffer, t->pending.constData() + t->pendingOffset, size_t(n));
    t->pendingOffset += n;
    if (t->pendingOffset >= t->pending.size()) {
        t->pending.clear();
        t->pendingOffset = 0;
    }
    return size_t(n);
}

// curl rewinds the upload to send it again: after a redirect that keeps the
// method (307, 308) or when a reused connection turned out dead. A body in
// memory can start over; a streamed one cannot, and that request fails.
int Transfer::onSeek(void *userdata, curl_off_t offset, int origin)
{
    auto *t = static_cast<Transfer *>(userdata);
    if (t->source || origin != SEEK_SET || offset < 0 || offset > t->memoryBody.size())
        return CURL_SEEKFUNC_CANTSEEK;
    t->memoryOffset = qsizetype(offset);
    return CURL_SEEKFUNC_OK;
}

// ---------------------------------------------------------------- errors

namespace {

HttpError invalid(const QString &why)
{
    return HttpError(HttpError::Kind::InvalidRequest, QStringLiteral("Invalid HTTP request: %1").arg(why));
}

} // namespace

// ---------------------------------------------------------------- redirects

namespace {

int defaultPort(const QUrl &url)
{
    return url.scheme().compare(u"https", Qt::CaseInsensitive) == 0 ? 443 : 80;
}

// "host" or "host:port" when the port is not the scheme's own: what a message
// may show of an address (never its path or query, which can carry keys).
QString originText(const QUrl &url)
{
    const int port = url.port(defaultPort(url));
    return port == defaultPort(url) ? url.host() : url.host() + u':' + QString::number(port);
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

// Where a redirect sends the request; nothing when the response is no redirect.
std::optional<QUrl> redirectTarget(const HttpResponseHead &head)
{
    switch (head.status) {
    case 301: case 302: case 303: case 307: case 308: break;
    default: return std::nullopt;
    }
    const std::optional<QByteArray> location = head.headers.value("Location");
    if (!location || location->isEmpty())
        return std::nullopt;
    return head.url.resolved(QUrl::fromEncoded(*location));
}

// Headers that carry no credential and may go to another origin; every other
// one (Authorization, Cookie, and the vendors' own key headers) stays behind.
bool passesToAnotherOrigin(const QByteArray &name)
{
    for (const char *plain : {"Accept", "Accept-Encoding", "Accept-Language", "Content-Language", "Content-Type",
                              "Range", "User-Agent"}) {
        if (sameName(name, plain))
            return true;
    }
    return false;
}

HttpError refusedRedirect(const QUrl &from, const QUrl &to, const QString &why)
{
    return HttpError(HttpError::Kind::Redirect, QStringLiteral("The server at %1 redirected the request to %2; %3")
                                                   .arg(originText(from), to.host().isEmpty() ? to.scheme() : originText(to), why));
}

// The request to send to target, or the error that refuses the redirect.
HttpRequest redirected(HttpRequest request, int status, const QUrl &target)
{
    const QUrl &from = request.url;
    const QString scheme = target.scheme().toLower();
    if (request.redirects == RedirectPolicy::Refuse)
        throw httpshared::refusedRedirect(from, target);
    if (!target.isValid() || (scheme != u"http" && scheme != u"https") || target.host().isEmpty())
        throw refusedRedirect(from, target, QStringLiteral("that is no web address."));
    if (from.scheme().compare(u"https", Qt::CaseInsensitive) == 0 && scheme != u"https")
        throw refusedRedirect(from, target, QStringLiteral("an encrypted request is never sent on without encryption."));
    const bool crossOrigin = !sameOrigin(from, target);
    if (crossOrigin && request.redirects == RedirectPolicy::SameOrigin)
        throw refusedRedirect(from, target, QStringLiteral("this request follows redirects on the same server only."));

    // 303, and 301/302 after a POST, turn into a GET without the body, as browsers do.
    const QByteArray method = request.method.toUpper();
    const bool keepsMethod = status == 307 || status == 308 || (status != 303 && method != "POST") || method == "HEAD";
    const bool hasBody = !std::holds_alternative<std::monostate>(request.body);
    if (!keepsMethod) {
        request.method = "GET";
        request.body = std::monostate{};
        request.headers.remove("Content-Type");
        request.headers.remove("Content-Length");
    } else if (hasBody) {
        if (crossOrigin)
            throw refusedRedirect(from, target, QStringLiteral("a request body is never sent on to another server."));
        if (std::holds_alternative<std::shared_ptr<UploadSource>>(request.body))
            throw HttpError(HttpError::Kind::Other,
                            QStringLiteral("The upload to %1 was redirected, but a streamed body cannot start over.")
                                .arg(originText(from)));
    }
    if (crossOrigin)
        request.headers.removeIf([](const QByteArray &name) { return !passesToAnotherOrigin(name); });
    request.url = target;
    return request;
}

} // namespace

// ---------------------------------------------------------------- the client

void HttpClient::loadLibrary()
{
    curl::api();
}

ClientCore::ClientCore(HttpClient *owner) : q(owner)
{
    HttpClient::loadLibrary();
    timer = new QTimer(owner);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, owner, [this] { timerEvent(); });
    kickTimer = new QTimer(owner);
    kickTimer->setSingleShot(true);
    kickTimer->setInterval(0);
    QObject::connect(kickTimer, &QTimer::timeout, owner, [this] { kick(); });
    restBound = new QTimer(owner);
    restBound->setSingleShot(true);
    restBound->setTimerType(Qt::PreciseTimer);
    restBound->setInterval(FrameClock::runningFor);
    QObject::connect(restBound, &QTimer::timeout, owner, [this] { readRestingSockets(true); });
    QObject::connect(&FrameClock::forCurrentThread(), &FrameClock::ticked, owner, [this] { readRestingSockets(false); });
    setUpMulti();
    link->target = owner;
    systemCa = systemCaBundlePath();
    noProxy = noProxyList();
    std::lock_guard lock(defaultCaMutex());
    extraCaFile = defaultExtraCaFile();
}

ClientCore::~ClientCore()
{
    {
        std::lock_guard lock(link->mutex);
        link->target = nullptr;
    }
    std::vector<std::shared_ptr<Transfer>> remaining;
    for (const auto &entry : transfers)
        remaining.push_back(entry.second);
    for (std::stop_source &stop : directHeadsAwaited)
        stop.request_stop(); // their requests fail as closed (sendDirectly())
    for (const std::shared_ptr<DirectStream> &s : std::vector(directStreams))
        finishDirect(s, HttpError(HttpError::Kind::Cancelled,
                                  QStringLiteral("The request to %1 was cancelled: the HTTP client was closed.").arg(s->where)));
    for (const auto &t : remaining) {
        curl::api().easy_setopt(t->easy, CURLOPT_FORBID_REUSE, 1L);
        curl::api().multi_remove_handle(multi, t->easy);
        finishTransfer(t, HttpError(HttpError::Kind::Cancelled,
                                    QStringLiteral("The request to %1 was cancelled: the HTTP client was closed.").arg(t->where)));
    }
    curl::api().multi_cleanup(multi); // closes the cached connections; may call onSocket(REMOVE)
    multi = nullptr;
}

void ClientCore::setUpMulti()
{
    multi = curl::api().multi_init();
    curl::api().multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &ClientCore::onSocket);
    curl::api().multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
    curl::api().multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &ClientCore::onTimer);
    curl::api().multi_setopt(multi, CURLMOPT_TIMERDATA, this);
    curl::api().multi_setopt(multi, CURLMOPT_PIPELINING, long(CURLPIPE_MULTIPLEX));
}

void ClientCore::applyResolverChange(CURL *easy)
{
    const quint64 generation = resolverGeneration.load();
    if (generation != cachesGeneration) {
        cachesGeneration = generation;
        cachesStale = true;
    }
    if (!cachesStale)
        return;
    if (transfers.empty() && !inCurl) {
        // Nothing runs on the old handle: a new one starts with empty caches.
        curl::api().multi_cleanup(multi); // closes the cached connections; may call onSocket(REMOVE)
        timer->stop();
        setUpMulti();
        cachesStale = false;
        return;
    }
    curl::api().easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl::api().easy_setopt(easy, CURLOPT_DNS_CACHE_TIMEOUT, 0L);
}

int ClientCore::onSocket(CURL *easy, curl_socket_t fd, int what, void *userp, void *socketp)
{
    auto *d = static_cast<ClientCore *>(userp);
    auto *watch = static_cast<SocketWatch *>(socketp);
    if (what == CURL_POLL_REMOVE) {
        if (watch) {
            // Never delete a notifier here: we may be inside its own activation.
            for (QSocketNotifier *n : {watch->read, watch->write}) {
                n->setEnabled(false);
                n->disconnect();
                n->deleteLater();
            }
            delete watch; // curl forgets the socket's pointer itself
        }
        d->watchOf.erase(fd);
        d->watched.erase(std::remove(d->watched.begin(), d->watched.end(), fd), d->watched.end());
        return 0;
    }
    if (!watch) {
        watch = new SocketWatch{fd};
        watch->read = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, d->q);
        watch->write = new QSocketNotifier(qintptr(fd), QSocketNotifier::Write, d->q);
        watch->read->setEnabled(false);
        watch->write->setEnabled(false);
        QObject::connect(watch->read, &QSocketNotifier::activated, d->q,
                         [d, fd] { d->socketEvent(fd, CURL_CSELECT_IN); });
        QObject::connect(watch->write, &QSocketNotifier::activated, d->q,
                         [d, fd] { d->socketEvent(fd, CURL_CSELECT_OUT); });
        curl::api().multi_assign(d->multi, fd, watch);
        d->watched.push_back(fd);
        d->watchOf[fd] = watch;
    }
    const bool wantRead = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
    const bool wantWrite = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
    watch->wantRead = wantRead;
    watch->easy = easy;
    if (watch->read->isEnabled() != (wantRead && !watch->resting))
        watch->read->setEnabled(wantRead && !watch->resting);
    if (watch->write->isEnabled() != wantWrite)
        watch->write->setEnabled(wantWrite);
    return 0;
}

int ClientCore::onTimer(CURLM *, long timeoutMs, void *userp)
{
    auto *d = static_cast<ClientCore *>(userp);
    if (timeoutMs < 0)
        d->timer->stop();
    else
        d->timer->start(int(std::min<long>(timeoutMs, 24L * 3600 * 1000)));
    return 0;
}

void ClientCore::socketEvent(curl_socket_t fd, int flags)
{
    // The readers of what this reads run when this returns, in the same turn.
    const ResumeBatch batch;
    int running = 0;
    inCurl = true;
    curl::api().multi_socket_action(multi, fd, flags, &running);
    inCurl = false;
    afterAction();
    if (flags & CURL_CSELECT_IN)
        holdEventStream(fd);
}

// A server that writes each event by itself makes a wake-up, a poll and a read
// per event, most of it the kernel's and the event loop's (the loop alone,
// reading a socket and doing nothing else, costs 1.7 times a bare epoll and
// recv loop), and a model's tokens come 2 to 20 ms apart, each in a packet of
// its own. A window shows a streamed text at most once a frame, and while a
// reply streams into it, it draws every frame: so while frames come, an event
// stream's socket rests from a read until the next frame, and what arrived
// meanwhile is read then in one go, in a wake-up the frame makes anyway. A
// token read at the frame is shown at the same frame as one read the moment
// it came. Without frames (a terminal, a window that stopped drawing) the
// socket is read as each event comes; a rest ends when no frame came in time,
// and a read in bulk ends it too.
void ClientCore::holdEventStream(curl_socket_t fd)
{
    const auto found = watchOf.find(fd);
    if (found == watchOf.end())
        return;
    SocketWatch *watch = found->second;
    const auto transfer = transfers.find(watch->easy);
    const bool stream = transfer != transfers.end() && transfer->second->eventStream && !transfer->second->done;
    const qint64 bytes = stream ? transfer->second->bodyBytes : 0;
    const qint64 came = bytes - watch->bytesAtRead;
    watch->bytesAtRead = bytes;
    watch->lastReadBroughtNothing = came == 0;
    if (!stream || !watch->wantRead || came >= EventStreamBulk || !FrameClock::forCurrentThread().isRunning()) {
        endRest(*watch);
        return;
    }
    if (!watch->resting) {
        watch->resting = true;
        watch->read->setEnabled(false);
    }
    if (!restBound->isActive())
        restBound->start();
}

void ClientCore::endRest(SocketWatch &watch)
{
    if (!watch.resting)
        return;
    watch.resting = false;
    if (watch.read->isEnabled() != watch.wantRead)
        watch.read->setEnabled(watch.wantRead);
}

// At a frame: what the resting sockets hold is read (each rests again while
// frames come). When no frame came in time the rests end first.
//
// A model slower than the frames leaves most frames with nothing new: once a
// read at a frame brought nothing, the socket is only looked at (a poll of
// one socket costs about a tenth of curl's read and the road behind it)
// until something comes. A stream whose every frame brings a token is read
// straight away, never looked at first.
void ClientCore::readRestingSockets(bool andEndTheirRests)
{
    std::vector<curl_socket_t> resting;
    bool stillResting = false;
    for (const auto &[fd, watch] : watchOf) {
        if (!watch->resting)
            continue;
        if (andEndTheirRests)
            endRest(*watch);
        else if (watch->lastReadBroughtNothing && !hasSomethingToRead(fd)) {
            stillResting = true;
            continue;
        }
        resting.push_back(fd);
    }
    std::vector<std::shared_ptr<DirectStream>> &direct = restingDirect; // its storage kept from frame to frame
    direct.clear();
    for (const std::shared_ptr<DirectStream> &s : directStreams) {
        if (s->resting)
            direct.push_back(s);
    }
    restBound->stop();
    if (stillResting)
        restBound->start();
    for (const curl_socket_t fd : resting) {
        if (watchOf.count(fd)) // an action before may have closed it
            socketEvent(fd, CURL_CSELECT_IN);
    }
    for (const std::shared_ptr<DirectStream> &s : direct) {
        if (andEndTheirRests)
            s->resting = false;
        s->exchange->socketMayHaveMore();
        readDirect(s);
    }
    direct.clear();
}

void ClientCore::timerEvent()
{
    const ResumeBatch batch;
    int running = 0;
    inCurl = true;
    curl::api().multi_socket_action(multi, CURL_SOCKET_TIMEOUT, 0, &running);
    inCurl = false;
    afterAction();
}

void ClientCore::afterAction()
{
    drainMessages();
    if (std::exchange(kickPending, false))
        kickTimer->start();
}

// libcurl 7.88 can lose the end of an HTTP/2 response that arrived while the
// request body was still being sent (a server answering before it has read the
// whole request): the stream is closed, but the transfer goes on waiting for its
// socket, where nothing more will come. Telling curl once more that its sockets
// are readable makes it look at the stream again and finish the transfer. This
// runs only after an upload that ended once its response had started.
void ClientCore::kick()
{
    bool wanted = false;
    for (const auto &entry : transfers)
        wanted = std::exchange(entry.second->needsKick, false) || wanted;
    if (wanted) {
        const std::vector<curl_socket_t> sockets = watched; // an action may change the list
        for (curl_socket_t fd : sockets) {
            if (std::find(watched.begin(), watched.end(), fd) == watched.end())
                continue;
            int running = 0;
            inCurl = true;
            curl::api().multi_socket_action(multi, fd, CURL_CSELECT_IN, &running);
            inCurl = false;
            drainMessages();
        }
    }
    if (std::exchange(kickPending, false)) // an upload that ended during this kick
        kickTimer->start();
}

// After every curl action: what it read goes to the readers, a piece per transfer.
void ClientCore::flushBodies()
{
    for (std::size_t i = 0; i < toFlush.size(); ++i) {
        const std::shared_ptr<Transfer> t = toFlush[i].lock();
        if (t && !t->done && !t->flushBody())
            abort(t, HttpError(HttpError::Kind::Cancelled, QStringLiteral("The request to %1 was cancelled.").arg(t->where)));
    }
    toFlush.clear();
}

void ClientCore::drainMessages()
{
    flushBodies();
    int left = 0;
    while (CURLMsg *msg = curl::api().multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE)
            continue;
        CURL *easy = msg->easy_handle;
        const CURLcode code = msg->data.result;
        auto it = transfers.find(easy);
        if (it == transfers.end()) {
            curl::api().multi_remove_handle(multi, easy);
            continue;
        }
        complete(it->second, code);
    }
}

void ClientCore::complete(const std::shared_ptr<Transfer> &t, CURLcode code)
{
    curl::api().multi_remove_handle(multi, t->easy);
    if (code == CURLE_OK) {
        t->deliverHead();
        VLOG_TRACE(httpLog(), QStringLiteral("%1 %2 finished, %3 body bytes").arg(QString::fromLatin1(t->method), t->where).arg(t->bodyBytes));
        finishTransfer(t, std::nullopt);
    } else {
        long osErrno = 0;
        curl::api().easy_getinfo(t->easy, CURLINFO_OS_ERRNO, &osErrno);
        HttpError error = httpErrorFromCurl(code, t->errorBuffer, int(osErrno), t->where, t->sourceFailure);
        VLOG_DEBUG(httpLog(), QStringLiteral("%1 %2 failed: %3").arg(QString::fromLatin1(t->method), t->where, error.message()));
        finishTransfer(t, std::move(error));
    }
}

void ClientCore::abort(const std::shared_ptr<Transfer> &t, HttpError error)
{
    if (t->done)
        return;
    Q_ASSERT(!inCurl);
    // Removing a transfer that is not complete closes its connection (curl never
    // reuses a connection left mid-response); forbid reuse explicitly for HTTP/1,
    // where the connection carries only this exchange. An HTTP/2 stream is reset
    // and the connection stays for others.
    long version = 0;
    curl::api().easy_getinfo(t->easy, CURLINFO_HTTP_VERSION, &version);
    if (version != CURL_HTTP_VERSION_2_0 && version != CURL_HTTP_VERSION_3)
        curl::api().easy_setopt(t->easy, CURLOPT_FORBID_REUSE, 1L);
    curl::api().multi_remove_handle(multi, t->easy);
    VLOG_DEBUG(httpLog(), QStringLiteral("%1 %2 aborted: %3").arg(QString::fromLatin1(t->method), t->where, error.message()));
    finishTransfer(t, std::move(error));
}

void ClientCore::finishTransfer(std::shared_ptr<Transfer> t, std::optional<HttpError> error)
{
    if (t->done)
        return;
    t->flushBody(); // what arrived before the end or the failure is delivered before it
    t->done = true;
    t->onStop.reset();
    if (t->deadline)
        t->deadline->stop();
    if (error) {
        if (!t->headDelivered)
            t->headOut.fail(*error);
        else
            t->bodyOut.fail(*error);
        t->headOut.finish();
    } else {
        t->headOut.finish();
        t->bodyOut.finish();
    }
    transfers.erase(t->easy);
    curl::api().easy_cleanup(t->easy);
    t->easy = nullptr;
}

void ClientCore::resumeReceive(const std::shared_ptr<Transfer> &t)
{
    if (t->done)
        return;
    t->touch();
    curl::api().easy_pause(t->easy, t->sendPaused ? CURLPAUSE_SEND : CURLPAUSE_CONT); // may hand over what it held
    flushBodies();
    if (std::exchange(kickPending, false))
        kickTimer->start();
}

void ClientCore::resumeSend(const std::shared_ptr<Transfer> &t)
{
    if (t->done || !t->sendPaused)
        return;
    t->sendPaused = false;
    t->touch();
    curl::api().easy_pause(t->easy, t->flow->recvPaused.load() ? CURLPAUSE_RECV : CURLPAUSE_CONT);
    flushBodies();
    if (std::exchange(kickPending, false)) // curl may have read the rest of the upload at once
        kickTimer->start();
}

void ClientCore::checkDeadline(const std::shared_ptr<Transfer> &t)
{
    if (t->done)
        return;
    const auto now = Clock::now();
    // Waiting for our own side (a slow consumer, an upload source with nothing
    // yet, a socket resting between reads with something come meanwhile) is
    // not the peer being idle. A resting socket with nothing come is: frames
    // may go on while the peer has stopped.
    const bool resting = std::any_of(watchOf.begin(), watchOf.end(), [&t](const auto &entry) {
        return entry.second->resting && entry.second->easy == t->easy && hasSomethingToRead(entry.first);
    });
    if (t->flow->recvPaused.load() || t->sendPaused || resting)
        t->lastActivity = now;
    auto next = Clock::time_point::max();
    if (t->idle.count() > 0) {
        const auto due = t->lastActivity + t->idle;
        if (now >= due) {
            abort(t, HttpError(HttpError::Kind::Timeout,
                               QStringLiteral("The request to %1 timed out: no data for %2 ms.")
                                   .arg(t->where)
                                   .arg(t->idle.count())));
            return;
        }
        next = due;
    }
    if (t->total.count() > 0) {
        const auto due = t->started + t->total;
        if (now >= due) {
            abort(t, HttpError(HttpError::Kind::Timeout,
                               QStringLiteral("The request to %1 timed out: it took longer than %2 ms.")
                                   .arg(t->where)
                                   .arg(t->total.count())));
            return;
        }
        next = std::min(next, due);
    }
    if (next != Clock::time_point::max()) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now);
        t->deadline->start(int(std::max<qint64>(1, wait.count())));
    }
}

void ClientCore::startDirect(const std::shared_ptr<DirectStream> &s, std::stop_token stop)
{
    directStreams.push_back(s);
    std::weak_ptr<DirectStream> weak = s;
    const std::shared_ptr<ClientLink> link = this->link;
    const std::shared_ptr<FlowState> flow = s->flow;
    ClientCore *core = this; // posts reach it only while the client lives (ClientLink)
    s->bodyOut.setOnTake([flow, weak, link, core](const QByteArray &chunk) {
        const qint64 unread = flow->unread.fetch_sub(chunk.size()) - chunk.size();
        if (unread < ResumeBelow && flow->recvPaused.exchange(false)) {
            link->post([weak, core] {
                if (auto s = weak.lock(); s && !s->done) {
                    s->exchange->socketMayHaveMore();
                    s->exchange->countAsActive();
                    core->readDirect(s);
                }
            });
        }
    });
    auto onCancelled = [weak, link, core](ChannelTermination reason) {
        if (reason != ChannelTermination::Cancelled)
            return;
        link->post([weak, core] {
            if (auto s = weak.lock())
                core->finishDirect(
                    s, HttpError(HttpError::Kind::Cancelled, QStringLiteral("The request to %1 was cancelled.").arg(s->where)));
        });
    };
    s->bodyOut.setOnTermination(onCancelled);
    if (stop.stop_possible()) {
        s->onStop = std::make_unique<std::stop_callback<std::function<void()>>>(
            stop, std::function<void()>([onCancelled] { onCancelled(ChannelTermination::Cancelled); }));
    }
    s->notifier = new QSocketNotifier(qintptr(s->exchange->socket()), QSocketNotifier::Read, q);
    QObject::connect(s->notifier, &QSocketNotifier::activated, q, [this, weak] {
        if (auto s = weak.lock()) {
            s->exchange->socketMayHaveMore();
            readDirect(s);
        }
    });
    s->deadline = new QTimer(q);
    s->deadline->setSingleShot(true);
    s->deadline->setTimerType(Qt::PreciseTimer);
    QObject::connect(s->deadline, &QTimer::timeout, q, [this, weak] {
        if (auto s = weak.lock())
            checkDirectDeadline(s);
    });
    readDirect(s); // what came with the head
}

// What the socket holds now goes to the reader; then, while frames come and
// the stream is not in bulk, the socket rests until the next frame (see
// holdEventStream()).
void ClientCore::readDirect(const std::shared_ptr<DirectStream> &s)
{
    if (s->done)
        return;
    // The readers of what this reads run when this returns, in the same turn.
    const ResumeBatch batch;
    qint64 came = 0;
    // What one turn reads goes to the reader as one piece (a piece per HTTP
    // chunk would be one per event), in storage it has already dropped.
    QByteArray *piece = nullptr;
    const auto flush = [&] {
        if (!piece)
            return true;
        s->flow->unread.fetch_add(piece->size());
        return s->bodyOut.yield(*std::exchange(piece, nullptr));
    };
    std::optional<HttpError> failure;
    bool ended = false;
    try {
        while (!s->flow->recvPaused.load()) {
            const std::optional<QByteArrayView> bytes = s->exchange->nextReady();
            if (!bytes) {
                ended = s->exchange->atEnd();
                break;
            }
            if (!piece) {
                piece = &s->bodyBuffers.acquire(bytes->size(), 4096);
                piece->resize(0);
            }
            piece->append(*bytes);
            came += bytes->size();
            // The consumer is behind: stop reading until it catches up (the peer's flow control holds the rest).
            if (s->flow->unread.load() + piece->size() >= PauseAbove)
                s->flow->recvPaused.store(true);
            if (piece->size() >= EventStreamBulk && !flush())
                break;
        }
    } catch (const HttpError &e) {
        failure = e; // after the bytes before it
    }
    if (!flush() || s->bodyOut.isCancelled()) {
        finishDirect(s, HttpError(HttpError::Kind::Cancelled, QStringLiteral("The request to %1 was cancelled.").arg(s->where)));
        return;
    }
    if (failure || ended) {
        finishDirect(s, std::move(failure));
        return;
    }
    s->resting = !s->flow->recvPaused.load() && came < EventStreamBulk && FrameClock::forCurrentThread().isRunning();
    s->notifier->setEnabled(!s->resting && !s->flow->recvPaused.load());
    if (s->resting && !restBound->isActive())
        restBound->start();
    // A read moves the idle limit on; the timer looks again when it fires.
    if (!s->deadline->isActive())
        scheduleDirectDeadline(*s);
}

void ClientCore::scheduleDirectDeadline(DirectStream &s)
{
    const auto due = s.exchange->nextLimit();
    if (due == std::chrono::steady_clock::time_point::max())
        return;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
    s.deadline->start(int(std::clamp<qint64>(wait.count(), 1, 24LL * 3600 * 1000)));
}

void ClientCore::checkDirectDeadline(const std::shared_ptr<DirectStream> &s)
{
    if (s->done)
        return;
    // As checkDeadline(): waiting for our own side is not the peer being idle.
    if (s->flow->recvPaused.load() || (s->resting && hasSomethingToRead(curl_socket_t(s->exchange->socket()))))
        s->exchange->countAsActive();
    try {
        s->exchange->checkLimits();
    } catch (const HttpError &e) {
        finishDirect(s, e);
        return;
    }
    scheduleDirectDeadline(*s);
}

void ClientCore::finishDirect(const std::shared_ptr<DirectStream> &s, std::optional<HttpError> error)
{
    if (std::exchange(s->done, true))
        return;
    s->onStop.reset();
    // Never deleted here: this may run inside the notifier's own activation.
    if (s->notifier) {
        s->notifier->setEnabled(false);
        s->notifier->disconnect();
        s->notifier->deleteLater();
    }
    if (s->deadline) {
        s->deadline->stop();
        s->deadline->disconnect();
        s->deadline->deleteLater();
    }
    if (error) {
        VLOG_DEBUG(httpLog(), QStringLiteral("%1 read directly failed: %2").arg(s->where, error->message()));
        s->bodyOut.fail(*error);
    } else {
        s->bodyOut.finish();
    }
    s->exchange.reset(); // closes the connection
    directStreams.erase(std::remove(directStreams.begin(), directStreams.end(), s), directStreams.end());
}

std::shared_ptr<const QByteArray> ClientCore::caBundleWithExtra()
{
    // Built again when the file is another one or was rewritten.
    const QFileInfo info(extraCaFile);
    const QString key = extraCaFile + u'|' + QString::number(info.lastModified().toMSecsSinceEpoch()) + u'|'
        + QString::number(info.size());
    if (caBundle && caBundleFor == key)
        return caBundle;
    caBundle = std::make_shared<const QByteArray>(httpshared::caBundleWithExtra(systemCa, extraCaFile));
    caBundleFor = key;
    return caBundle;
}

std::shared_ptr<Transfer> ClientCore::start(HttpRequest &request, ChannelProducer<HttpResponseHead> headOut,
                                                     ChannelProducer<QByteArray> bodyOut)
{
    // Check everything before anything is sent.
    httpshared::checkRequest(request);
    const QUrl &url = request.url;
    const QString scheme = url.scheme().toLower();

    auto t = std::make_shared<Transfer>();
    t->owner = this;
    t->easy = curl::api().easy_init();
    if (!t->easy)
        throw HttpError(HttpError::Kind::Other, QStringLiteral("Could not create an HTTP transfer."));
    CURL *e = t->easy;
    const int port = url.port(scheme == u"https" ? 443 : 80);
    t->where = url.host() + u':' + QString::number(port);
    t->method = request.method;
    t->headOut = std::move(headOut);
    t->bodyOut = std::move(bodyOut);
    t->idle = request.idleTimeout;
    t->total = request.totalTimeout;

    const QByteArray encodedUrl = url.adjusted(QUrl::RemoveFragment).toEncoded();
    curl::api().easy_setopt(e, CURLOPT_URL, encodedUrl.constData());
    curl::api().easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl::api().easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl::api().easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl::api().easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl::api().easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl::api().easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    curl::api().easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::onWrite);
    curl::api().easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl::api().easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L); // send() follows what the request's policy allows
    curl::api().easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_2TLS));
    // Waiting to learn whether a connection multiplexes pays off only where
    // TLS can say so (HTTP/2 is offered over https only): over plain http a
    // transfer started beside one that streams would wait for its end.
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        curl::api().easy_setopt(e, CURLOPT_PIPEWAIT, 1L);
    curl::api().easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
    curl::api().easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl::api().easy_setopt(e, CURLOPT_NOPROXY, noProxy.constData());
    {
        // Loopback names never go to a public resolver.
        std::lock_guard lock(defaultCaMutex());
        const QString host = url.host().toLower();
        if (!dohUrl().isEmpty() && host != u"localhost" && !host.endsWith(u".localhost")) {
            t->dohUrl = dohUrl();
            curl::api().easy_setopt(e, CURLOPT_DOH_URL, t->dohUrl.constData());
        }
        // curl keeps its own copy of the text; loopback stays direct (NOPROXY).
        if (!processProxyUrl().isEmpty())
            curl::api().easy_setopt(e, CURLOPT_PROXY, processProxyUrl().constData());
    }
    if (!request.headers.contains("Accept-Encoding"))
        curl::api().easy_setopt(e, CURLOPT_ACCEPT_ENCODING, ""); // every encoding curl can decode
    if (!request.headers.contains("User-Agent"))
        curl::api().easy_setopt(e, CURLOPT_USERAGENT, "Velmora/" "0.1");

    if (!extraCaFile.isEmpty()) {
        t->caBundle = caBundleWithExtra();
        curl_blob blob{const_cast<char *>(t->caBundle->constData()), size_t(t->caBundle->size()), CURL_BLOB_NOCOPY};
        curl::api().easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
    } else if (!systemCa.isEmpty()) {
        curl::api().easy_setopt(e, CURLOPT_CAINFO, systemCa.toLocal8Bit().constData());
    }

    // Method and body.
    const bool hasBody = !std::holds_alternative<std::monostate>(request.body);
    const QByteArray method = request.method.toUpper() == "HEAD" ? QByteArray("HEAD") : request.method;
    if (method == "HEAD") {
        curl::api().easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (hasBody || method == "POST") {
        curl::api().easy_setopt(e, CURLOPT_POST, 1L);
        if (auto *bytes = std::get_if<QByteArray>(&request.body)) {
            t->memoryBody = *bytes; // shared, not copied: a redirect may send it again
            curl::api().easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t->memoryBody.size()));
        } else if (auto *source = std::get_if<std::shared_ptr<UploadSource>>(&request.body)) {
            t->source = *source;
            curl::api().easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(-1)); // chunked on HTTP/1.1
        } else {
            curl::api().easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(0));
        }
        curl::api().easy_setopt(e, CURLOPT_READFUNCTION, &Transfer::onRead);
        curl::api().easy_setopt(e, CURLOPT_READDATA, t.get());
        curl::api().easy_setopt(e, CURLOPT_SEEKFUNCTION, &Transfer::onSeek);
        curl::api().easy_setopt(e, CURLOPT_SEEKDATA, t.get());
        if (method != "POST")
            curl::api().easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.constData());
    } else if (method != "GET") {
        curl::api().easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.constData());
    }

    // Headers: the caller's, plus removing what curl would add on its own for a body.
    for (const auto &[name, value] : request.headers.fields()) {
        // "Name;" sends an empty value ("Name:" would remove the header).
        const QByteArray line = value.isEmpty() ? name + ';' : name + ": " + value;
        t->headerList = curl::api().slist_append(t->headerList, line.constData());
    }
    if (hasBody || method == "POST") {
        if (!request.headers.contains("Content-Type"))
            t->headerList = curl::api().slist_append(t->headerList, "Content-Type:");
        if (!request.headers.contains("Expect"))
            t->headerList = curl::api().slist_append(t->headerList, "Expect:");
    }
    curl::api().easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);

    // Back-pressure: the consumer's reads lower the unread count and resume a paused transfer.
    std::weak_ptr<Transfer> weak = t;
    auto link = this->link;
    auto flow = t->flow;
    t->bodyOut.setOnTake([flow, weak, link](const QByteArray &chunk) {
        const qint64 unread = flow->unread.fetch_sub(chunk.size()) - chunk.size();
        if (unread < ResumeBelow && flow->recvPaused.exchange(false)) {
            link->post([weak] {
                if (auto t = weak.lock())
                    t->owner->resumeReceive(t);
            });
        }
    });
    // Cancellation: the consumer dropping the body, the head never awaited, or the stop token.
    auto onCancelled = [weak, link](ChannelTermination reason) {
        if (reason != ChannelTermination::Cancelled)
            return;
        link->post([weak] {
            if (auto t = weak.lock())
                t->owner->abort(t, HttpError(HttpError::Kind::Cancelled,
                                             QStringLiteral("The request to %1 was cancelled.").arg(t->where)));
        });
    };
    t->bodyOut.setOnTermination(onCancelled);
    t->headOut.setOnTermination(onCancelled);
    if (t->source) {
        t->source->resume = [weak, link] {
            link->post([weak] {
                if (auto t = weak.lock())
                    t->owner->resumeSend(t);
            });
        };
    }
    if (request.stopToken.stop_possible()) {
        t->onStop = std::make_unique<std::stop_callback<std::function<void()>>>(
            request.stopToken, std::function<void()>([onCancelled] { onCancelled(ChannelTermination::Cancelled); }));
    }

    // Deadlines: our own timer, pushed back by every header, body and upload callback.
    t->deadline = new QTimer();
    t->deadline->setSingleShot(true);
    t->deadline->setTimerType(Qt::PreciseTimer);
    QObject::connect(t->deadline, &QTimer::timeout, q, [this, weak] {
        if (auto t = weak.lock())
            checkDeadline(t);
    });

    applyResolverChange(e);
    if (CURLMcode rc = curl::api().multi_add_handle(multi, e); rc != CURLM_OK)
        throw HttpError(HttpError::Kind::Other, QStringLiteral("Could not start the request: %1")
                                                    .arg(QString::fromLatin1(curl::api().multi_strerror(rc))));
    transfers.emplace(e, t);
    checkDeadline(t);
    VLOG_TRACE(httpLog(), QStringLiteral("%1 %2 started").arg(QString::fromLatin1(method), t->where));
    return t;
}

// ---------------------------------------------------------------- shared with DirectHttpExchange

namespace httpshared {

QString systemCaBundlePath()
{
    return velmora::systemCaBundlePath();
}

QByteArray caBundleWithExtra(const QString &systemCa, const QString &extraCaFile)
{
    QFile extra(extraCaFile);
    if (!extra.open(QIODevice::ReadOnly))
        throw HttpError(HttpError::Kind::Tls, QStringLiteral("Cannot read the extra CA file %1.").arg(extraCaFile));
    QByteArray pem;
    if (!systemCa.isEmpty()) {
        QFile system(systemCa);
        if (system.open(QIODevice::ReadOnly))
            pem = system.readAll();
    }
    if (!pem.isEmpty() && !pem.endsWith('\n'))
        pem += '\n';
    pem += extra.readAll();
    return pem;
}

void checkRequest(const HttpRequest &request)
{
    const QUrl &url = request.url;
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        throw invalid(QStringLiteral("the URL must be an absolute http or https URL"));
    if (!HttpHeaders::isValidName(request.method))
        throw invalid(QStringLiteral("the method is not a valid token"));
    for (const auto &[name, value] : request.headers.fields()) {
        if (!HttpHeaders::isValidName(name))
            throw invalid(QStringLiteral("the header name \"%1\" is not valid")
                              .arg(QString::fromLatin1(name.toPercentEncoding())));
        if (!HttpHeaders::isValidValue(value))
            throw invalid(QStringLiteral("the value of the header %1 contains a line break or control character")
                              .arg(QString::fromLatin1(name)));
    }
    if (auto *source = std::get_if<std::shared_ptr<UploadSource>>(&request.body); source && !*source)
        throw invalid(QStringLiteral("the upload source is null"));
}

std::optional<QUrl> redirectTarget(const HttpResponseHead &head)
{
    return velmora::redirectTarget(head);
}

HttpError refusedRedirect(const QUrl &from, const QUrl &to)
{
    return velmora::refusedRedirect(from, to, QStringLiteral("this request follows no redirects."));
}

QByteArray processProxy()
{
    std::lock_guard lock(defaultCaMutex());
    return processProxyUrl();
}

QByteArray processDnsOverHttps()
{
    std::lock_guard lock(defaultCaMutex());
    return dohUrl();
}

} // namespace httpshared

struct HttpClient::Private : ClientCore {
    using ClientCore::ClientCore;
};

HttpClient::HttpClient(QObject *parent) : QObject(parent), d(std::make_unique<Private>(this)) {}

HttpClient::~HttpClient()
{
    d.reset();
}

HttpClient &HttpClient::forCurrentThread()
{
    struct Holder {
        HttpClient *client = nullptr;
        ~Holder() { delete std::exchange(client, nullptr); }
    };
    thread_local Holder holder;
    if (holder.client)
        return *holder.client;
    holder.client = new HttpClient();
    auto *app = QCoreApplication::instance();
    QThread *thread = QThread::currentThread();
    if (app && thread == app->thread()) {
        // Closed with the application, while its event dispatcher still exists.
        qAddPostRoutine([] { delete std::exchange(holder.client, nullptr); });
    } else if (thread) {
        QObject::connect(thread, &QThread::finished, holder.client, [] { delete std::exchange(holder.client, nullptr); },
                         Qt::DirectConnection);
    }
    return *holder.client;
}

void HttpClient::setExtraCaFile(const QString &path)
{
    d->extraCaFile = path;
}

void HttpClient::setDnsOverHttpsUrl(const QString &url)
{
    std::lock_guard lock(defaultCaMutex());
    if (dohUrl() == url.toUtf8())
        return;
    dohUrl() = url.toUtf8();
    ++resolverGeneration;
}

void HttpClient::setProxyUrl(const QString &url)
{
    std::lock_guard lock(defaultCaMutex());
    processProxyUrl() = url.trimmed().toUtf8();
}

QString HttpClient::proxyUrl()
{
    std::lock_guard lock(defaultCaMutex());
    return QString::fromUtf8(processProxyUrl());
}

void HttpClient::flushResolverCache()
{
    ++resolverGeneration;
}

QString HttpClient::dnsOverHttpsUrl()
{
    std::lock_guard lock(defaultCaMutex());
    return QString::fromUtf8(dohUrl());
}

void HttpClient::setDefaultExtraCaFile(const QString &path)
{
    std::lock_guard lock(defaultCaMutex());
    defaultExtraCaFile() = path;
}

QString HttpClient::defaultExtraCaFilePath()
{
    std::lock_guard lock(defaultCaMutex());
    return defaultExtraCaFile();
}

int HttpClient::activeTransfers() const
{
    return int(d->transfers.size() + d->directStreams.size());
}

namespace {

// A model's reply over plain HTTP that DirectHttpExchange can carry as
// libcurl's road would: tokens from a server on this machine or the local
// network. Over TLS libcurl's road stays, for HTTP/2 and the connections it
// keeps open; and other event streams keep it too (a stream opened beside
// another, as the voice input's two are, would have its head a turn later).
bool readsDirectly(const HttpRequest &request)
{
    return request.modelReply && request.url.scheme().compare(u"http", Qt::CaseInsensitive) == 0
        && DirectHttpExchange::canTake(request);
}

} // namespace

// An event stream read by this thread itself: a model's tokens come a few
// milliseconds apart, one packet each, and through libcurl each read costs
// its handling of the read and a look for more on top of the read itself.
// DirectHttpExchange connects, sends and reads the head on a thread of its
// own (resolving and connecting wait); the body is then read here, with
// the same rests while frames come, limits, pauses and errors as libcurl's
// road. Its connection is closed at the end, never kept for another request.
QCoro::Task<HttpResponse> HttpClient::sendDirectly(HttpRequest request)
{
    httpshared::checkRequest(request);
    const std::stop_token callerStop = request.stopToken;
    auto [done, producer] = EventChannel<std::shared_ptr<DirectHttpExchange>>::create();
    // The exchange stops with the caller's token, and when nobody waits for it any more.
    std::stop_source stop;
    const auto handedOver = std::make_shared<std::atomic<bool>>(false);
    producer.setOnTermination([stop, handedOver](ChannelTermination reason) mutable {
        if (reason == ChannelTermination::Cancelled && !handedOver->load())
            stop.request_stop();
    });
    const std::stop_callback<std::function<void()>> fromCaller(callerStop, std::function<void()>([stop]() mutable {
        stop.request_stop();
    }));
    HttpRequest forThread = request;
    forThread.stopToken = stop.get_token();
    std::thread([forThread = std::move(forThread), producer = std::move(producer)]() mutable {
        try {
            producer.yield(std::make_shared<DirectHttpExchange>(std::move(forThread)));
            producer.finish();
        } catch (...) {
            producer.fail(std::current_exception());
        }
    }).detach();
    const std::shared_ptr<ClientLink> link = d->link;
    const QString where = request.url.host() + u':' + QString::number(request.url.port(80));
    const auto closed = [&where] {
        return HttpError(HttpError::Kind::Cancelled,
                         QStringLiteral("The request to %1 was cancelled: the HTTP client was closed.").arg(where));
    };
    // Closing the client stops the exchange too, as it ends libcurl's transfers.
    d->directHeadsAwaited.push_back(stop);
    const auto awaited = qScopeGuard([this, link, stop] {
        if (link->target) { // else the client, and this list, are gone
            auto &list = d->directHeadsAwaited;
            list.erase(std::find(list.begin(), list.end(), stop));
        }
    });
    std::optional<std::shared_ptr<DirectHttpExchange>> exchange;
    try {
        exchange = co_await done.next(callerStop);
        handedOver->store(exchange.has_value());
    } catch (const Cancelled &) {
        if (!link->target)
            throw closed();
        throw HttpError(HttpError::Kind::Cancelled, QStringLiteral("The request was cancelled."));
    } catch (const HttpError &) {
        if (!link->target)
            throw closed();
        throw;
    }
    if (!link->target) // the client was closed meanwhile
        throw closed();
    if (!exchange || !*exchange)
        throw HttpError(HttpError::Kind::Other, QStringLiteral("The request ended without a response."));
    auto [bodyChannel, bodyProducer] = EventChannel<QByteArray>::create();
    auto s = std::make_shared<DirectStream>();
    s->where = where;
    HttpResponseHead head = (*exchange)->head();
    s->exchange = std::move(*exchange);
    s->bodyOut = std::move(bodyProducer);
    d->startDirect(s, callerStop);
    co_return HttpResponse{std::move(head), std::move(bodyChannel)};
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request)
{
    if (QThread::currentThread() != thread())
        throw invalid(QStringLiteral("an HttpClient is used only on the thread it belongs to"));
    if (readsDirectly(request))
        co_return co_await sendDirectly(std::move(request));
    for (int redirects = 0;; ++redirects) {
        if (request.stopToken.stop_requested())
            throw HttpError(HttpError::Kind::Cancelled, QStringLiteral("The request was cancelled."));
        auto [headChannel, headProducer] = EventChannel<HttpResponseHead>::create();
        auto [bodyChannel, bodyProducer] = EventChannel<QByteArray>::create();
        const std::stop_token stop = request.stopToken;
        d->start(request, std::move(headProducer), std::move(bodyProducer));
        std::optional<HttpResponseHead> head;
        try {
            head = co_await headChannel.next(stop);
        } catch (const Cancelled &) {
            throw HttpError(HttpError::Kind::Cancelled, QStringLiteral("The request was cancelled."));
        }
        if (!head)
            throw HttpError(HttpError::Kind::Other, QStringLiteral("The request ended without a response."));
        std::optional<QUrl> target = redirectTarget(*head);
        if (!target)
            co_return HttpResponse{std::move(*head), std::move(bodyChannel)};
        bodyChannel.cancel(); // the redirect's own body is of no use
        if (redirects == MaxRedirects)
            throw HttpError(HttpError::Kind::Redirect, QStringLiteral("The request to %1 was redirected more than %2 times.")
                                                           .arg(originText(request.url))
                                                           .arg(MaxRedirects));
        request = redirected(std::move(request), head->status, *target);
    }
}

QCoro::Task<HttpClient::Complete> HttpClient::fetch(HttpRequest request, qsizetype maxBytes)
{
    HttpResponse response = co_await send(std::move(request));
    QByteArray body = co_await response.readAll(maxBytes);
    co_return Complete{std::move(response.head), std::move(body)};
}

} // namespace velmora
