#pragma once

// A WebSocket server on 127.0.0.1 for the realtime tests: records the
// handshake and every text frame it receives, and answers as the test says
// (frames at connection, frames in reply to the n-th frame received, a close).
// Runs on the test's thread.

#include <QList>
#include <QNetworkRequest>
#include <QWebSocket>
#include <QWebSocketServer>

#include <functional>

namespace velmora::test {

class ScriptedWebSocketServer {
public:
    // Called with each text frame received (and its index); may answer through socket.
    using OnMessage = std::function<void(QWebSocket &socket, const QString &text, int index)>;

    ScriptedWebSocketServer() : m_server(QStringLiteral("scripted"), QWebSocketServer::NonSecureMode)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QWebSocketServer::newConnection, &m_server, [this] {
            while (QWebSocket *socket = m_server.nextPendingConnection()) {
                m_sockets.append(socket);
                m_requests.append(socket->request());
                QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [this, socket](const QString &text) {
                    m_received.append(text);
                    if (m_onMessage)
                        m_onMessage(*socket, text, int(m_received.size()) - 1);
                });
                QObject::connect(socket, &QWebSocket::disconnected, socket, [this] { ++m_closed; });
                for (const QString &frame : std::as_const(m_greeting))
                    socket->sendTextMessage(frame);
            }
        });
    }
    ~ScriptedWebSocketServer() { qDeleteAll(m_sockets); }

    quint16 port() const { return m_server.serverPort(); }
    QString endpoint() const { return QStringLiteral("localhost:%1").arg(port()); }
    void greetWith(QStringList frames) { m_greeting = std::move(frames); }
    void onMessage(OnMessage handler) { m_onMessage = std::move(handler); }

    const QList<QNetworkRequest> &requests() const { return m_requests; }
    const QStringList &received() const { return m_received; }
    int closedCount() const { return m_closed; }
    QList<QWebSocket *> sockets() const { return m_sockets; }

private:
    QWebSocketServer m_server;
    QList<QWebSocket *> m_sockets;
    QList<QNetworkRequest> m_requests;
    QStringList m_greeting;
    QStringList m_received;
    OnMessage m_onMessage;
    int m_closed = 0;
};

} // namespace velmora::test
