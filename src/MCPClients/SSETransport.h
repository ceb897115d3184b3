#pragma once

// MCP over HTTP with server-sent events: a long-lived GET whose first
// "endpoint" event names where each message is POSTed; the server's messages
// come back as "message" events on the stream. The endpoint must be on the
// stream's own origin (the configured headers, credentials among them, go
// with every POST). close() ends the stream at once.

#include "MCPClients/MCPTransport.h"

#include <QMap>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

namespace velmora {

class SSETransport : public MCPTransport, public std::enable_shared_from_this<SSETransport> {
public:
    SSETransport(QUrl sseURL, std::optional<QMap<QString, QString>> headers);
    ~SSETransport() override;

    // Opens the stream and waits for the endpoint. Throws SSEClientError
    // (connectionError for a refused stream, endpointNotReceived when it ended
    // first, invalidEndpoint for an endpoint on another origin) or the HTTP
    // client's error.
    QCoro::Task<> open(std::stop_token stop) override;
    // Throws SSEClientError(endpointNotReceived) before the endpoint is known,
    // writeError when the POST is refused. Returns once the POST is accepted
    // (the answer comes on the stream); the rest of its reply is not waited for.
    QCoro::Task<> send(QByteArray message, bool expectsAnswer, std::stop_token done) override;
    void close() override;

    std::optional<QUrl> postEndpoint() const { return m_postEndpoint; }

    // The URL an endpoint event's text names, relative to the stream's URL;
    // nothing for empty text or text that is no URL.
    static std::optional<QUrl> resolveEndpointURL(const QUrl &sseURL, const QString &text);
    static bool isSameOrigin(const QUrl &a, const QUrl &b);

    // How long a POST's reply may go on after its answer came before it is ended.
    static constexpr std::chrono::milliseconds exchangeGrace{250};

private:
    struct Stream;
    static QCoro::Task<> readEvents(std::shared_ptr<SSETransport> self, std::shared_ptr<Stream> stream);

    QUrl m_sseURL;
    std::optional<QMap<QString, QString>> m_headers;
    std::optional<QUrl> m_postEndpoint;
    std::stop_source m_closing;
    bool m_closed = false;
};

} // namespace velmora
