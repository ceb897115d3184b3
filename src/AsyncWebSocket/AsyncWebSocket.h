#pragma once

// A WebSocket with awaitable operations over QWebSocket (in a module of its
// own, loaded on first use: see WebSocketTransport.h): connect completes
// when the server has accepted the upgrade, or fails with why (the HTTP
// status of a refused upgrade, the close code of a close before the open, or
// the socket's error); sends complete when the frame is written; received
// messages arrive on one unbounded stream, which ends with an error when the
// connection ends. Knows nothing of what is spoken over it. One owner, one
// thread (the one it was made on).

#include "Foundation/Error.h"
#include "Threading/EventChannel.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <variant>

namespace velmora {

class WebSocketTransport;

// The server refused the upgrade with an HTTP status: "HTTP error N". The
// reason is the status line's own phrase, empty when the server sent none.
class WebSocketError : public Error {
public:
    explicit WebSocketError(qint64 statusCode, QString reason = {})
        : Error(QStringLiteral("HTTP error %1").arg(statusCode)), m_statusCode(statusCode), m_reason(std::move(reason))
    {
    }
    qint64 statusCode() const { return m_statusCode; }
    const QString &reason() const { return m_reason; }

private:
    qint64 m_statusCode;
    QString m_reason;
};

// A failure with a domain and code: "AsyncWebSocket" and the close code of a
// connection closed before it opened, or the end of an open connection. It
// reads "The server closed the connection: <its reason> (<code>)", or "The
// connection was closed (<code>)" when this side closed it.
class AsyncWebSocketError : public Error {
public:
    AsyncWebSocketError(int code, QString description) : Error(std::move(description)), m_code(code) {}
    static QString domain() { return QStringLiteral("AsyncWebSocket"); }
    int code() const { return m_code; }

private:
    int m_code;
};

// The socket layer's own failure (no connection, TLS, a reset).
class WebSocketTransportError : public Error {
public:
    using Error::Error;
};

class AsyncWebSocket {
public:
    enum class State : quint8 { idle, connecting, connected };
    // Text (a string) or binary (bytes), as the frame came.
    using Message = std::variant<QString, QByteArray>;
    using MessageStream = EventChannel<Message>;

    AsyncWebSocket();
    ~AsyncWebSocket();
    AsyncWebSocket(const AsyncWebSocket &) = delete;
    AsyncWebSocket &operator=(const AsyncWebSocket &) = delete;

    State state() const { return m_state; }

    // Opens the connection; the stream of received messages once open.
    QCoro::Task<MessageStream> connect(QNetworkRequest request);
    // One text or binary frame; nothing (and no error) without a connection.
    QCoro::Task<> send(QString text);
    QCoro::Task<> send(QByteArray data);
    // Closes with 1000 (normal closure) / 1001 (going away); state idle.
    void close();
    void disconnect();

    // The status of a refused upgrade in the socket's error text, or 0, and
    // the reason phrase that came with it.
    static int upgradeStatus(const QString &errorText, QString *reason = nullptr);

private:
    void closeWith(int code);

    State m_state = State::idle;
    std::unique_ptr<WebSocketTransport> m_task;
    // Set when this side closes the open connection, so that its end is not
    // reported as the server's.
    std::shared_ptr<bool> m_closedHere;
};

} // namespace velmora
