#include "MCPClients/StreamableHttpTransport.h"

#include "Foundation/HttpClient.h"
#include "MCPClients/Deadline.h"
#include "MCPClients/MCPError.h"
#include "MCPClients/SSEEventReader.h"

namespace velmora {

namespace {

constexpr qsizetype maxJsonBody = 64 * 1024 * 1024;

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
    if (!m_closed && onMessage)
        onMessage(message);
}

QCoro::Task<> StreamableHttpTransport::send(QByteArray message, std::stop_token stop)
{
    if (m_closed)
        throw MCPError::connectionClosed(QStringLiteral("the transport is closed"));
    LinkedStop linked(stop, m_closing.get_token());
    HttpRequest request;
    request.method = "POST";
    request.url = m_endpoint;
    request.headers.add("Content-Type", "application/json");
    request.headers.add("Accept", "application/json, text/event-stream");
    if (!m_sessionId.isEmpty())
        request.headers.add("Mcp-Session-Id", m_sessionId);
    if (!m_protocolVersion.isEmpty())
        request.headers.add("MCP-Protocol-Version", m_protocolVersion);
    if (m_headers) {
        for (auto it = m_headers->begin(); it != m_headers->end(); ++it)
            request.headers.add(it.key().toUtf8(), it.value().toUtf8());
    }
    request.body = std::move(message);
    // The session's deadline bounds the exchange; a tool may think for long between events.
    request.idleTimeout = std::chrono::milliseconds(0);
    request.stopToken = linked.token();
    QCoro::Task<HttpResponse> sending = HttpClient::forCurrentThread().send(std::move(request));
    HttpResponse response = co_await sending;
    if (const auto session = response.head.headers.value("mcp-session-id"); session && !session->isEmpty())
        m_sessionId = *session;
    const int status = response.head.status;
    if (status == 202 || status == 204) {
        QCoro::Task<QByteArray> draining = response.readAll(64 * 1024);
        co_await draining;
        co_return;
    }
    if (status < 200 || status >= 300)
        throw MCPError::httpError(status);
    const QByteArray type = response.head.headers.value("content-type").value_or(QByteArray()).toLower();
    if (type.startsWith("text/event-stream")) {
        SSEEventReader reader;
        const auto onEvent = [this](SSEEvent &&event) {
            if (event.type.isEmpty() || event.type == "message")
                deliver(event.data);
        };
        while (true) {
            std::optional<QByteArray> chunk = co_await response.body.next(linked.token());
            if (!chunk)
                break;
            reader.feed(*chunk, onEvent);
        }
        reader.finish(onEvent);
        co_return;
    }
    QCoro::Task<QByteArray> reading = response.readAll(maxJsonBody);
    const QByteArray body = co_await reading;
    if (!body.trimmed().isEmpty())
        deliver(body);
}

void StreamableHttpTransport::close()
{
    if (m_closed)
        return;
    m_closed = true;
    onMessage = nullptr;
    onClosed = nullptr;
    m_closing.request_stop();
    if (!m_sessionId.isEmpty()) {
        HttpHeaders headers;
        headers.add("Mcp-Session-Id", m_sessionId);
        if (!m_protocolVersion.isEmpty())
            headers.add("MCP-Protocol-Version", m_protocolVersion);
        if (m_headers) {
            for (auto it = m_headers->begin(); it != m_headers->end(); ++it)
                headers.add(it.key().toUtf8(), it.value().toUtf8());
        }
        endSession(m_endpoint, std::move(headers));
    }
}

} // namespace velmora
