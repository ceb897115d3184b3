/*
 * Runs a small HTTP server on the loopback interface through which a client starts, stops or
 * cancels a dictation and follows its events as server-sent event streams. Bytes go from accept to
 * read, which collects and parses one request per connection, and then to route, which answers at
 * once, opens a stream or runs a coroutine on the delegate. The connection table is the shared
 * state: a socket missing from it counts as gone, so late replies and repeated signals do nothing.
 * Events passed to send reach the open streams and are also remembered, so that a client
 * connecting late catches up. Nothing is served before start, and stop undoes it, including the
 * published address.
 */
#include "Velmora/VoiceInput/KeyboardTranscriptionServer.h"

#include "Foundation/Error.h"
#include "Foundation/UuidText.h"

#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>

#include <QDebug>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora {

namespace {

// Codes outside this table still give a complete status line, with "Unknown" as the phrase. A new
// status used in sendResponse wants its phrase added here.
QByteArray reasonPhrase(int statusCode)
{
    switch (statusCode) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Unknown";
    }
}

QString describe(const std::exception_ptr &failure)
{
    return errorMessage(failure);
}

// A missing and a wrong request id share one answer, so the client cannot tell which of the two it
// was.
QByteArray unauthorizedBody()
{
    return KeyboardTranscriptionServer::errorBody(QStringLiteral("unauthorized"),
                                                  QStringLiteral("Invalid or missing X-Request-ID"));
}

// Used by the health check, start, and stop or cancel alike when the delegate no longer exists.
QByteArray notReadyBody()
{
    return KeyboardTranscriptionServer::errorBody(QStringLiteral("service_unavailable"), QStringLiteral("Service not ready"));
}

// The end of the request head (after its blank line), or -1 while incomplete.
qsizetype headEnd(const QByteArray &buffer)
{
    // Both line ending styles are accepted and the blank line that comes first wins. For "GET /
    // HTTP/1.1\r\n\r\n" the match is at 14, so the head ends at 18 and anything from there on is
    // body.
    const qsizetype crlf = buffer.indexOf("\r\n\r\n");
    const qsizetype lf = buffer.indexOf("\n\n");
    if (crlf >= 0 && (lf < 0 || crlf < lf))
        return crlf + 4;
    return lf >= 0 ? lf + 2 : -1;
}

} // namespace

// The state of one accepted socket, from accept until drop or stop removes it from the table.
// Removing the entry also ends its timer.
struct KeyboardTranscriptionServer::Connection {
    enum class Kind { request, transcriptionStream, powerStream };
    // Stays request for ordinary calls; openStream changes it, and drop reads it to decide whether
    // the set of streams has changed.
    Kind kind = Kind::request;
    QByteArray buffer;
    qsizetype bodyNeeded = -1; // bytes of body still to read once the head is in
    // Set once the request is complete or refused. From then on input is thrown away and the
    // timeout no longer closes the connection.
    bool routed = false;
    QTimer timeout;
    // Filled when the head has been parsed, so later reads skip the parsing and just wait for the
    // body.
    std::optional<Request> request;
};

KeyboardTranscriptionServer::KeyboardTranscriptionServer(KeyboardSharedSettings &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults)
{
}

// A running server gives back its socket and withdraws its address; one that was never started or
// is already stopped returns from stop at once.
KeyboardTranscriptionServer::~KeyboardTranscriptionServer()
{
    stop();
}

// Gives no value on success. The steps go from socket to port to notifier, and the address is
// published last, so a client that reads it finds a socket already listening.
std::optional<KeyboardTranscriptionServer::ServerError> KeyboardTranscriptionServer::start(quint16 port)
{
    if (isRunning())
        return ServerError::alreadyRunning;
    // The socket listens from the start, but Qt's server takes it over only
    // when the first client knocks: most sessions see no client, and Qt's
    // network code (0.6 MB of pages) then stays out of the application.
    // Bound as Qt's server binds (the address reusable, a backlog of 50).
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return ServerError::noAvailablePort;
    // Lets a restart bind the same port while connections of the previous session still linger in
    // the system.
    const int reusable = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &reusable, sizeof reusable);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // Bound to loopback, so other machines cannot connect.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The checks run in this order and stop at the first failure, which closes the descriptor.
    // Reading the name back matters for port 0, where the system picks the number: the real port
    // then replaces the 0 in address.
    if (::bind(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 || ::listen(socket, 50) != 0
        || ::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(socket);
        return ServerError::noAvailablePort;
    }
    m_port = ntohs(address.sin_port);
    // The notifier watches the descriptor without owning it, so takeOverSocket and stop have to
    // close it or hand it on themselves.
    m_firstClient = new QSocketNotifier(socket, QSocketNotifier::Read, this);
    connect(m_firstClient, &QSocketNotifier::activated, this, &KeyboardTranscriptionServer::takeOverSocket);
    m_defaults.setTaskUrl(baseURL());
    return std::nullopt;
}

// Runs when the first client makes the listening socket readable, and swaps the notifier for a
// QTcpServer on the same descriptor. The port and the published address stay as they were.
void KeyboardTranscriptionServer::takeOverSocket()
{
    const int socket = int(m_firstClient->socket());
    // Deletion is deferred, and the client is still waiting, so an enabled notifier could fire
    // again for the same socket in between.
    m_firstClient->setEnabled(false);
    m_firstClient->deleteLater(); // this is its signal
    m_firstClient = nullptr;
    auto *listener = new QTcpServer(this);
    // On success the server owns the descriptor and closes it itself. On failure it is closed by
    // hand and the state goes back to not running, so start can be called again.
    if (!listener->setSocketDescriptor(socket)) {
        qWarning().noquote() << "KeyboardTranscriptionServer: could not take over its socket:" << listener->errorString();
        ::close(socket);
        delete listener;
        if (m_defaults.taskUrl() == baseURL())
            m_defaults.setTaskUrl(std::nullopt);
        m_port.reset();
        return;
    }
    m_listener = listener;
    // The client waiting is accepted as Qt's server sees its socket ready.
    connect(listener, &QTcpServer::newConnection, this, &KeyboardTranscriptionServer::accept);
}

// Works in both phases, before the first client (notifier only) and after it (listener and
// connections). A second call does nothing.
void KeyboardTranscriptionServer::stop()
{
    if (!isRunning())
        return;
    if (m_firstClient) {
        m_firstClient->setEnabled(false);
        ::close(int(m_firstClient->socket()));
        delete m_firstClient;
        m_firstClient = nullptr;
    }
    // The sockets are copied out before the tables are emptied, since the loop below still needs
    // them.
    const auto sockets = m_connections.keys();
    m_transcriptionStreams.clear();
    m_powerStreams.clear();
    m_connections.clear();
    for (QTcpSocket *socket : sockets) {
        // Signals are cut first, because abort can emit disconnected and would lead back into
        // drop.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    if (m_keepAlive)
        m_keepAlive->stop();
    // Deletion is deferred because the listener may still be in the middle of emitting
    // newConnection further up the call stack.
    if (m_listener) {
        m_listener->close();
        m_listener->deleteLater();
        m_listener = nullptr;
    }
    // The address is withdrawn only if it is still this server's own, so one published by someone
    // else survives. This must come before the port is reset, as baseURL is empty without a port.
    if (m_defaults.taskUrl() == baseURL())
        m_defaults.setTaskUrl(std::nullopt);
    m_port.reset();
    qInfo().noquote() << "KeyboardTranscriptionServer: Stopped";
}

QString KeyboardTranscriptionServer::baseURL() const
{
    // The address itself, not "localhost": the client must not reach another
    // process listening on the same port of another loopback address.
    return m_port ? QStringLiteral("http://127.0.0.1:%1").arg(*m_port) : QString();
}

// Without an id the body is {"success": true}; with the id a1 it is {"success": true, "taskId":
// "a1"}. The surrounding quotes are written here, so jsonStringContents supplies just what stands
// between them.
QByteArray KeyboardTranscriptionServer::successBody(const std::optional<QString> &taskId)
{
    if (!taskId)
        return "{\"success\": true}";
    return "{\"success\": true, \"taskId\": \"" + jsonStringContents(*taskId) + "\"}";
}

QByteArray KeyboardTranscriptionServer::errorBody(const QString &code, const QString &message)
{
    return "{\"error\": {\"code\": \"" + jsonStringContents(code) + "\", \"message\": \"" + jsonStringContents(message)
           + "\"}}";
}

// The length is counted in bytes, not characters. Each reply announces that the connection closes,
// which matches sendResponse hanging up after it.
QByteArray KeyboardTranscriptionServer::response(int statusCode, const QByteArray &body)
{
    return "HTTP/1.1 " + QByteArray::number(statusCode) + ' ' + reasonPhrase(statusCode)
           + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\nConnection: close\r\n\r\n" + body;
}

void KeyboardTranscriptionServer::accept()
{
    // One signal can stand for several waiting clients, hence the loop. The listener is tested
    // again each round because read may handle a whole request, and a stop during that clears it.
    while (QTcpSocket *socket = m_listener ? m_listener->nextPendingConnection() : nullptr) {
        // Clients over the limit are cut off without an HTTP reply.
        if (m_connections.size() >= m_limits.connections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto connection = std::make_shared<Connection>();
        m_connections.insert(socket, connection);
        connection->timeout.setSingleShot(true);
        // Limits the time a request may take to arrive, not the time to answer it: a routed
        // connection is left alone, so streams and slow starts live on.
        connect(&connection->timeout, &QTimer::timeout, socket, [this, socket] {
            const auto found = m_connections.find(socket);
            if (found != m_connections.end() && !(*found)->routed)
                drop(socket);
        });
        connection->timeout.start(m_limits.requestTimeoutMs);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
        // A client that closes normally is reported as an error too, but disconnected follows and
        // does the cleanup.
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError error) {
            if (error != QAbstractSocket::RemoteHostClosedError)
                drop(socket);
        });
        // Bytes that came in before the handlers were connected would not be announced again, so
        // they are read here.
        if (socket->bytesAvailable() > 0)
            read(socket);
    }
}

// Several signals may report the end of the same socket; the first call removes the entry and
// later ones find nothing. The kind is read before the erase, which can destroy the connection,
// and streamsChanged comes last, when the tables are already up to date.
void KeyboardTranscriptionServer::drop(QTcpSocket *socket)
{
    const auto found = m_connections.find(socket);
    if (found == m_connections.end())
        return;
    const bool stream = (*found)->kind != Connection::Kind::request;
    m_connections.erase(found);
    m_transcriptionStreams.remove(socket);
    m_powerStreams.remove(socket);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    if (stream)
        Q_EMIT streamsChanged();
}

// Called for each arriving piece, so a request may be spread over many calls. It returns early
// until the head and then the body are complete, and routes a request once.
void KeyboardTranscriptionServer::read(QTcpSocket *socket)
{
    const auto found = m_connections.find(socket);
    if (found == m_connections.end())
        return;
    Connection &connection = **found;
    if (connection.routed) {
        socket->readAll(); // nothing more is read once a request is being answered
        return;
    }
    connection.buffer += socket->readAll();

    if (!connection.request) {
        const qsizetype end = headEnd(connection.buffer);
        const qsizetype firstLine = connection.buffer.indexOf('\n');
        // While no line end or blank line has been seen, the whole buffer counts as the line or
        // head. Endless input is therefore refused at the limit instead of being collected
        // further.
        const bool lineTooLong = (firstLine < 0 ? connection.buffer.size() : firstLine) > m_limits.requestLine;
        const bool headTooLong = (end < 0 ? connection.buffer.size() : end) > m_limits.requestLine + m_limits.headers;
        if (lineTooLong || headTooLong) {
            connection.routed = true;
            sendResponse(socket, 400, errorBody(QStringLiteral("bad_request"), QStringLiteral("Request too large")));
            return;
        }
        if (end < 0)
            return;

        // Trimming drops the closing blank line, so no empty entries follow the last field.
        // Splitting at the line feed leaves a carriage return on the lines, which is removed
        // further down.
        const QList<QByteArray> lines = connection.buffer.left(end).trimmed().split('\n');
        const auto badRequest = [&](const QString &why) {
            connection.routed = true;
            sendResponse(socket, 400, errorBody(QStringLiteral("bad_request"), why));
        };
        // Single spaces are required: "GET  /x HTTP/1.1" with two of them splits into four parts
        // and is refused.
        const QList<QByteArray> parts = lines.value(0).trimmed().split(' ');
        if (parts.size() != 3 || !parts[2].startsWith("HTTP/1.") || !parts[1].startsWith('/'))
            return badRequest(QStringLiteral("Malformed request line"));
        if (lines.size() - 1 > m_limits.headerCount)
            return badRequest(QStringLiteral("Too many header fields"));
        Request request;
        request.method = parts[0];
        const QByteArray target = parts[1];
        // A target of /x?id=7 gives the path /x and the query item id with the value 7. The path
        // is compared undecoded in route.
        const qsizetype question = target.indexOf('?');
        request.path = question < 0 ? target : target.left(question);
        if (question >= 0) {
            const QUrlQuery query(QString::fromUtf8(target.mid(question + 1)));
            for (const auto &item : query.queryItems(QUrl::FullyDecoded))
                if (!request.query.contains(item.first)) // the first of a name counts
                    request.query.insert(item.first, item.second);
        }
        for (qsizetype i = 1; i < lines.size(); ++i) {
            QByteArray line = lines[i];
            if (line.endsWith('\r'))
                line.chop(1);
            if (line.isEmpty())
                continue;
            const qsizetype colon = line.indexOf(':');
            // Refuses a line without a colon, one with an empty name, and an indented line that
            // would continue the field above.
            if (colon <= 0 || line.front() == ' ' || line.front() == '\t')
                return badRequest(QStringLiteral("Malformed header field"));
            // Names are kept in lower case, so every lookup in this table has to use lower case as
            // well.
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            // A repeated field reads as the list of its values (and so never as a valid request id).
            auto &slot = request.headers[name];
            slot = slot.isNull() ? value : slot + ", " + value;
        }
        // Body size is known from Content-Length alone, so a body sent in chunks has no end this
        // code could find.
        if (request.headers.contains("transfer-encoding"))
            return badRequest(QStringLiteral("Request bodies are not accepted"));
        qsizetype length = 0;
        if (request.headers.contains("content-length")) {
            bool ok = false;
            // A repeated field fails here as well: two lengths of 5 were joined to "5, 5", which
            // is no number.
            length = request.headers.value("content-length").toLongLong(&ok);
            if (!ok || length < 0 || length > m_limits.body)
                return badRequest(QStringLiteral("Request bodies are not accepted"));
        }
        // From here the buffer holds body bytes only, which is what the comparison with bodyNeeded
        // below relies on. With a length of 5 and 2 bytes present, the next 3 complete the
        // request.
        connection.buffer.remove(0, end);
        connection.bodyNeeded = length;
        connection.request = std::move(request);
    }
    if (connection.buffer.size() < connection.bodyNeeded)
        return;
    connection.routed = true;
    connection.timeout.stop();
    // The body is waited for but not used; the handlers get just the headers and the query.
    connection.buffer.clear();
    // The request is moved into route's own parameter, so handling it does not depend on the
    // connection entry, which may be dropped meanwhile.
    route(socket, std::move(*connection.request));
}

// Fails when the header is missing, when no id is stored or when the stored one is empty, so an
// empty header cannot match an unset id. The comparison is exact, including case.
bool KeyboardTranscriptionServer::validateRequestID(const QHash<QByteArray, QByteArray> &headers) const
{
    const auto header = headers.find(QByteArray(KeyboardVoiceInputConfig::requestIDHeader).toLower());
    if (header == headers.end())
        return false;
    const std::optional<QString> stored = m_defaults.requestID();
    return stored && !stored->isEmpty() && QString::fromUtf8(*header) == *stored;
}

// The two POST handlers check the request id themselves, while the three GET paths share the check
// here. A known path with the wrong method gets 404, like an unknown one.
void KeyboardTranscriptionServer::route(QTcpSocket *socket, Request request)
{
    using namespace KeyboardVoiceInputConfig;
    const bool get = request.method == "GET";
    const bool post = request.method == "POST";
    const QByteArray &path = request.path;
    if (post && path == startPath) {
        // Only the headers and the query are moved out; path refers into request and stays usable.
        // The coroutine keeps its own copies, and its task is not awaited here.
        handleStart(socket, std::move(request.headers), std::move(request.query));
    } else if (post && (path == stopPath || path == cancelPath)) {
        handleStopOrCancel(socket, std::move(request.headers), path == cancelPath);
    } else if (get && (path == healthPath || path == transcriptionEventsPath || path == powerEventsPath)) {
        if (!validateRequestID(request.headers))
            return sendResponse(socket, 401, unauthorizedBody());
        if (path == healthPath) {
            if (m_delegate.expired())
                return sendResponse(socket, 503, notReadyBody());
            return sendResponse(socket, 200, successBody());
        }
        openStream(socket, path == powerEventsPath);
    } else {
        sendResponse(socket, 404, errorBody(QStringLiteral("not_found"), QStringLiteral("Not found")));
    }
}

void KeyboardTranscriptionServer::sendResponse(QTcpSocket *socket, int statusCode, const QByteArray &body)
{
    // The socket pointer may have become null while a handler waited. It may also still exist
    // after drop, awaiting deletion, which is why the table is asked too.
    if (!socket || !m_connections.contains(socket))
        return;
    socket->write(response(statusCode, body));
    // Closes once the reply has been handed over.
    socket->disconnectFromHost();
}

// Turns the connection into a lasting stream; route has already checked the request id. The entry
// stays in the table until the client leaves or the server stops.
void KeyboardTranscriptionServer::openStream(QTcpSocket *socket, bool power)
{
    const auto found = m_connections.find(socket);
    if (found == m_connections.end())
        return;
    (*found)->kind = power ? Connection::Kind::powerStream : Connection::Kind::transcriptionStream;
    (power ? m_powerStreams : m_transcriptionStreams).insert(socket, socket);
    // No length is given, since the stream ends when the connection closes.
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n"
                  "Connection: close\r\n\r\n");
    // A late client first gets the latest state, text, failure and end of the current task, in
    // that order. Slots not filled yet add nothing, and power streams get no replay.
    if (!power)
        socket->write(m_replay.status + m_replay.text + m_replay.failure + m_replay.done);
    if (!m_keepAlive) {
        // A comment now and then, so that a client's idle timeout never ends a quiet stream.
        m_keepAlive = new QTimer(this);
        m_keepAlive->setInterval(15000);
        connect(m_keepAlive, &QTimer::timeout, this, [this] {
            for (QTcpSocket *stream : std::as_const(m_transcriptionStreams))
                stream->write(": keep-alive\n\n");
            for (QTcpSocket *stream : std::as_const(m_powerStreams))
                stream->write(": keep-alive\n\n");
        });
    }
    // stop halts the timer but keeps it, so the first stream after a restart sets it going again.
    if (!m_keepAlive->isActive())
        m_keepAlive->start();
    Q_EMIT streamsChanged();
}

// Forgets the remembered events, so a new stream is not shown the text or the end of an earlier
// task.
void KeyboardTranscriptionServer::beginTask()
{
    m_replay = {};
}

// Remembers the event for later streams, then writes it to the open streams of its kind. Each slot
// keeps the newest event only, and partial and final text share one: after "he", "hello" and the
// final "Hello.", a late client gets just the last.
void KeyboardTranscriptionServer::send(const KeyboardPipelineEvent &event)
{
    const QByteArray bytes = event.sseEvent().encoded();
    using E = KeyboardPipelineEvent;
    if (std::holds_alternative<E::StateChanged>(event.value))
        m_replay.status = bytes;
    else if (std::holds_alternative<E::PartialText>(event.value) || std::holds_alternative<E::FinalText>(event.value))
        m_replay.text = bytes;
    else if (std::holds_alternative<E::Failure>(event.value))
        m_replay.failure = bytes;
    else if (std::holds_alternative<E::Done>(event.value))
        m_replay.done = bytes;
    const auto &streams = event.isPower() ? m_powerStreams : m_transcriptionStreams;
    for (QTcpSocket *socket : streams)
        socket->write(bytes);
}

// The parameters are taken by value because they must outlive the caller while the coroutine
// waits. All refusals come before beginTask, so a refused start leaves the running task's replay
// untouched.
QCoro::Task<> KeyboardTranscriptionServer::handleStart(QPointer<QTcpSocket> socket,
                                                       QHash<QByteArray, QByteArray> headers,
                                                       QHash<QString, QString> query)
{
    if (!validateRequestID(headers)) {
        sendResponse(socket, 401, unauthorizedBody());
        co_return;
    }
    // The strong reference keeps the delegate alive until the coroutine ends, across the wait
    // below.
    const std::shared_ptr<KeyboardTranscriptionServerDelegate> delegate = m_delegate.lock();
    if (!delegate) {
        sendResponse(socket, 503, notReadyBody());
        co_return;
    }
    if (!delegate->isMicrophoneActive()) {
        sendResponse(socket, 503, errorBody(QStringLiteral("needs_app_launch"),
                                            QStringLiteral("Microphone not active, launch app to start recording")));
        co_return;
    }
    if (delegate->isBusy()) {
        sendResponse(socket, 503, errorBody(QStringLiteral("busy"), QStringLiteral("A dictation is already running")));
        co_return;
    }
    // An id given but empty is kept as it is; a new one is made only when the item is absent.
    const QString taskId = query.contains(QStringLiteral("id"))
                               ? query.value(QStringLiteral("id"))
                               : newUuidText();
    // Tells an absent item (no value) from one given without content (an empty string).
    const auto optionalItem = [&query](const QString &name) -> std::optional<QString> {
        if (!query.contains(name))
            return std::nullopt;
        return query.value(name);
    };
    // Streams opened from now on belong to this task.
    beginTask();
    // The server may be destroyed during the wait. The failure is carried out of the catch block
    // so that both outcomes pass the same check before any member is touched.
    QPointer<KeyboardTranscriptionServer> self(this);
    std::exception_ptr failure;
    try {
        co_await delegate->startTranscription(taskId, optionalItem(QStringLiteral("model")),
                                              optionalItem(QStringLiteral("providerId")));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        sendResponse(socket, 500, errorBody(QStringLiteral("start_failed"), describe(failure)));
    else
        sendResponse(socket, 200, successBody(taskId));
}

// Stop and cancel differ in the delegate call and the error code. Neither looks at the microphone
// or at whether a task runs; that is left to the delegate.
QCoro::Task<> KeyboardTranscriptionServer::handleStopOrCancel(QPointer<QTcpSocket> socket,
                                                              QHash<QByteArray, QByteArray> headers, bool cancel)
{
    if (!validateRequestID(headers)) {
        sendResponse(socket, 401, unauthorizedBody());
        co_return;
    }
    const std::shared_ptr<KeyboardTranscriptionServerDelegate> delegate = m_delegate.lock();
    if (!delegate) {
        // Nothing can be running without the host: that is no success.
        sendResponse(socket, 503, notReadyBody());
        co_return;
    }
    QPointer<KeyboardTranscriptionServer> self(this);
    std::exception_ptr failure;
    try {
        if (cancel)
            co_await delegate->cancelTranscription();
        else
            co_await delegate->stopTranscription();
    } catch (...) {
        failure = std::current_exception();
    }
    // Without the server its connection table is gone too, so there is nobody left to answer.
    if (!self)
        co_return;
    if (failure)
        sendResponse(socket, 500,
                     errorBody(cancel ? QStringLiteral("cancel_failed") : QStringLiteral("stop_failed"),
                               describe(failure)));
    else
        sendResponse(socket, 200, successBody());
}

} // namespace velmora
