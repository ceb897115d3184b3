/*
 * Runs one realtime session over a WebSocket, turning socket signals into a channel of server
 * events. connect() makes a fresh socket, attaches the handlers, opens it and waits on a second,
 * one-shot channel until the socket is open or has failed. The other calls build a JSON message
 * and pass it to send(), which requires an open connection, so connect() has to complete first.
 */
#include "OpenAISDK/OpenAIRealtimeClient.h"

#include "Foundation/Error.h"
#include "Foundation/Json.h"
#include "Foundation/Logger.h"

#include <QNetworkRequest>
#include <QWebSocket>

namespace velmora {

namespace {

Logger &realtimeLogger()
{
    static Logger logger(QStringLiteral("OpenAIRealtimeClient"));
    return logger;
}

// Local to this source, so callers can catch it by its base Error but not by its own type.
class RealtimeError : public Error {
public:
    using Error::Error;
};

} // namespace

OpenAIRealtimeClient::OpenAIRealtimeClient(QString apiKey) : m_apiKey(std::move(apiKey)) {}

OpenAIRealtimeClient::~OpenAIRealtimeClient()
{
    VLOG(realtimeLogger(), LogLevel::Debug, QStringLiteral("cancel"));
    if (m_socket) {
        // Detaches the handlers before closing, so that the close does not call back into them
        // while the client is being destroyed.
        m_socket->disconnect();
        m_socket->close(QWebSocketProtocol::CloseCodeGoingAway);
    }
}

// The previous socket is destroyed. The new one gets no handlers here; connect() attaches those to
// the socket it makes itself.
void OpenAIRealtimeClient::setWebSocketTask(std::unique_ptr<QWebSocket> socket)
{
    m_socket = std::move(socket);
}

bool OpenAIRealtimeClient::isConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

QCoro::Task<EventChannel<ServerEvent>> OpenAIRealtimeClient::connect(QUrl url)
{
    m_socket = std::make_unique<QWebSocket>();
    QWebSocket *socket = m_socket.get();
    auto [events, producer] = EventChannel<ServerEvent>::create();
    // Carries the outcome of opening and nothing else, which lets the coroutine wait for a signal.
    auto [opened, openProducer] = EventChannel<bool>::create();

    QObject::connect(socket, &QWebSocket::connected, socket, [openProducer] {
        openProducer.yield(true);
        openProducer.finish();
    });
    QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [producer](const QString &text) {
        try {
            producer.yield(ServerEvent::fromJson(json::parseOrdered(text.toUtf8())));
        } catch (...) {
            // Ends the event stream with the parse error; an exception must not escape into Qt's
            // signal delivery.
            producer.fail(std::current_exception());
        }
    });
    // Both channels are failed because an error may come before or after opening. Before,
    // connect() is waiting on the first; afterwards the caller is reading the second.
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), socket, [socket, producer, openProducer] {
        const RealtimeError error(QStringLiteral("The realtime connection failed: %1").arg(socket->errorString()));
        openProducer.fail(error);
        producer.fail(error);
    });
    QObject::connect(socket, &QWebSocket::disconnected, socket, [producer, openProducer] {
        openProducer.fail(RealtimeError(QStringLiteral("The realtime server closed the connection.")));
        producer.finish();
    });

    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + m_apiKey.toUtf8());
    request.setRawHeader("OpenAI-Beta", "realtime=v1");
    // Opened after all handlers are attached, so no signal can be missed.
    socket->open(request);
    co_await opened.next();
    // A structured binding is not moved implicitly on return, hence the explicit move.
    co_return std::move(events);
}

void OpenAIRealtimeClient::send(const QByteArray &text)
{
    if (!isConnected())
        throw RealtimeError(QStringLiteral("The realtime session is not connected."));
    m_socket->sendTextMessage(QString::fromUtf8(text));
}

QCoro::Task<> OpenAIRealtimeClient::updateSession(RealtimeSession session)
{
    OrderedJson message = OrderedJson::object();
    message["type"] = "session.update";
    message["session"] = session.toJson();
    send(json::dump(message));
    co_return;
}

QCoro::Task<> OpenAIRealtimeClient::appendAudio(QByteArray pcm)
{
    OrderedJson message = OrderedJson::object();
    message["type"] = "input_audio_buffer.append";
    // JSON has no byte type, so the samples travel as base64 text.
    message["audio"] = pcm.toBase64().toStdString();
    send(json::dump(message));
    co_return;
}

QCoro::Task<> OpenAIRealtimeClient::commitAudio()
{
    send(R"({"type":"input_audio_buffer.commit"})");
    co_return;
}

} // namespace velmora
