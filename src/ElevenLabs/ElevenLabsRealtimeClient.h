#pragma once

// The one connection to ElevenLabs' realtime speech-to-text service: the
// configuration becomes a WebSocket request, audio goes out as
// InputAudioChunk text frames, and what the service sends comes back as a
// stream of ServerMessage values. The service's own errors ("error",
// "auth_error", "quota_exceeded") arrive as ordinary messages.
//
// Keys travel only over TLS, except to this machine: an endpoint that would
// carry a key or token over plain ws:// to another host is refused. A token
// goes in the query only where no header can carry it (the service's own
// token form); callers that can use a header pass it in extraHeaders.
// Secrets are never logged. One owner, one thread.

#include "AsyncWebSocket/AsyncWebSocket.h"
#include "ElevenLabs/ElevenLabsRealtimeConfiguration.h"
#include "Foundation/Error.h"

#include <QMap>
#include <QUrl>

#include <optional>

namespace velmora {

class ElevenLabsClientError : public Error {
public:
    enum class Kind { httpError, notConnected, invalidConfiguration, encodingError, decodingError };

    static ElevenLabsClientError httpError(qint64 statusCode, std::optional<QString> message);
    static ElevenLabsClientError notConnected();
    static ElevenLabsClientError invalidConfiguration();
    static ElevenLabsClientError encodingError();
    static ElevenLabsClientError decodingError();

    Kind kind() const { return m_kind; }
    qint64 statusCode() const { return m_statusCode; }

private:
    ElevenLabsClientError(Kind kind, QString text, qint64 status = 0) : Error(std::move(text)), m_kind(kind), m_statusCode(status) {}
    Kind m_kind;
    qint64 m_statusCode;
};

class ElevenLabsRealtimeClient {
public:
    struct AuthenticationMethod {
        enum class Kind { apiKey, token };
        Kind kind = Kind::apiKey;
        QString secret;
        static AuthenticationMethod apiKey(QString key) { return {Kind::apiKey, std::move(key)}; }
        static AuthenticationMethod token(QString token) { return {Kind::token, std::move(token)}; }
    };
    using Headers = QMap<QString, QString>;
    using MessageStream = EventChannel<ServerMessage>;

    ElevenLabsRealtimeClient(AuthenticationMethod authentication, ElevenLabsRealtimeConfiguration configuration,
                             std::optional<Headers> extraHeaders = std::nullopt);
    ~ElevenLabsRealtimeClient();

    // The request connect() opens. Throws invalidConfiguration.
    QNetworkRequest makeRequest() const;
    QCoro::Task<> connect();
    QCoro::Task<> sendAudio(QByteArray audio, bool commit);
    // The messages of the current connection; taken once per connection.
    MessageStream messages();
    void disconnect();
    bool isConnected() const { return m_webSocket.state() == AsyncWebSocket::State::connected; }

private:
    AuthenticationMethod m_authentication;
    ElevenLabsRealtimeConfiguration m_configuration;
    std::optional<Headers> m_extraHeaders;
    AsyncWebSocket m_webSocket;
    std::optional<AsyncWebSocket::MessageStream> m_messageStream;
};

} // namespace velmora
