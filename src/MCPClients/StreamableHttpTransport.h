#pragma once

// MCP's streamable HTTP transport: every message is one POST to the endpoint,
// answered by 202 (nothing to say), a JSON body or an event stream of
// messages. The session id the server hands out with the initialize answer,
// and the agreed protocol version, go with every later request; closing ends
// the server's session (DELETE) without waiting for it. The configured
// headers are added to every request.

#include "MCPClients/MCPTransport.h"

#include <QMap>
#include <QUrl>

#include <optional>

namespace velmora {

class StreamableHttpTransport : public MCPTransport {
public:
    StreamableHttpTransport(QUrl endpoint, std::optional<QMap<QString, QString>> headers);
    ~StreamableHttpTransport() override;

    QCoro::Task<> open(std::stop_token stop) override;
    // Throws MCPError(httpError) for a status the transport cannot use, the
    // HTTP client's error when the server cannot be reached.
    QCoro::Task<> send(QByteArray message, std::stop_token stop) override;
    void close() override;
    void setProtocolVersion(const QString &version) override { m_protocolVersion = version.toUtf8(); }

private:
    void deliver(const QByteArray &message);

    QUrl m_endpoint;
    std::optional<QMap<QString, QString>> m_headers;
    QByteArray m_sessionId;
    QByteArray m_protocolVersion;
    std::stop_source m_closing;
    bool m_closed = false;
};

} // namespace velmora
