#pragma once

// Reads one event stream of the dictation bridge and turns it into typed
// events. Blocks end at "\n\n"; in a block the last "event:" and the last
// "data:" line count (exact, case-sensitive prefixes; a carriage return is not
// trimmed, so CRLF-framed blocks are dropped); a block without both, with an
// unknown name or with data that does not decode is dropped silently. A
// character cut between two deliveries is held back until its end arrives;
// a delivery that is not UTF-8 is ignored.
//
// receive() and complete() are the transport's two callbacks; connect() opens
// the stream itself over the HTTP client. After disconnect() nothing more is
// reported. Main thread (the thread of connect()). A callback must not destroy
// its reader; it may disconnect it.

#include "Velmora/VoiceInput/KeyboardVoiceInputTypes.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace velmora {

struct SSEClientEvent {
    struct Status { KeyboardTranscriptionState state; };
    struct Partial { QString text; };
    struct Final { QString text; };
    struct Power { std::vector<float> levels; };
    struct Failure { QString code; QString message; };
    struct Done {};
    std::variant<Status, Partial, Final, Power, Failure, Done> value;
};

class SSEClient {
public:
    std::function<void(const SSEClientEvent &)> onEvent;
    std::function<void(std::exception_ptr)> onError;
    // The server closed the stream (not reported as a failure).
    std::function<void()> onClosed;

    SSEClient();
    ~SSEClient();
    SSEClient(const SSEClient &) = delete;
    SSEClient &operator=(const SSEClient &) = delete;

    // Opens the stream at url (GET, text/event-stream, the request id when given).
    void connect(const QUrl &url, const std::optional<QString> &requestId);
    // Ends the stream, empties the buffer and drops the callbacks.
    void disconnect();
    bool isConnected() const;

    // Bytes as they arrived.
    void receive(const QByteArray &bytes);
    // The end of the transport: onClosed for a normal end, nothing for a
    // cancellation, onError for any other failure.
    void complete(std::exception_ptr error);

    // The event of one block's name and data; none when it does not decode.
    static std::optional<SSEClientEvent> parseEvent(const QString &type, const QString &data);

    const QString &buffer() const { return m_buffer; }

    struct Transport; // the running request; outlives the reader while it winds down

private:
    void processBuffer();
    void handleEvent(const QString &block);

    QString m_buffer;
    QByteArray m_heldBack; // the start of a character whose end has not arrived
    std::shared_ptr<Transport> m_transport;
};

} // namespace velmora
