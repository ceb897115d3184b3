#include "AsyncWebSocket/AsyncWebSocket.h"

#include "AsyncWebSocket/WebSocketTransport.h"

#include <QRegularExpression>

namespace velmora {

AsyncWebSocket::AsyncWebSocket() = default;

AsyncWebSocket::~AsyncWebSocket()
{
    if (m_task)
        m_task->abort();
}

int AsyncWebSocket::upgradeStatus(const QString &errorText, QString *reason)
{
    // "…: Unhandled http status code: 401 (Unauthorized)."
    static const QRegularExpression status(QStringLiteral("http status code: (\\d{3})(?: \\((.*)\\))?"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = status.match(errorText);
    if (reason)
        *reason = match.captured(2).trimmed();
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

QCoro::Task<AsyncWebSocket::MessageStream> AsyncWebSocket::connect(QNetworkRequest request)
{
    QString failure;
    std::unique_ptr<WebSocketTransport> socket = websocket::makeTransport(&failure);
    if (!socket)
        throw WebSocketTransportError(failure);
    WebSocketTransport *raw = socket.get();
    auto [messages, producer] = MessageStream::create();
    // The outcome of the open: one value, success or why not.
    auto [opened, openProducer] = EventChannel<bool>::create();

    // The socket's own failure; a refused upgrade names its HTTP status.
    auto failed = [producer, openProducer](const QString &text) {
        QString reason;
        if (const int status = upgradeStatus(text, &reason))
            openProducer.fail(WebSocketError(status, reason));
        else
            openProducer.fail(WebSocketTransportError(text));
        producer.fail(WebSocketTransportError(text));
    };
    WebSocketTransport::Handlers handlers;
    handlers.connected = [openProducer] {
        openProducer.yield(true);
        openProducer.finish();
    };
    handlers.text = [producer](const QString &text) { producer.yield(Message(text)); };
    handlers.binary = [producer](const QByteArray &data) { producer.yield(Message(data)); };
    handlers.failed = failed;
    auto closedHere = std::make_shared<bool>(false);
    handlers.disconnected = [raw, producer, openProducer, failed, closedHere](int code, const QString &reason,
                                                                              bool hadError) {
        // The socket may report its end before its error.
        if (hadError && !openProducer.isCancelled()) {
            failed(raw->errorString());
            return;
        }
        // Who ended it, with the code and the peer's own reason where it gave one.
        const QString ended = *closedHere ? QStringLiteral("The connection was closed")
                                          : QStringLiteral("The server closed the connection");
        const AsyncWebSocketError error(code, reason.isEmpty() ? QStringLiteral("%1 (%2)").arg(ended).arg(code)
                                                               : QStringLiteral("%1: %2 (%3)").arg(ended, reason).arg(code));
        openProducer.fail(error);
        producer.fail(error);
    };
    raw->setHandlers(std::move(handlers));

    m_state = State::connecting;
    raw->open(request);
    try {
        co_await opened.next();
    } catch (...) {
        m_state = State::idle;
        raw->abort();
        throw;
    }
    m_state = State::connected;
    m_task = std::move(socket);
    m_closedHere = std::move(closedHere);
    co_return std::move(messages);
}

namespace {

// Why a write failed: a socket that the peer closed has no error of its own
// (its description is "Unknown error").
WebSocketTransportError writeFailure(const WebSocketTransport &transport)
{
    if (!transport.isConnected())
        return WebSocketTransportError(QStringLiteral("The connection is no longer open."));
    return WebSocketTransportError(transport.errorString());
}

} // namespace

QCoro::Task<> AsyncWebSocket::send(QString text)
{
    if (!m_task)
        co_return;
    if (m_task->sendText(text) < 0)
        throw writeFailure(*m_task);
}

QCoro::Task<> AsyncWebSocket::send(QByteArray data)
{
    if (!m_task)
        co_return;
    if (m_task->sendBinary(data) < 0)
        throw writeFailure(*m_task);
}

void AsyncWebSocket::closeWith(int code)
{
    // The message stream ends when the close completes.
    if (m_task) {
        *m_closedHere = true;
        m_task.release()->closeAndDispose(code);
    }
    m_state = State::idle;
}

void AsyncWebSocket::close()
{
    closeWith(1000);
}

void AsyncWebSocket::disconnect()
{
    closeWith(1001);
}

} // namespace velmora
