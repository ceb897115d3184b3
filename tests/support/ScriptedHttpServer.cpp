/*
 * Serves HTTP/1.x on a loopback port from a thread of its own and answers requests with scripts,
 * lists of steps that a test wrote. ScriptedHttpServer is the test's side: it fills Shared under a
 * mutex and reads the records back. On the server thread, Worker accepts sockets and gives each a
 * Connection, which parses a request, records it, fetches its script and plays it before it parses
 * the next one. Opening a gate reaches waiting connections through a call queued to that thread.
 */
#include "support/ScriptedHttpServer.h"

#include "support/Await.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>

#include <deque>
#include <mutex>

namespace velmora::test {

namespace {

// HTTP header names do not depend on case.
bool sameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool hasHeader(const HeaderList &headers, const QByteArray &name)
{
    for (const auto &h : headers) {
        if (sameName(h.first, name))
            return true;
    }
    return false;
}

// Used when a Head step names no reason of its own; a status not listed gets the filler word
// "Status".
QByteArray reasonFor(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Splits bytes at the offsets, in ascending order whatever order they came in: "abcdef" at {4, 2}
// gives "ab", "cd" and "ef". Without offsets the result is one piece holding everything.
QList<QByteArray> cut(const QByteArray &bytes, QList<qsizetype> positions)
{
    std::sort(positions.begin(), positions.end());
    QList<QByteArray> pieces;
    qsizetype at = 0;
    for (qsizetype p : positions) {
        // Clamping to the range from the last cut to the end turns a duplicate or too large offset
        // into an empty piece instead of a read out of range.
        p = std::clamp<qsizetype>(p, at, bytes.size());
        pieces.append(bytes.mid(at, p - at));
        at = p;
    }
    pieces.append(bytes.mid(at));
    return pieces;
}

} // namespace

// ---------------------------------------------------------------- scripts

HttpScript &HttpScript::head(int status, HeaderList headers, BodyFraming framing, qsizetype declaredLength, QByteArray reason)
{
    // The step is only stored here. headBytes() builds the bytes when it is played, because an
    // automatic Content-Length depends on the body steps added after it.
    Step s;
    s.kind = Step::Kind::Head;
    s.status = status;
    s.headers = std::move(headers);
    s.framing = framing;
    s.declaredLength = declaredLength;
    s.reason = std::move(reason);
    m_steps.append(std::move(s));
    return *this;
}

// Raw bytes go out as they stand: no chunk framing is put around them and they do not count
// towards an automatic Content-Length.
HttpScript &HttpScript::raw(QByteArray bytes, QList<qsizetype> splitAt, int pauseMs)
{
    Step s;
    s.kind = Step::Kind::Raw;
    s.bytes = std::move(bytes);
    s.splitAt = std::move(splitAt);
    s.pauseMs = pauseMs;
    m_steps.append(std::move(s));
    return *this;
}

HttpScript &HttpScript::body(QByteArray bytes)
{
    return bodySplitAt(std::move(bytes), {}, 0);
}

// The offsets refer to the bytes before framing. With chunked framing each piece that is not empty
// becomes a chunk of its own.
HttpScript &HttpScript::bodySplitAt(QByteArray bytes, QList<qsizetype> positions, int pauseMs)
{
    Step s;
    s.kind = Step::Kind::Body;
    s.bytes = std::move(bytes);
    s.splitAt = std::move(positions);
    s.pauseMs = pauseMs;
    m_steps.append(std::move(s));
    return *this;
}

HttpScript &HttpScript::bodyByteByByte(QByteArray bytes, int pauseMs)
{
    QList<qsizetype> positions;
    // Starts at 1 because a cut at 0 would add an empty first piece: three bytes give the offsets
    // 1 and 2.
    for (qsizetype i = 1; i < bytes.size(); ++i)
        positions.append(i);
    return bodySplitAt(std::move(bytes), std::move(positions), pauseMs);
}

// play() ends an open body by itself after the last step. This step ends it earlier, so that a
// wait, for example, can follow the end of the body while the connection stays open.
HttpScript &HttpScript::endBody()
{
    Step s;
    s.kind = Step::Kind::EndBody;
    m_steps.append(std::move(s));
    return *this;
}

HttpScript &HttpScript::wait(int ms)
{
    Step s;
    s.kind = Step::Kind::Wait;
    s.pauseMs = ms;
    m_steps.append(std::move(s));
    return *this;
}

// The gate's name travels in the step's bytes field. A gate that is already open is passed without
// waiting.
HttpScript &HttpScript::waitForGate(QByteArray name)
{
    Step s;
    s.kind = Step::Kind::Gate;
    s.bytes = std::move(name);
    m_steps.append(std::move(s));
    return *this;
}

HttpScript &HttpScript::close()
{
    Step s;
    s.kind = Step::Kind::Close;
    m_steps.append(std::move(s));
    return *this;
}

// Ends the connection with RST, so the client meets a reset instead of the orderly end that
// close() gives.
HttpScript &HttpScript::reset()
{
    Step s;
    s.kind = Step::Kind::Reset;
    m_steps.append(std::move(s));
    return *this;
}

// Playing stops here with no timer set, so the connection stays open and silent until the client
// leaves or the server is destroyed.
HttpScript &HttpScript::stall()
{
    Step s;
    s.kind = Step::Kind::Stall;
    m_steps.append(std::move(s));
    return *this;
}

// No length is declared, so headBytes() takes it from the body step.
HttpScript HttpScript::json(int status, QByteArray body, HeaderList extra)
{
    extra.prepend({"Content-Type", "application/json"});
    HttpScript s;
    s.head(status, std::move(extra)).body(std::move(body));
    return s;
}

HttpScript HttpScript::text(int status, QByteArray body, HeaderList extra)
{
    extra.prepend({"Content-Type", "text/plain; charset=utf-8"});
    HttpScript s;
    s.head(status, std::move(extra)).body(std::move(body));
    return s;
}

HttpScript HttpScript::sse(const QList<QByteArray> &events, int delayBetweenMs)
{
    HttpScript s;
    s.head(200, {{"Content-Type", "text/event-stream"}, {"Cache-Control", "no-cache"}}, BodyFraming::Chunked);
    // Every event is a body step and thus a chunk: the event "a" is sent as "data: a" and two
    // newlines, 9 bytes. The delay lies between events, not before the first.
    for (qsizetype i = 0; i < events.size(); ++i) {
        if (i > 0 && delayBetweenMs > 0)
            s.wait(delayBetweenMs);
        s.body("data: " + events[i] + "\n\n");
    }
    return s;
}

// The first header of that name wins. A header with an empty value gives an empty array, a missing
// one nullopt.
std::optional<QByteArray> RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (sameName(h.first, name))
            return h.second;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- shared state

struct ScriptedHttpServer::Shared {
    // Guards the fields below except thread and worker, which the constructor sets once and which
    // are read without it.
    mutable std::mutex mutex;
    std::deque<HttpScript> queue;
    Handler handler;
    // Body bytes past this limit (16 MiB) are counted but not kept.
    qint64 maxRecordedBody = 16 * 1024 * 1024;
    QList<RecordedRequest> requests;
    QList<ConnectionRecord> connections;
    QSet<QByteArray> openGates;
    quint16 port = 0;
    QThread *thread = nullptr;
    QObject *worker = nullptr;

    // Picks the reply: the oldest queued script, else the handler's, else a 500 that names the
    // request, so that an unexpected call shows up in the test.
    HttpScript scriptFor(const RecordedRequest &request)
    {
        Handler h;
        {
            std::lock_guard lock(mutex);
            if (!queue.empty()) {
                HttpScript s = std::move(queue.front());
                queue.pop_front();
                return s;
            }
            // The handler is copied and called after the lock is released. It may then use the
            // server's own methods, which take the same non-recursive mutex and would deadlock
            // otherwise.
            h = handler;
        }
        if (h) {
            if (auto s = h(request))
                return std::move(*s);
        }
        return HttpScript::text(500, "no script for " + request.method + ' ' + request.path + '\n');
    }

    // Runs f on the record with this id while the mutex is held, so f must not lock it again. An
    // unknown id does nothing.
    template<typename F>
    void withConnection(int id, F &&f)
    {
        std::lock_guard lock(mutex);
        for (auto &c : connections) {
            if (c.id == id) {
                f(c);
                return;
            }
        }
    }
};

namespace {

// One accepted connection: reads requests, plays a script for each.
class Connection : public QObject {
public:
    // A gate was opened: go on if this connection waits at it.
    void gateOpened(const QByteArray &name)
    {
        if (m_phase == Phase::Playing && m_waitingGate == name) {
            m_waitingGate.clear();
            // play() returned while still on the gate step, so move past it before going on.
            ++m_step;
            play();
        }
    }

    Connection(ScriptedHttpServer::Shared *shared, QTcpSocket *socket, int id, QObject *parent)
        : QObject(parent), m_shared(shared), m_socket(socket), m_id(id)
    {
        // The connection owns its socket, so deleting the connection closes it.
        m_socket->setParent(this);
        // Turns off Nagle's algorithm, which could hold back small pieces and join them.
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // At most 256 KiB wait unread in the socket; after that TCP flow control holds the sender
        // back.
        m_socket->setReadBufferSize(4 * ReadPiece);
        connect(m_socket, &QTcpSocket::readyRead, this, [this] { onReadyRead(); });
        connect(m_socket, &QTcpSocket::disconnected, this, [this] { onGone(); });
        connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
            if (e == QAbstractSocket::RemoteHostClosedError || e == QAbstractSocket::NetworkError)
                onGone();
        });
    }

private:
    static constexpr qint64 ReadPiece = 64 * 1024;
    // Input is parsed in Head and Body and left alone in Playing, while the reply is sent. Closed
    // is final.
    enum class Phase { Head, Body, Playing, Closed };
    enum class ChunkState { Size, Data, DataEnd, Trailer };

    // Reads only while a request is being received, a bounded amount at a time:
    // a large upload then never piles up in the server (which shares the test's
    // memory), and bytes pipelined behind a request wait until its script ends.
    void onReadyRead()
    {
        while ((m_phase == Phase::Head || m_phase == Phase::Body) && m_socket->bytesAvailable() > 0) {
            m_in += m_socket->read(ReadPiece);
            parse();
        }
    }

    // The socket is closed: by the client (EOF, reset) unless a script closed it.
    void onGone()
    {
        // Both disconnected and errorOccurred can lead here for one closing, and the first call
        // sets the time. A close the server began is not recorded as the client's.
        if (!m_goneSeen) {
            m_goneSeen = true;
            const auto now = ServerClock::now();
            if (!m_closingByServer)
                m_shared->withConnection(m_id, [&](ConnectionRecord &c) { c.closedByClientAt = now; });
        }
        m_phase = Phase::Closed;
        // Deferred, because this runs inside a signal of the socket that the connection owns.
        deleteLater();
    }

    void parse()
    {
        // One read may hold a head and its body, so go on until bytes run out or a complete
        // request moves the phase to Playing.
        while (m_phase == Phase::Head || m_phase == Phase::Body) {
            if (m_phase == Phase::Head && !parseHead())
                break;
            if (m_phase == Phase::Body && !parseBody())
                break;
        }
        // Drop the parsed bytes in one go. What is left is an unfinished element or the start of
        // the next request.
        if (m_pos > 0) {
            m_in.remove(0, m_pos);
            m_pos = 0;
        }
    }

    bool parseHead()
    {
        const qsizetype end = m_in.indexOf("\r\n\r\n", m_pos);
        if (end < 0) {
            // A head that has not ended after 1 MiB closes the connection, which bounds the
            // buffer.
            if (m_in.size() - m_pos > 1024 * 1024)
                closeByServer(false);
            return false;
        }
        const QList<QByteArray> lines = m_in.mid(m_pos, end - m_pos).split('\n');
        m_pos = end + 4;
        m_request = {};
        m_request.connection = m_id;
        const QList<QByteArray> parts = lines.value(0).trimmed().split(' ');
        m_request.method = parts.value(0);
        QByteArray target = parts.value(1);
        m_request.version = parts.value(2);
        if (target.startsWith("http://") || target.startsWith("https://")) {
            const qsizetype slash = target.indexOf('/', target.indexOf("//") + 2);
            target = slash < 0 ? QByteArray("/") : target.mid(slash);
        }
        // Path and query stay percent-encoded as received: "/a?x=1" gives "/a" and "x=1".
        const qsizetype q = target.indexOf('?');
        m_request.path = q < 0 ? target : target.left(q);
        m_request.query = q < 0 ? QByteArray() : target.mid(q + 1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
            const qsizetype colon = line.indexOf(':');
            // Skips lines with no colon or with nothing before it.
            if (colon > 0)
                m_request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
        }
        m_chunked = m_request.header("Transfer-Encoding").value_or(QByteArray()).toLower().contains("chunked");
        m_request.chunked = m_chunked;
        // Chunked encoding takes precedence over a Content-Length. A missing or unreadable length
        // counts as 0, and the request is then complete right after its head.
        m_remaining = m_chunked ? 0 : m_request.header("Content-Length").value_or("0").toLongLong();
        m_chunkState = ChunkState::Size;
        {
            std::lock_guard lock(m_shared->mutex);
            // Copied once per request, so a new limit applies from the next head on.
            m_maxBody = m_shared->maxRecordedBody;
        }
        // Such a client holds its body back until it gets this interim reply, which goes out
        // before a script is chosen.
        if (m_request.header("Expect").value_or(QByteArray()).toLower() == "100-continue")
            write("HTTP/1.1 100 Continue\r\n\r\n");
        m_phase = Phase::Body;
        return true;
    }

    // With a limit of 10, two pieces of 8 bytes leave 10 bytes in body and 16 in bodySize.
    void keepBody(const char *p, qsizetype n)
    {
        m_request.bodySize += n;
        const qint64 room = m_maxBody - m_request.body.size();
        if (room > 0)
            m_request.body.append(p, qsizetype(std::min<qint64>(room, n)));
    }

    // Returns true once the request is complete, false when it needs more bytes or has closed the
    // connection. The state is kept in members, so the next call goes on at the same place.
    bool parseBody()
    {
        if (!m_chunked) {
            // Takes no more than the body still lacks; bytes after that belong to the next
            // request.
            const qsizetype n = qsizetype(std::min<qint64>(m_remaining, m_in.size() - m_pos));
            keepBody(m_in.constData() + m_pos, n);
            m_pos += n;
            m_remaining -= n;
            if (m_remaining > 0)
                return false;
            requestComplete();
            return true;
        }
        while (true) {
            switch (m_chunkState) {
            case ChunkState::Size: {
                const qsizetype eol = m_in.indexOf("\r\n", m_pos);
                if (eol < 0)
                    return false;
                // The size is hexadecimal and may carry an extension: "1a;x=y" is cut to "1a" and
                // read as 26.
                QByteArray sizeLine = m_in.mid(m_pos, eol - m_pos);
                if (const qsizetype semi = sizeLine.indexOf(';'); semi >= 0)
                    sizeLine.truncate(semi);
                bool ok = false;
                m_remaining = sizeLine.trimmed().toLongLong(&ok, 16);
                m_pos = eol + 2;
                // Without a readable size the end of the chunk is unknown, so the connection is
                // closed.
                if (!ok) {
                    closeByServer(false);
                    return false;
                }
                // A chunk of size 0 is the last one and is followed by the trailer instead of
                // data.
                m_chunkState = m_remaining == 0 ? ChunkState::Trailer : ChunkState::Data;
                break;
            }
            case ChunkState::Data: {
                const qsizetype n = qsizetype(std::min<qint64>(m_remaining, m_in.size() - m_pos));
                keepBody(m_in.constData() + m_pos, n);
                m_pos += n;
                m_remaining -= n;
                if (m_remaining > 0)
                    return false;
                m_chunkState = ChunkState::DataEnd;
                break;
            }
            case ChunkState::DataEnd:
                // The line end after the data may arrive later than the data itself.
                if (m_in.size() - m_pos < 2)
                    return false;
                m_pos += 2;
                m_chunkState = ChunkState::Size;
                break;
            case ChunkState::Trailer: {
                const qsizetype eol = m_in.indexOf("\r\n", m_pos);
                if (eol < 0)
                    return false;
                // Trailer lines are skipped; the empty line, where the line end is found at the
                // current position, ends the request.
                const bool last = eol == m_pos;
                m_pos = eol + 2;
                if (last) {
                    requestComplete();
                    return true;
                }
                break;
            }
            }
        }
    }

    void requestComplete()
    {
        m_request.receivedAt = ServerClock::now();
        const QByteArray connection = m_request.header("Connection").value_or(QByteArray()).toLower();
        // HTTP/1.0 closes after a reply by default, later versions only when the client asks for
        // it.
        m_closeAfter = connection.contains("close") || m_request.version == "HTTP/1.0";
        {
            // The request is recorded before its script is fetched, so a handler already finds it
            // in requests(). The lock ends with this block because scriptFor() takes it again.
            std::lock_guard lock(m_shared->mutex);
            m_shared->requests.append(m_request);
            for (auto &c : m_shared->connections) {
                if (c.id == m_id)
                    ++c.requests;
            }
        }
        m_script = m_shared->scriptFor(m_request);
        m_step = 0;
        m_piece = 0;
        // A script may have no Head step, only raw bytes. With this framing endBody() then adds
        // nothing to them.
        m_framing = BodyFraming::ContentLength;
        m_bodyEnded = false;
        m_phase = Phase::Playing;
        // Play from the event loop, so that parse() finishes first.
        QMetaObject::invokeMethod(this, [this] { play(); }, Qt::QueuedConnection);
    }

    void write(const QByteArray &bytes)
    {
        if (bytes.isEmpty() || m_phase == Phase::Closed)
            return;
        m_socket->write(bytes);
        // Hands the bytes to the kernel now; otherwise Qt would gather several writes and the
        // pieces of a split body would go out together.
        m_socket->flush();
    }

    QByteArray framed(const QByteArray &piece) const
    {
        if (m_framing != BodyFraming::Chunked)
            return piece;
        if (piece.isEmpty())
            return {}; // an empty chunk would end the body
        // Size in hexadecimal, then the data: "hello" becomes "5", line end, "hello", line end.
        return QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }

    QByteArray headBytes(const HttpScript::Step &head) const
    {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(head.status) + ' '
            + (head.reason.isEmpty() ? reasonFor(head.status) : head.reason) + "\r\n";
        for (const auto &[name, value] : head.headers)
            out += name + ": " + value + "\r\n";
        switch (head.framing) {
        case BodyFraming::ContentLength:
            // A Content-Length among the script's own headers is sent as it is, without a second
            // one.
            if (!hasHeader(head.headers, "Content-Length")) {
                qsizetype length = head.declaredLength;
                // A negative declared length asks for the real one: the sum of the body steps up
                // to the next Head step. Head, 5 bytes, a wait and 3 bytes give 8, and a second
                // response in the same script is not counted in.
                if (length < 0) {
                    length = 0;
                    const auto &steps = m_script.steps();
                    for (qsizetype i = m_step + 1; i < steps.size() && steps[i].kind != HttpScript::Step::Kind::Head; ++i) {
                        if (steps[i].kind == HttpScript::Step::Kind::Body)
                            length += steps[i].bytes.size();
                    }
                }
                out += "Content-Length: " + QByteArray::number(length) + "\r\n";
            }
            break;
        case BodyFraming::Chunked:
            if (!hasHeader(head.headers, "Transfer-Encoding"))
                out += "Transfer-Encoding: chunked\r\n";
            break;
        case BodyFraming::CloseDelimited:
            // Here the end of the connection marks the end of the body, so the client is told to
            // expect it.
            if (!hasHeader(head.headers, "Connection"))
                out += "Connection: close\r\n";
            break;
        }
        return out + "\r\n";
    }

    // Runs steps until one has to wait or ends the connection.
    void play()
    {
        using Kind = HttpScript::Step::Kind;
        // Timers and gateOpened() call play() again after a pause; m_step and m_piece say where to
        // go on.
        const auto &steps = m_script.steps();
        while (m_phase == Phase::Playing && m_step < steps.size()) {
            const auto &step = steps[m_step];
            switch (step.kind) {
            case Kind::Head:
                m_framing = step.framing;
                m_bodyEnded = false;
                write(headBytes(step));
                break;
            case Kind::Raw:
            case Kind::Body: {
                const QList<QByteArray> pieces = cut(step.bytes, step.splitAt);
                // The pieces are cut anew on each entry, and m_piece skips those already sent.
                while (m_piece < pieces.size()) {
                    const QByteArray &piece = pieces[m_piece++];
                    write(step.kind == Kind::Body ? framed(piece) : piece);
                    // The pause lies between pieces only: three pieces with 50 ms take 100 ms in
                    // all.
                    if (step.pauseMs > 0 && m_piece < pieces.size()) {
                        QTimer::singleShot(step.pauseMs, Qt::PreciseTimer, this, [this] { play(); });
                        return;
                    }
                }
                // The next step with bytes has to start at its first piece.
                m_piece = 0;
                break;
            }
            case Kind::EndBody:
                endBody();
                break;
            case Kind::Wait:
                // Advance before the timer is set, or play() would come back to the same wait.
                ++m_step;
                QTimer::singleShot(step.pauseMs, Qt::PreciseTimer, this, [this] { play(); });
                return;
            case Kind::Gate: {
                // No opening is missed: openGate() adds the name under this mutex before it queues
                // gateOpened(). Either the name is found here, or that call runs later on this
                // thread and finds m_waitingGate set.
                std::lock_guard lock(m_shared->mutex);
                if (!m_shared->openGates.contains(step.bytes)) {
                    m_waitingGate = step.bytes; // gateOpened() goes on
                    return;
                }
                break;
            }
            case Kind::Close:
                closeByServer(false);
                return;
            case Kind::Reset:
                closeByServer(true);
                return;
            case Kind::Stall:
                return;
            }
            ++m_step;
        }
        // A step such as endBody() may have closed the connection.
        if (m_phase != Phase::Playing)
            return;
        endBody();
        // Ending a close-delimited body closes the connection, so check again before reusing it.
        if (m_phase != Phase::Playing)
            return;
        if (m_closeAfter) {
            closeByServer(false);
            return;
        }
        // Keep-alive: the next request may already be buffered.
        m_phase = Phase::Head;
        // First what is already in m_in, then what waits in the socket: readyRead is not emitted
        // again for bytes that arrived while the script played.
        parse();
        onReadyRead();
    }

    void endBody()
    {
        // Both an EndBody step and the end of the script lead here, and a second terminating chunk
        // would corrupt the next response on the connection.
        if (m_bodyEnded)
            return;
        m_bodyEnded = true;
        if (m_framing == BodyFraming::Chunked)
            write("0\r\n\r\n");
        else if (m_framing == BodyFraming::CloseDelimited)
            closeByServer(false);
    }

    void closeByServer(bool reset)
    {
        if (m_phase == Phase::Closed)
            return;
        // Set before the socket is closed, because onGone() may run during the close and must not
        // take it for the client's.
        m_closingByServer = true;
        m_shared->withConnection(m_id, [&](ConnectionRecord &c) { c.closedByServerAt = ServerClock::now(); });
        if (reset) {
            // Everything written reaches the kernel first, then RST instead of FIN.
            while (m_socket->bytesToWrite() > 0 && m_socket->waitForBytesWritten(2000)) {
            }
            // Lingering switched on with a timeout of 0 makes closing the socket send RST.
            struct linger lg{1, 0};
            ::setsockopt(int(m_socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
            m_phase = Phase::Closed;
            m_socket->abort();
            deleteLater();
        } else {
            // Pending bytes are written first; disconnected() then deletes the connection.
            m_phase = Phase::Closed;
            m_socket->disconnectFromHost();
        }
    }

    // Owned by the ScriptedHttpServer, whose destructor deletes the connections before it lets go
    // of this.
    ScriptedHttpServer::Shared *m_shared;
    QTcpSocket *m_socket;
    int m_id;
    Phase m_phase = Phase::Head;
    // Bytes read from the socket; those before m_pos are parsed and are removed at the end of
    // parse().
    QByteArray m_in;
    qsizetype m_pos = 0;
    RecordedRequest m_request;
    bool m_chunked = false;
    ChunkState m_chunkState = ChunkState::Size;
    // Bytes still to come of a body with Content-Length, or of the current chunk.
    qint64 m_remaining = 0;
    qint64 m_maxBody = 0;
    bool m_closeAfter = false;
    bool m_closingByServer = false;
    bool m_goneSeen = false;

    HttpScript m_script;
    QByteArray m_waitingGate;
    qsizetype m_step = 0;
    qsizetype m_piece = 0;
    BodyFraming m_framing = BodyFraming::ContentLength;
    bool m_bodyEnded = true;
};

// Lives on the server thread and is the parent of the listener and the connections, so deleting it
// closes them all.
class Worker : public QObject {
public:
    explicit Worker(ScriptedHttpServer::Shared *shared) : m_shared(shared) {}

    void listen()
    {
        // Created here and not in the constructor, which runs on the test's thread before the
        // worker is moved; the socket has to belong to the server thread.
        m_server = new QTcpServer(this);
        if (!m_server->listen(QHostAddress::LocalHost, 0))
            qFatal("ScriptedHttpServer: cannot listen on 127.0.0.1: %s", qPrintable(m_server->errorString()));
        {
            std::lock_guard lock(m_shared->mutex);
            m_shared->port = m_server->serverPort();
        }
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several pending connections.
            while (QTcpSocket *socket = m_server->nextPendingConnection()) {
                int id;
                {
                    std::lock_guard lock(m_shared->mutex);
                    // Records are not removed, so the ids run 1, 2, 3 in the order of acceptance.
                    id = int(m_shared->connections.size()) + 1;
                    ConnectionRecord record;
                    record.id = id;
                    record.openedAt = ServerClock::now();
                    m_shared->connections.append(record);
                }
                m_connections.append(new Connection(m_shared, socket, id, this));
            }
        });
    }

    void gateOpened(const QByteArray &name)
    {
        // Connections delete themselves when their socket closes, which leaves null pointers in
        // the list.
        m_connections.removeAll(nullptr);
        for (const QPointer<Connection> &c : std::as_const(m_connections)) {
            if (c)
                c->gateOpened(name);
        }
    }

private:
    ScriptedHttpServer::Shared *m_shared;
    QTcpServer *m_server = nullptr;
    QList<QPointer<Connection>> m_connections;
};

} // namespace

// ---------------------------------------------------------------- server

ScriptedHttpServer::ScriptedHttpServer() : m_shared(std::make_shared<Shared>())
{
    m_shared->thread = new QThread();
    m_shared->thread->setObjectName(QStringLiteral("ScriptedHttpServer"));
    m_shared->thread->start();
    auto *worker = new Worker(m_shared.get());
    worker->moveToThread(m_shared->thread);
    m_shared->worker = worker;
    // Blocks until the worker listens, so port() and url() are valid as soon as the constructor
    // returns.
    QMetaObject::invokeMethod(worker, [worker] { worker->listen(); }, Qt::BlockingQueuedConnection);
}

ScriptedHttpServer::~ScriptedHttpServer()
{
    QObject *worker = m_shared->worker;
    // Sockets and timers must be destroyed on the thread they belong to, while its event loop
    // still runs. The blocking call would deadlock on the server thread itself, so a handler must
    // not destroy the server.
    QMetaObject::invokeMethod(worker, [worker] { delete worker; }, Qt::BlockingQueuedConnection);
    m_shared->thread->quit();
    m_shared->thread->wait();
    delete m_shared->thread;
}

quint16 ScriptedHttpServer::port() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->port;
}

// The argument must already be percent-encoded and begin with a slash.
QUrl ScriptedHttpServer::url(const QByteArray &pathAndQuery) const
{
    return QUrl::fromEncoded("http://127.0.0.1:" + QByteArray::number(port()) + pathAndQuery);
}

// Queued scripts are used up one per request, in the order in which requests complete on whatever
// connection, and go before the handler.
void ScriptedHttpServer::enqueue(HttpScript script)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->queue.push_back(std::move(script));
}

void ScriptedHttpServer::openGate(const QByteArray &name)
{
    {
        // The stored name lets connections that reach the gate later pass it; the queued call
        // below wakes those already waiting. This method returns without waiting for them.
        std::lock_guard lock(m_shared->mutex);
        m_shared->openGates.insert(name);
    }
    auto *worker = static_cast<Worker *>(m_shared->worker);
    QMetaObject::invokeMethod(worker, [worker, name] { worker->gateOpened(name); }, Qt::QueuedConnection);
}

// Applies to requests completed from now on. The handler runs on the server thread, so data it
// shares with the test needs its own locking.
void ScriptedHttpServer::setHandler(Handler handler)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->handler = std::move(handler);
}

void ScriptedHttpServer::setMaxRecordedBody(qint64 bytes)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->maxRecordedBody = bytes;
}

// Returns a copy taken under the lock, which later requests do not change.
QList<RecordedRequest> ScriptedHttpServer::requests() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->requests;
}

int ScriptedHttpServer::requestCount() const
{
    std::lock_guard lock(m_shared->mutex);
    return int(m_shared->requests.size());
}

QList<ConnectionRecord> ScriptedHttpServer::connections() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->connections;
}

int ScriptedHttpServer::connectionCount() const
{
    std::lock_guard lock(m_shared->mutex);
    return int(m_shared->connections.size());
}

// Scripts not yet handed to a request; 0 means that the queue has been used up.
int ScriptedHttpServer::pendingScripts() const
{
    std::lock_guard lock(m_shared->mutex);
    return int(m_shared->queue.size());
}

// count is the total since the server started, not the number of new requests from this call on.
bool ScriptedHttpServer::waitForRequests(int count, std::chrono::milliseconds timeout) const
{
    return spinUntil([&] { return requestCount() >= count; }, timeout);
}

// Gives nullopt when the time runs out, which is also the result for an unknown id and for a
// connection that the server closed first, since onGone() then records no client close.
std::optional<ServerClock::time_point> ScriptedHttpServer::waitForClientClose(int connectionId,
                                                                             std::chrono::milliseconds timeout) const
{
    std::optional<ServerClock::time_point> at;
    spinUntil(
        [&] {
            std::lock_guard lock(m_shared->mutex);
            for (const auto &c : m_shared->connections) {
                if (c.id == connectionId && c.closedByClientAt)
                    at = c.closedByClientAt;
            }
            return at.has_value();
        },
        timeout);
    return at;
}

} // namespace velmora::test
