#pragma once

// The application's side of the dictation bridge: a small HTTP/1.1 server on
// 127.0.0.1 (never another interface) through which a client starts, stops and
// cancels a dictation and follows it on two event streams. Every route,
// health and the streams included, needs the request id that the client
// stored in the shared settings suite ("X-Request-ID"); replies carry no CORS
// header, so a web page in a browser can neither read a reply nor a stream.
// Request lines and headers are capped, and a request that is not complete in
// a few seconds is dropped.
//
// The recording is not done here: the delegate starts, stops and cancels the
// task, and the host hands the task's events to send(), which writes them to
// the matching streams. Main thread.

#include "Velmora/VoiceInput/KeyboardVoiceInputTypes.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QSocketNotifier;
class QTcpServer;
class QTimer;
class QTcpSocket;

namespace velmora {

class KeyboardTranscriptionServerDelegate {
public:
    virtual ~KeyboardTranscriptionServerDelegate() = default;
    // Whether a dictation can be recorded for a client now (a microphone is there).
    virtual bool isMicrophoneActive() const = 0;
    // Whether a dictation is running already (a start is then refused as busy).
    virtual bool isBusy() const = 0;
    virtual QCoro::Task<void> startTranscription(QString taskId, std::optional<QString> model,
                                                 std::optional<QString> providerId) = 0;
    // Both fail when no dictation is running.
    virtual QCoro::Task<void> stopTranscription() = 0;
    virtual QCoro::Task<void> cancelTranscription() = 0;
};

class KeyboardTranscriptionServer : public QObject {
    Q_OBJECT
public:
    enum class ServerError { noAvailablePort, alreadyRunning };

    struct Limits {
        qsizetype requestLine = 4096;
        qsizetype headers = 16 * 1024; // all header lines together
        int headerCount = 64;
        qsizetype body = 4096;         // routes take no body; a small one is read and ignored
        int requestTimeoutMs = 5000;   // to receive the whole request
        int connections = 32;          // open at once, streams included
    };

    explicit KeyboardTranscriptionServer(KeyboardSharedSettings &defaults, QObject *parent = nullptr);
    ~KeyboardTranscriptionServer() override;

    // Listens on 127.0.0.1 (port 0: any free one) and stores the base URL as
    // the shared "taskUrl". Fails with alreadyRunning or noAvailablePort.
    std::optional<ServerError> start(quint16 port = 0);
    // Closes every connection and stream, the listener, and forgets the base URL.
    void stop();

    bool isRunning() const { return m_listener != nullptr || m_firstClient != nullptr; }
    std::optional<quint16> activePort() const { return m_port; }
    // "http://127.0.0.1:<port>" while running.
    QString baseURL() const;

    void setDelegate(std::weak_ptr<KeyboardTranscriptionServerDelegate> delegate) { m_delegate = std::move(delegate); }
    void setLimits(const Limits &limits) { m_limits = limits; }

    // A new task begins: streams opened from now on hear only its events (a
    // start through the server begins one by itself).
    void beginTask();
    // Writes the event to every open stream of its kind ("power" to the power
    // streams, the rest to the transcription streams). A transcription stream
    // opened later still hears the task's latest state and text, and its end:
    // a client opens its streams only after the start was answered.
    void send(const KeyboardPipelineEvent &event);
    int transcriptionStreamCount() const { return int(m_transcriptionStreams.size()); }
    int powerStreamCount() const { return int(m_powerStreams.size()); }

    // Reply bodies, as the routes write them.
    static QByteArray successBody(const std::optional<QString> &taskId = std::nullopt);
    static QByteArray errorBody(const QString &code, const QString &message);
    static QByteArray response(int statusCode, const QByteArray &body);

Q_SIGNALS:
    void streamsChanged();

private:
    struct Connection;
    struct Request {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names lower-cased
        QHash<QString, QString> query;
    };

    void accept();
    void read(QTcpSocket *socket);
    void route(QTcpSocket *socket, Request request);
    bool validateRequestID(const QHash<QByteArray, QByteArray> &headers) const;
    void sendResponse(QTcpSocket *socket, int statusCode, const QByteArray &body);
    void openStream(QTcpSocket *socket, bool power);
    void drop(QTcpSocket *socket);
    void takeOverSocket();

    QCoro::Task<> handleStart(QPointer<QTcpSocket> socket, QHash<QByteArray, QByteArray> headers,
                              QHash<QString, QString> query);
    QCoro::Task<> handleStopOrCancel(QPointer<QTcpSocket> socket, QHash<QByteArray, QByteArray> headers, bool cancel);

    KeyboardSharedSettings &m_defaults;
    // Until the first client: the listening socket, watched (start()).
    QSocketNotifier *m_firstClient = nullptr;
    QTcpServer *m_listener = nullptr;
    std::optional<quint16> m_port;
    std::weak_ptr<KeyboardTranscriptionServerDelegate> m_delegate;
    Limits m_limits;
    QHash<QTcpSocket *, std::shared_ptr<Connection>> m_connections;
    QHash<QTcpSocket *, QTcpSocket *> m_transcriptionStreams;
    QHash<QTcpSocket *, QTcpSocket *> m_powerStreams;
    // The task's latest status, latest text, failure and end, for late streams.
    struct Replay {
        QByteArray status, text, failure, done;
    } m_replay;
    QTimer *m_keepAlive = nullptr;
};

} // namespace velmora
