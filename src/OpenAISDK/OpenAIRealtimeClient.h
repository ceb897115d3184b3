#pragma once

// The client of one realtime session over a WebSocket: it opens the socket
// with the API key, sends the session configuration and input audio, and
// hands out the server's events in order. The socket is closed when the
// client goes away.

#include "OpenAISDK/RealtimeServerEvent.h"
#include "Threading/EventChannel.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>

class QWebSocket;

namespace velmora {

class OpenAIRealtimeClient {
public:
    explicit OpenAIRealtimeClient(QString apiKey);
    // Closes the socket, if any.
    ~OpenAIRealtimeClient();
    OpenAIRealtimeClient(const OpenAIRealtimeClient &) = delete;
    OpenAIRealtimeClient &operator=(const OpenAIRealtimeClient &) = delete;

    const QString &apiKey() const { return m_apiKey; }
    // The session's socket; callers may read and replace it.
    QWebSocket *webSocketTask() const { return m_socket.get(); }
    void setWebSocketTask(std::unique_ptr<QWebSocket> socket);

    bool isConnected() const;

    // Opens url (for example wss://host/v1/realtime?model=…) with "Authorization:
    // Bearer <key>" and "OpenAI-Beta: realtime=v1", and once it is open
    // returns the server's events in order. An event that does not read ends
    // the stream with its DecodingError; the socket closing ends it.
    QCoro::Task<EventChannel<ServerEvent>> connect(QUrl url);
    // {"type": "session.update", "session": …}
    QCoro::Task<> updateSession(RealtimeSession session);
    // {"type": "input_audio_buffer.append", "audio": base64 of the PCM bytes}
    QCoro::Task<> appendAudio(QByteArray pcm);
    // {"type": "input_audio_buffer.commit"}
    QCoro::Task<> commitAudio();

private:
    void send(const QByteArray &text);

    QString m_apiKey;
    std::unique_ptr<QWebSocket> m_socket;
};

} // namespace velmora
