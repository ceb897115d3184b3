#pragma once

// MCP's streamable HTTP transport: every message is one POST to the endpoint,
// answered by 202 (nothing to say), a JSON body or an event stream of
// messages. An event stream that ends before the answer it was opened for is
// resumed as the protocol says: after the reconnection time the stream asked
// for, a GET naming the last event seen (Last-Event-ID) picks it up where it
// ended. Once the answer is in, the stream is let go of: a server that holds
// it open loses it a moment later. The session id the server hands out with
// the initialize answer, and the agreed protocol version, go with every later
// request; closing ends the server's session (DELETE) without waiting for it.
// The configured headers are added to every request.

#include "MCPClients/MCPTransport.h"

#include <QMap>
#include <QUrl>

#include <chrono>
#include <optional>

namespace velmora {

class HttpHeaders;
struct HttpResponse;
class SSEEventReader;

class StreamableHttpTransport : public MCPTransport {
public:
    StreamableHttpTransport(QUrl endpoint, std::optional<QMap<QString, QString>> headers);
    ~StreamableHttpTransport() override;

    QCoro::Task<> open(std::stop_token stop) override;
    // Throws MCPError: httpError for a status the transport cannot use (also
    // when a resumption is refused), connectionClosed when an answer's stream
    // ended and cannot be resumed, malformedMessage for a JSON reply that does
    // not hold the answer; or the HTTP client's error when the server cannot
    // be reached.
    QCoro::Task<> send(QByteArray message, bool expectsAnswer, std::stop_token done) override;
    void close() override;
    void setProtocolVersion(const QString &version) override { m_protocolVersion = version.toUtf8(); }

    // How long an answer's stream may go on after the answer before it is ended.
    static constexpr std::chrono::milliseconds exchangeGrace{250};
    // The wait before resuming a stream that named no reconnection time.
    static constexpr std::chrono::milliseconds defaultRetry{1000};
    // Resumptions in a row that bring no message before the answer is given up.
    static constexpr int maxFruitlessResumes = 5;

private:
    void addSessionHeaders(HttpHeaders &headers) const;
    QCoro::Task<> readEvents(HttpResponse &response, SSEEventReader &reader, std::stop_token stop, bool &delivered);
    void deliver(const QByteArray &message);

    QUrl m_endpoint;
    std::optional<QMap<QString, QString>> m_headers;
    QByteArray m_sessionId;
    QByteArray m_protocolVersion;
    std::stop_source m_closing;
    bool m_closed = false;
};

} // namespace velmora
