#pragma once

// The boundary between AsyncWebSocket and the module that holds Qt
// WebSockets (src/WebSocketModule), loaded the first time a WebSocket opens:
// the library stays out of every start. A plain interface, so the module and
// the application share no metaobject. One thread (the one it was made on).

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>

#include <functional>
#include <memory>

namespace velmora {

class WebSocketTransport {
public:
    struct Handlers {
        std::function<void()> connected;
        std::function<void(const QString &)> text;
        std::function<void(const QByteArray &)> binary;
        // The socket's failure, with its own description (a refused upgrade
        // names the HTTP status in it).
        std::function<void(const QString &errorText)> failed;
        // The connection ended: the close code and reason the peer gave (or 1006).
        std::function<void(int closeCode, const QString &reason, bool hadError)> disconnected;
    };

    virtual ~WebSocketTransport() = default;
    virtual void setHandlers(Handlers handlers) = 0;
    virtual void open(const QNetworkRequest &request) = 0;
    // Bytes handed to the socket; -1 when it is not connected.
    virtual qint64 sendText(const QString &text) = 0;
    virtual qint64 sendBinary(const QByteArray &data) = 0;
    virtual bool isConnected() const = 0;
    virtual QString errorString() const = 0;
    // Closes with the code; the transport stays alive until the closing
    // handshake ended (or 5 s passed) and then deletes itself: the caller
    // gives up its ownership (release()) when it calls this.
    virtual void closeAndDispose(int closeCode) = 0;
    // Drops the connection at once (no handlers run afterwards).
    virtual void abort() = 0;
};

namespace websocket {

// velmora_websocket_transport: a new transport, owned by the caller.
using TransportFunction = WebSocketTransport *(*)();

// Through the module; null with failure set when it cannot be loaded.
std::unique_ptr<WebSocketTransport> makeTransport(QString *failure);

} // namespace websocket
} // namespace velmora
