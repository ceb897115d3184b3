#pragma once

// What the two sides of the dictation bridge agree on: the application's
// loopback server (KeyboardTranscriptionServer) and its clients (the
// `velmora dictate` command through KeyboardVoiceInputClient). They talk over
// HTTP/1.1 on 127.0.0.1 (JSON replies, two event streams) and share four
// values in the application group's settings suite (a file only the user can
// read): the server's address, the one request id it accepts, and the outcome
// of a task started through a link.

#include "Foundation/Error.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace velmora {

class SettingsStore;

namespace KeyboardVoiceInputConfig {
inline constexpr char requestIDHeader[] = "X-Request-ID";
inline constexpr char urlSchemeBase[] = "velmora://keyboard/voice-input";
inline constexpr char startPath[] = "/v1/keyboard/audio/transcriptions/start";
inline constexpr char stopPath[] = "/v1/keyboard/audio/transcriptions/stop";
inline constexpr char cancelPath[] = "/v1/keyboard/audio/transcriptions/cancel";
inline constexpr char healthPath[] = "/health";
// The two event streams (GET, with the request id like every route).
inline constexpr char transcriptionEventsPath[] = "/v1/keyboard/audio/transcriptions/events";
inline constexpr char powerEventsPath[] = "/v1/keyboard/audio/transcriptions/power";
} // namespace KeyboardVoiceInputConfig

// The state of a task in the application; the raw values are the names.
enum class KeyboardTranscriptionState { idle, recording, uploading, transcribing, complete, error };
QString rawValue(KeyboardTranscriptionState state);
std::optional<KeyboardTranscriptionState> keyboardTranscriptionState(const QString &rawValue);

// One event as it is written on a stream: "event: <name>\ndata: <data>\n\n".
struct KeyboardSSEEvent {
    enum class EventType { status, partial, final_, power, error, done };
    EventType type = EventType::status;
    QByteArray data; // one line of JSON

    static QByteArray name(EventType type);
    QByteArray encoded() const;
};

// What the application's task reports; each becomes one stream event.
struct KeyboardPipelineEvent {
    struct StateChanged { KeyboardTranscriptionState state; };
    struct PartialText { QString text; };
    struct FinalText { QString text; };
    struct Power { std::vector<float> levels; };
    struct Failure { QString code; QString message; };
    struct Done {};
    std::variant<StateChanged, PartialText, FinalText, Power, Failure, Done> value;

    bool isPower() const { return std::holds_alternative<Power>(value); }
    KeyboardSSEEvent sseEvent() const;
};

// A task's outcome as JSON: {"text", "state", "isFinal", "errorMessage"?}.
struct KeyboardTranscriptionResult {
    QString text;
    KeyboardTranscriptionState state = KeyboardTranscriptionState::idle;
    bool isFinal = false;
    std::optional<QString> errorMessage;

    QByteArray toJson() const;
    // Throws DecodingError when "text", "state" or "isFinal" is missing or of the wrong type.
    static KeyboardTranscriptionResult fromJson(const QByteArray &json);
};

class KeyboardVoiceInputError : public Error {
public:
    enum class Kind {
        recognitionFailed,
        audioEngineFailed,
        serverError,
        invalidState,
        requestFailed,
        noMicrophonePermission,
        noServiceConfigured,
        serverNotRunning,
        connectionFailed,
        cancelled,
        timeout,
    };
    explicit KeyboardVoiceInputError(Kind kind, QString message = {});
    Kind kind() const { return m_kind; }
    // The carried message, or the fixed text of a case without one.
    QString message() const override;
    QString localizedDescription() const { return message(); }

private:
    Kind m_kind;
};

// The four shared values, read afresh on every access (another process may
// have written them a moment ago).
class KeyboardSharedSettings {
public:
    explicit KeyboardSharedSettings(SettingsStore *store) : m_store(store) {}
    // Over the application group's suite.
    static KeyboardSharedSettings &shared();

    std::optional<QString> requestID() const;
    void setRequestID(const std::optional<QString> &value);
    std::optional<QString> taskId() const;
    void setTaskId(const std::optional<QString> &value);
    std::optional<QString> taskUrl() const;
    void setTaskUrl(const std::optional<QString> &value);
    std::optional<QString> taskResult() const;
    void setTaskResult(const std::optional<QString> &value);

    static constexpr char requestIDKey[] = "keyboardVoiceInput.requestID";
    static constexpr char taskIdKey[] = "keyboardVoiceInput.taskId";
    static constexpr char taskUrlKey[] = "keyboardVoiceInput.taskUrl";
    static constexpr char taskResultKey[] = "keyboardVoiceInput.taskResult";

private:
    std::optional<QString> read(const char *key) const;
    void write(const char *key, const std::optional<QString> &value);
    SettingsStore *m_store;
};

// Text as the contents of a JSON string: quotes, backslashes and control
// characters escaped, so that any text can go into a reply body.
QByteArray jsonStringContents(const QString &text);

} // namespace velmora
