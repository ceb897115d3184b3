#include "AsyncWebSocket/AsyncWebSocket.h"

#include <QAbstractSocket>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QWebSocket>

namespace velmora {

AsyncWebSocket::AsyncWebSocket() = default;

AsyncWebSocket::~AsyncWebSocket()
{
    if (m_task) {
        m_task->disconnect();
        m_task->abort();
    }
}

int AsyncWebSocket::upgradeStatus(const QString &errorText)
{
    static const QRegularExpression status(QStringLiteral("http status code: (\\d{3})"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = status.match(errorText);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

QCoro::Task<AsyncWebSocket::MessageStream> AsyncWebSocket::connect(QNetworkRequest request)
{
    auto socket = std::make_unique<QWebSocket>();
    QWebSocket *raw = socket.get();
    auto [messages, producer] = MessageStream::create();
    // The outcome of the open: one value, success or why not.
    auto [opened, openProducer] = EventChannel<bool>::create();

    QObject::connect(raw, &QWebSocket::connected, raw, [openProducer] {
        openProducer.yield(true);
        openProducer.finish();
    });
    QObject::connect(raw, &QWebSocket::textMessageReceived, raw,
                     [producer](const QString &text) { producer.yield(Message(text)); });
    QObject::connect(raw, &QWebSocket::binaryMessageReceived, raw,
                     [producer](const QByteArray &data) { producer.yield(Message(data)); });
    // The socket's own failure; a refused upgrade names its HTTP status.
    auto failed = [raw, producer, openProducer] {
        const QString text = raw->errorString();
        if (const int status = upgradeStatus(text))
            openProducer.fail(WebSocketError(status));
        else
            openProducer.fail(WebSocketTransportError(text));
        producer.fail(WebSocketTransportError(text));
    };
    QObject::connect(raw, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), raw, failed);
    QObject::connect(raw, &QWebSocket::disconnected, raw, [raw, producer, openProducer, failed] {
        // The socket may report its end before its error.
        if (raw->error() != QAbstractSocket::UnknownSocketError && !openProducer.isCancelled()) {
            failed();
            return;
        }
        const int code = int(raw->closeCode());
        const QString reason = raw->closeReason();
        const AsyncWebSocketError error(code, reason.isEmpty() ? QStringLiteral("The connection was closed (%1).").arg(code)
                                                               : reason);
        openProducer.fail(error);
        producer.fail(error);
    });

    m_state = State::connecting;
    raw->open(request);
    try {
        co_await opened.next();
    } catch (...) {
        m_state = State::idle;
        raw->disconnect();
        raw->abort();
        throw;
    }
    m_state = State::connected;
    m_task = std::move(socket);
    co_return std::move(messages);
}

QCoro::Task<> AsyncWebSocket::send(QString text)
{
    if (!m_task)
        co_return;
    if (m_task->sendTextMessage(text) != text.toUtf8().size() && m_task->state() != QAbstractSocket::ConnectedState)
        throw WebSocketTransportError(m_task->errorString());
}

QCoro::Task<> AsyncWebSocket::send(QByteArray data)
{
    if (!m_task)
        co_return;
    if (m_task->sendBinaryMessage(data) != data.size() && m_task->state() != QAbstractSocket::ConnectedState)
        throw WebSocketTransportError(m_task->errorString());
}

void AsyncWebSocket::closeWith(int code)
{
    if (m_task) {
        // Ends the message stream (the disconnected handler fails it).
        m_task->close(QWebSocketProtocol::CloseCode(code));
        QWebSocket *raw = m_task.release();
        QObject::connect(raw, &QWebSocket::disconnected, raw, &QObject::deleteLater);
        if (raw->state() == QAbstractSocket::UnconnectedState)
            raw->deleteLater();
        else // a server that never answers the close does not keep it alive
            QTimer::singleShot(5000, raw, [raw] { raw->abort(); raw->deleteLater(); });
    }
    m_state = State::idle;
}

void AsyncWebSocket::close()
{
    closeWith(QWebSocketProtocol::CloseCodeNormal);
}

void AsyncWebSocket::disconnect()
{
    closeWith(QWebSocketProtocol::CloseCodeGoingAway);
}

} // namespace velmora
