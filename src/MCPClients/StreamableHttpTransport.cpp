/*
 * Sends each outgoing message as its own HTTP POST and hands what comes back, a JSON body or
 * server-sent events, to onMessage. send() carries the whole exchange: it posts, reads the reply
 * and, while an answer is still owed, resumes a broken or ended event stream with further
 * requests. It does not look for the answer inside the messages; the done token being stopped
 * tells it that the sender needs nothing more. Exchanges share the session id and protocol
 * version, which addSessionHeaders() puts on each request. close() drops the callbacks and stops
 * running exchanges through m_closing.
 */
#include "MCPClients/StreamableHttpTransport.h"

#include "MCPClients/HttpExchange.h"
#include "MCPClients/MCPError.h"
#include "MCPClients/SSEEventReader.h"

#include <memory>

namespace velmora {

namespace {

// Bounds a JSON reply, which is read whole into memory before it is delivered; event streams are
// read chunk by chunk and do not use it.
constexpr qsizetype maxJsonBody = 64 * 1024 * 1024;

// Both arguments are taken by value because close() does not wait for this coroutine, which may
// outlive the transport that started it.
QCoro::Task<> endSession(QUrl endpoint, HttpHeaders headers)
{
    try {
        HttpRequest request;
        request.method = "DELETE";
        request.url = std::move(endpoint);
        request.headers = std::move(headers);
        request.totalTimeout = std::chrono::seconds(5);
        QCoro::Task<HttpClient::Complete> deleting = HttpClient::forCurrentThread().fetch(std::move(request), 64 * 1024);
        co_await deleting;
    } catch (...) {
        // The server forgets the session on its own in time.
    }
}

} // namespace

StreamableHttpTransport::StreamableHttpTransport(QUrl endpoint, std::optional<QMap<QString, QString>> headers)
    : m_endpoint(std::move(endpoint)), m_headers(std::move(headers))
{
}

StreamableHttpTransport::~StreamableHttpTransport()
{
    close();
}

QCoro::Task<> StreamableHttpTransport::open(std::stop_token)
{
    co_return; // the first POST (initialize) opens the session
}

void StreamableHttpTransport::deliver(const QByteArray &message)
{
    if (m_closed || !onMessage)
        return;
    // Held while it runs: the message may end the session, and with it this handler.
    const auto handler = onMessage;
    handler(message);
}

// The id and version are left out while empty, so the first POST goes out without a session id.
void StreamableHttpTransport::addSessionHeaders(HttpHeaders &headers) const
{
    if (!m_sessionId.isEmpty())
        headers.add("Mcp-Session-Id", m_sessionId);
    if (!m_protocolVersion.isEmpty())
        headers.add("MCP-Protocol-Version", m_protocolVersion);
    if (m_headers) {
        for (auto it = m_headers->begin(); it != m_headers->end(); ++it)
            headers.add(it.key().toUtf8(), it.value().toUtf8());
    }
}

QCoro::Task<> StreamableHttpTransport::readEvents(HttpResponse &response, SSEEventReader &reader, std::stop_token stop,
                                                  bool &delivered)
{
    const auto onEvent = [&](SSEEvent &&event) {
        // Events without data prime the stream (an id to resume from) or keep it alive.
        if ((event.type.isEmpty() || event.type == "message") && !event.data.trimmed().isEmpty()) {
            delivered = true;
            deliver(event.data);
        }
    };
    // Tested again before each chunk, since delivering an event may have closed the transport.
    while (!m_closed) {
        std::optional<QByteArray> chunk = co_await response.body.next(stop);
        // No chunk means the body has ended; finish() gets the same handler, so an event it still
        // yields is delivered like the others.
        if (!chunk) {
            reader.finish(onEvent);
            break;
        }
        reader.feed(*chunk, onEvent);
    }
}

QCoro::Task<> StreamableHttpTransport::send(QByteArray message, bool expectsAnswer, std::stop_token done)
{
    if (m_closed)
        throw MCPError::connectionClosed(QStringLiteral("the transport is closed"));
    // Everything of this exchange (the POST, its stream, resumptions) ends with
    // the transport at once, and soon after the sender is done with it.
    const auto exchange = std::make_shared<GracefulStop>(done, m_closing.get_token(), exchangeGrace);
    HttpRequest request;
    request.method = "POST";
    request.url = m_endpoint;
    request.headers.add("Content-Type", "application/json");
    request.headers.add("Accept", "application/json, text/event-stream");
    addSessionHeaders(request.headers);
    request.body = std::move(message);
    // The session's deadline bounds the exchange; a tool may think for long between events.
    request.idleTimeout = std::chrono::milliseconds(0);
    request.stopToken = exchange->token();
    QCoro::Task<HttpResponse> posting = HttpClient::forCurrentThread().send(std::move(request));
    HttpResponse response = co_await posting;
    // Read before the status is judged, so an error reply can also set the id; a reply without the
    // header leaves the known one in place.
    if (const auto session = response.head.headers.value("mcp-session-id"); session && !session->isEmpty())
        m_sessionId = *session;
    const int status = response.head.status;
    if (status == 202 || status == 204) {
        discardRest(std::move(response), exchange);
        co_return;
    }
    if (status < 200 || status >= 300)
        throw MCPError::httpError(status);
    const QByteArray type = response.head.headers.value("content-type").value_or(QByteArray()).toLower();
    // Compared by prefix and in lower case, so "Text/Event-Stream; charset=utf-8" counts as a
    // stream too.
    if (!type.startsWith("text/event-stream")) {
        QCoro::Task<QByteArray> reading = response.readAll(maxJsonBody);
        const QByteArray body = co_await reading;
        if (!body.trimmed().isEmpty())
            deliver(body);
        // If delivering the body did not lead the sender to stop done, the answer was not in it,
        // and waiting longer would bring nothing more.
        if (expectsAnswer && !done.stop_requested() && !m_closed)
            throw MCPError::malformedMessage(QStringLiteral("a reply without the answer"));
        co_return;
    }

    // Each round reads one stream to its end, decides whether to go on, pauses and asks for the
    // next. The last event id, the retry time and the fruitless count carry over between rounds;
    // stream is empty in a round whose resumption failed to connect.
    std::optional<HttpResponse> stream = std::move(response);
    std::optional<QByteArray> lastEventId;
    std::chrono::milliseconds retry = defaultRetry;
    int fruitless = 0;
    while (true) {
        bool delivered = false;
        std::exception_ptr broken;
        if (stream) {
            SSEEventReader reader;
            try {
                QCoro::Task<> reading = readEvents(*stream, reader, exchange->token(), delivered);
                co_await reading;
            } catch (...) {
                broken = std::current_exception(); // the connection broke: resumable like an end
            }
            stream.reset();
            // The reader is new for each stream, so an id from an earlier round is kept when this
            // one named none.
            if (reader.lastEventId())
                lastEventId = reader.lastEventId();
            if (const auto asked = reader.retry())
                retry = std::chrono::milliseconds(*asked);
        }
        // Comes before any look at broken: stopping the exchange can itself make the read throw,
        // and that is a normal end, not an error for the sender.
        if (m_closed || done.stop_requested() || exchange->token().stop_requested() || !expectsAnswer)
            co_return;
        if (!lastEventId || lastEventId->isEmpty()) { // nothing to resume from
            if (broken)
                std::rethrow_exception(broken);
            throw MCPError::connectionClosed(QStringLiteral("the server ended the answer's event stream before the answer"));
        }
        fruitless = delivered ? 0 : fruitless + 1;
        // With a limit of 5, a first stream without messages makes the count 1 and allows five
        // resumptions; if those bring nothing either, the count reaches 6 and the request fails.
        // One delivered message sets it back to 0.
        if (fruitless > maxFruitlessResumes) {
            if (broken)
                std::rethrow_exception(broken);
            throw MCPError::connectionClosed(QStringLiteral("the server's event stream kept ending before the answer"));
        }
        try {
            QCoro::Task<> pausing = pauseFor(retry, exchange->token());
            co_await pausing;
        } catch (const Cancelled &) {
            // The pause was cut short because the sender is done or the transport closed, so there
            // is nothing to report.
            co_return;
        }
        HttpRequest resume;
        resume.url = m_endpoint;
        resume.headers.add("Accept", "text/event-stream");
        resume.headers.add("Last-Event-ID", *lastEventId);
        addSessionHeaders(resume.headers);
        resume.idleTimeout = std::chrono::milliseconds(0);
        resume.stopToken = exchange->token();
        std::optional<HttpResponse> resumed;
        try {
            QCoro::Task<HttpResponse> resuming = HttpClient::forCurrentThread().send(std::move(resume));
            resumed = co_await resuming;
        } catch (...) {
            // Not reached this time: tried again after the wait, as a stream that ended at once.
        }
        // A server that answers with another status has refused the resumption, so this fails at
        // once, unlike a failed connection, which is tried again.
        if (resumed && resumed->head.status != 200)
            throw MCPError::httpError(resumed->head.status);
        stream = std::move(resumed);
    }
}

void StreamableHttpTransport::close()
{
    if (m_closed)
        return;
    // Set before the stop is requested, so that an exchange woken by it already sees the transport
    // as closed and ends quietly.
    m_closed = true;
    onMessage = nullptr;
    onClosed = nullptr;
    m_closing.request_stop();
    // Without an id the server never named a session, so there is none to end.
    if (!m_sessionId.isEmpty()) {
        HttpHeaders headers;
        addSessionHeaders(headers);
        endSession(m_endpoint, std::move(headers));
    }
}

} // namespace velmora
