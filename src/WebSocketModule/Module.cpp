// QWebSocket behind the plain interface of AsyncWebSocket/WebSocketTransport.h.
#include "AsyncWebSocket/WebSocketTransport.h"

#include <QAbstractSocket>
#include <QTimer>
#include <QWebSocket>

#include <memory>
#include <utility>

namespace {

// Owns one socket and turns its signals into calls of the handlers. It must live on the heap,
// since closeAndDispose() ends in delete this.
class Transport : public velmora::WebSocketTransport {
public:
    Transport() : m_socket(new QWebSocket) {}
    ~Transport() override
    {
        // The connections go first, or abort() could signal disconnected into lambdas that use
        // this half-destroyed object. The socket is deleted later because this destructor may be
        // running inside one of its signals.
        m_socket->disconnect();
        m_socket->abort();
        m_socket->deleteLater();
    }

    // To be called once: each call connects anew, so a second would deliver every event twice.
    // Handlers left empty are skipped.
    void setHandlers(Handlers handlers) override
    {
        m_handlers = std::move(handlers);
        QWebSocket *socket = m_socket;
        QObject::connect(socket, &QWebSocket::connected, socket, [this] {
            if (m_handlers.connected)
                m_handlers.connected();
        });
        QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [this](const QString &text) {
            if (m_handlers.text)
                m_handlers.text(text);
        });
        QObject::connect(socket, &QWebSocket::binaryMessageReceived, socket, [this](const QByteArray &data) {
            if (m_handlers.binary)
                m_handlers.binary(data);
        });
        // QWebSocket::error names both a signal and a getter; qOverload picks the signal.
        QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), socket,
                         [this, socket](QAbstractSocket::SocketError) {
                             if (m_handlers.failed)
                                 m_handlers.failed(socket->errorString());
                         });
        QObject::connect(socket, &QWebSocket::disconnected, socket, [this, socket] {
            if (m_handlers.disconnected)
                m_handlers.disconnected(int(socket->closeCode()), socket->closeReason(),
                                        socket->error() != QAbstractSocket::UnknownSocketError);
        });
    }

    void open(const QNetworkRequest &request) override { m_socket->open(request); }
    // Without a connection nothing is sent, and -1 takes the place of the byte count.
    qint64 sendText(const QString &text) override { return isConnected() ? m_socket->sendTextMessage(text) : -1; }
    qint64 sendBinary(const QByteArray &data) override { return isConnected() ? m_socket->sendBinaryMessage(data) : -1; }
    bool isConnected() const override { return m_socket->state() == QAbstractSocket::ConnectedState; }
    QString errorString() const override { return m_socket->errorString(); }

    void closeAndDispose(int closeCode) override
    {
        QWebSocket *socket = m_socket;
        // Once, whichever comes first: the end of the closing handshake (after
        // the handlers have ended the message stream) or 5 s.
        auto done = std::make_shared<bool>(false);
        // The connection and the timer each hold a copy of this lambda. The flag is shared between
        // them and outlives the object, so only the first call deletes it.
        auto dispose = [this, done] {
            if (std::exchange(*done, true))
                return;
            delete this;
        };
        // An unconnected socket has no disconnected signal to wait for, so the object is already
        // gone when this returns.
        if (socket->state() == QAbstractSocket::UnconnectedState) {
            dispose();
            return;
        }
        QObject::connect(socket, &QWebSocket::disconnected, socket, dispose);
        socket->close(QWebSocketProtocol::CloseCode(closeCode));
        QTimer::singleShot(5000, socket, dispose);
    }

    void abort() override
    {
        // Unlike closeAndDispose(), this ends the connection without a closing handshake and keeps
        // the object, which still has to be disposed of.
        m_handlers = {};
        m_socket->disconnect();
        m_socket->abort();
    }

private:
    QWebSocket *m_socket;
    Handlers m_handlers;
};

} // namespace

// The caller owns the result and gives it up through closeAndDispose() or delete.
extern "C" __attribute__((visibility("default"))) velmora::WebSocketTransport *velmora_websocket_transport()
{
    return new Transport;
}
