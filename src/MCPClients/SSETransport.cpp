/*
 * Carries messages out as one POST each and takes the server's messages in from one long GET.
 * open() has to succeed first: it reads the stream until an endpoint is named, stores it in
 * m_postEndpoint for send(), and passes the same stream to readEvents(), which runs on by itself
 * and feeds onMessage. close() stops the stream and the POSTs through m_closing, while m_closed
 * keeps a resumed reader from calling back.
 */
#include "MCPClients/SSETransport.h"

#include "MCPClients/HttpExchange.h"
#include "MCPClients/SSEClientError.h"
#include "MCPClients/SSEEventReader.h"

#include <deque>

namespace velmora {

// Response, parser and queue stay together because open() begins reading and readEvents() carries
// on: events that came in the same chunk as the endpoint wait in the queue and are not lost.
struct SSETransport::Stream {
    HttpResponse response;
    SSEEventReader reader;
    std::deque<SSEEvent> events;

    // The next whole event; nothing once the stream has ended.
    QCoro::Task<std::optional<SSEEvent>> next(std::stop_token stop)
    {
        const auto push = [this](SSEEvent &&event) { events.push_back(std::move(event)); };
        // A chunk may hold part of an event, or several, so reading goes on until at least one is
        // whole.
        while (events.empty()) {
            std::optional<QByteArray> chunk = co_await response.body.next(stop);
            if (!chunk) {
                reader.finish(push);
                break;
            }
            reader.feed(*chunk, push);
        }
        if (events.empty())
            co_return std::nullopt;
        SSEEvent event = std::move(events.front());
        events.pop_front();
        co_return event;
    }
};

SSETransport::SSETransport(QUrl sseURL, std::optional<QMap<QString, QString>> headers)
    : m_sseURL(std::move(sseURL)), m_headers(std::move(headers))
{
}

SSETransport::~SSETransport()
{
    // readEvents() holds a shared pointer to the transport, so dropping the owner's pointer does
    // not end an open stream; close() has to be called for that.
    close();
}

std::optional<QUrl> SSETransport::resolveEndpointURL(const QUrl &sseURL, const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    QString full;
    if (text.startsWith(QLatin1String("https://")) || text.startsWith(QLatin1String("http://"))) {
        full = text;
    } else {
        QString origin = (sseURL.scheme().isEmpty() ? QStringLiteral("https") : sseURL.scheme())
                       + QStringLiteral("://") + sseURL.host();
        if (sseURL.port() != -1)
            origin += QLatin1Char(':') + QString::number(sseURL.port());
        if (text.startsWith(QLatin1Char('/'))) {
            full = origin + text;
        } else {
            // Text without a leading slash is added below the stream's whole path: for a stream at
            // /sse, "messages" gives /sse/messages, while "/messages" gives /messages.
            QString path = sseURL.path();
            if (!path.endsWith(QLatin1Char('/')))
                path += QLatin1Char('/');
            full = origin + path + text;
        }
    }
    const QUrl url(full, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

bool SSETransport::isSameOrigin(const QUrl &a, const QUrl &b)
{
    // Filling in the default port makes an https URL without a port equal to one that names 443.
    const auto defaultPort = [](const QUrl &url) { return url.scheme() == QLatin1String("https") ? 443 : 80; };
    const QString schemeA = a.scheme().isEmpty() ? QStringLiteral("https") : a.scheme().toLower();
    const QString schemeB = b.scheme().isEmpty() ? QStringLiteral("https") : b.scheme().toLower();
    return schemeA == schemeB && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

QCoro::Task<> SSETransport::open(std::stop_token stop)
{
    LinkedStop linked(stop, m_closing.get_token());
    HttpRequest request;
    request.url = m_sseURL;
    request.headers.set("Content-Type", "application/json");
    request.headers.set("Accept", "text/event-stream");
    if (m_headers) {
        for (auto it = m_headers->begin(); it != m_headers->end(); ++it)
            request.headers.set(it.key().toUtf8(), it.value().toUtf8());
    }
    // The stream stays open as long as the connection; only the wait for the
    // endpoint is bounded (by the caller's stop). Afterwards the stream ends
    // when the event reader drops it (on close).
    request.idleTimeout = std::chrono::milliseconds(0);
    request.stopToken = linked.token();
    auto stream = std::make_shared<Stream>();
    QCoro::Task<HttpResponse> sending = HttpClient::forCurrentThread().send(std::move(request));
    stream->response = co_await sending;
    if (stream->response.head.status != 200)
        throw SSEClientError::connectionError(QStringLiteral("HTTP error: %1").arg(stream->response.head.status));
    // Other events that arrive before the endpoint are dropped. Text that makes no URL is skipped
    // and the wait goes on, but an endpoint on another origin ends open() with an error.
    while (!m_postEndpoint) {
        std::optional<SSEEvent> event = co_await stream->next(linked.token());
        if (!event)
            throw SSEClientError::endpointNotReceived();
        if (event->type != "endpoint" || event->data.isEmpty())
            continue;
        const auto endpoint = resolveEndpointURL(m_sseURL, QString::fromUtf8(event->data).trimmed());
        if (!endpoint)
            continue;
        if (!isSameOrigin(*endpoint, m_sseURL))
            throw SSEClientError::invalidEndpoint();
        m_postEndpoint = endpoint;
    }
    // Not awaited, so open() returns while the reader goes on. shared_from_this() requires the
    // transport to be owned by a shared_ptr.
    readEvents(shared_from_this(), std::move(stream));
}

QCoro::Task<> SSETransport::readEvents(std::shared_ptr<SSETransport> self, std::shared_ptr<Stream> stream)
{
    std::exception_ptr reason;
    try {
        while (true) {
            std::optional<SSEEvent> event = co_await stream->next(self->m_closing.get_token());
            if (!event)
                break;
            // Closing may have happened during the wait, so both the flag and the callback are
            // checked for each event.
            if (event->type == "message" && !self->m_closed && self->onMessage)
                self->onMessage(event->data);
        }
        // A stream that ends normally is reported as an error too, so onClosed has a reason in
        // either case.
        reason = std::make_exception_ptr(SSEClientError::readError(QStringLiteral("the event stream ended")));
    } catch (const std::exception &e) {
        reason = std::make_exception_ptr(SSEClientError::readError(errorMessage(e)));
    }
    if (self->m_closed)
        co_return;
    // Emptying onClosed before the call makes it run at most once, and the local copy stays alive
    // even if the callback calls close().
    if (auto closed = std::exchange(self->onClosed, nullptr))
        closed(reason);
}

QCoro::Task<> SSETransport::send(QByteArray message, bool, std::stop_token done)
{
    if (!m_postEndpoint)
        throw SSEClientError::endpointNotReceived();
    // Shared because discardRest() receives it as well, and the rest of the reply may go on after
    // this coroutine has returned.
    const auto exchange = std::make_shared<GracefulStop>(done, m_closing.get_token(), exchangeGrace);
    HttpRequest request;
    request.method = "POST";
    request.url = *m_postEndpoint;
    request.headers.set("Content-Type", "application/json");
    if (m_headers) {
        for (auto it = m_headers->begin(); it != m_headers->end(); ++it)
            request.headers.set(it.key().toUtf8(), it.value().toUtf8());
    }
    request.body = std::move(message);
    request.idleTimeout = std::chrono::milliseconds(0); // bounded by the session's deadline
    request.stopToken = exchange->token();
    QCoro::Task<HttpResponse> posting = HttpClient::forCurrentThread().send(std::move(request));
    HttpResponse answer = co_await posting;
    // Read before answer is moved away in the next step.
    const int status = answer.head.status;
    discardRest(std::move(answer), exchange);
    // Any 2xx status counts as accepted, such as 202; the server's answer itself comes over the
    // stream.
    if (status < 200 || status > 299)
        throw SSEClientError::writeError(QStringLiteral("HTTP error: %1").arg(status));
}

void SSETransport::close()
{
    if (m_closed)
        return;
    // Set before request_stop(), which runs stop callbacks on the spot: a reader resumed from
    // there must already see the transport as closed.
    m_closed = true;
    onMessage = nullptr;
    onClosed = nullptr;
    m_closing.request_stop();
}

} // namespace velmora
