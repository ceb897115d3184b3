/*
 * Turns dictation data into the text that passes between the application and its clients, and
 * reads it back. An event goes out through sseEvent() and then encoded(), a task's result through
 * toJson() and back through fromJson(), and the shared values through one read() and one write()
 * helper. State names come from one table used in both directions, so writer and reader agree.
 * Free text placed in hand-built JSON passes through jsonStringContents() first, which also keeps
 * an event's data on one line.
 */
#include "Velmora/VoiceInput/KeyboardVoiceInputTypes.h"

#include "Foundation/Json.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/SharedDefaults.h"

#include <QCoreApplication>

#include <cmath>

namespace velmora {

namespace {

// Indexed by the enum's integer value, so the order must be that of KeyboardTranscriptionState:
// uploading is 2, and entry 2 is "uploading". A state added to the enum alone would make
// rawValue() read past the end.
constexpr const char *kStateNames[] = {"idle", "recording", "uploading", "transcribing", "complete", "error"};

// NaN and minus infinity come out as -160, plus infinity as 0; a finite level is rounded to seven
// significant digits.
QByteArray number(float value)
{
    // JSON has no NaN or infinity; a silent buffer's level is the floor instead.
    if (!std::isfinite(value))
        value = std::isnan(value) || value < 0 ? -160.0f : 0.0f;
    return QByteArray::number(double(value), 'g', 7);
}

struct ErrorTexts {
    Q_DECLARE_TR_FUNCTIONS(KeyboardVoiceInputError)
};

} // namespace

QString rawValue(KeyboardTranscriptionState state)
{
    return QString::fromLatin1(kStateNames[int(state)]);
}

// The match is exact, case included: "Idle" or an empty string gives nullopt.
std::optional<KeyboardTranscriptionState> keyboardTranscriptionState(const QString &rawValue)
{
    for (int i = 0; i < int(std::size(kStateNames)); ++i)
        if (rawValue == QLatin1String(kStateNames[i]))
            return KeyboardTranscriptionState(i);
    return std::nullopt;
}

// SSEClient::parseEvent() compares against these same words, so a change here needs the same
// change there.
QByteArray KeyboardSSEEvent::name(EventType type)
{
    switch (type) {
    case EventType::status:
        return "status";
    case EventType::partial:
        return "partial";
    case EventType::final_:
        return "final";
    case EventType::power:
        return "power";
    case EventType::error:
        return "error";
    case EventType::done:
        return "done";
    }
    return {};
}

// The empty line is what ends the event for the reader, so data must hold no raw line break.
QByteArray KeyboardSSEEvent::encoded() const
{
    return "event: " + name(type) + "\ndata: " + data + "\n\n";
}

// The branch is picked at compile time from the variant's alternative. The last one takes whatever
// is not named above it, which is Done now; a new alternative without a branch of its own would be
// sent as "done".
KeyboardSSEEvent KeyboardPipelineEvent::sseEvent() const
{
    using Type = KeyboardSSEEvent::EventType;
    return std::visit(
        [](const auto &event) -> KeyboardSSEEvent {
            using E = std::decay_t<decltype(event)>;
            if constexpr (std::is_same_v<E, StateChanged>) {
                return {Type::status, "{\"state\": \"" + rawValue(event.state).toLatin1() + "\"}"};
            } else if constexpr (std::is_same_v<E, PartialText>) {
                return {Type::partial, "{\"text\": \"" + jsonStringContents(event.text) + "\", \"isFinal\": false}"};
            } else if constexpr (std::is_same_v<E, FinalText>) {
                return {Type::final_, "{\"text\": \"" + jsonStringContents(event.text) + "\", \"isFinal\": true}"};
            } else if constexpr (std::is_same_v<E, Power>) {
                // The empty list doubles as the test for the first element: levels -20.5 and minus
                // infinity give [-20.5, -160], and no levels give [].
                QByteArray list;
                for (float level : event.levels) {
                    if (!list.isEmpty())
                        list += ", ";
                    list += number(level);
                }
                return {Type::power, "{\"power\": [" + list + "]}"};
            } else if constexpr (std::is_same_v<E, Failure>) {
                return {Type::error, "{\"code\": \"" + jsonStringContents(event.code) + "\", \"message\": \""
                                         + jsonStringContents(event.message) + "\"}"};
            } else {
                return {Type::done, "{}"};
            }
        },
        value);
}

QByteArray KeyboardTranscriptionResult::toJson() const
{
    OrderedJson object = OrderedJson::object();
    object["text"] = text;
    object["state"] = rawValue(state);
    object["isFinal"] = isFinal;
    json::put(object, "errorMessage", errorMessage);
    return json::dump(object);
}

// A state name outside the table is thrown as a DecodingError, like a missing field, so a caller
// has one type of error to handle for both.
KeyboardTranscriptionResult KeyboardTranscriptionResult::fromJson(const QByteArray &text)
{
    const Json object = json::parse(text);
    KeyboardTranscriptionResult result;
    result.text = json::required<QString>(object, "text");
    const QString state = json::required<QString>(object, "state");
    const auto known = keyboardTranscriptionState(state);
    if (!known)
        throw DecodingError(DecodingError::Kind::DataCorrupted, QStringLiteral("state"),
                            QStringLiteral("Cannot initialize KeyboardTranscriptionState from invalid String value %1")
                                .arg(state));
    result.state = *known;
    result.isFinal = json::required<bool>(object, "isFinal");
    result.errorMessage = json::optional<QString>(object, "errorMessage");
    return result;
}

KeyboardVoiceInputError::KeyboardVoiceInputError(Kind kind, QString message) : Error(std::move(message)), m_kind(kind) {}

// The first five kinds show the message they were made with. The others show a fixed text, and a
// message passed along with them is not shown. There is no default label, so that a compiler can
// warn about a kind added without a case.
QString KeyboardVoiceInputError::message() const
{
    switch (m_kind) {
    case Kind::recognitionFailed:
    case Kind::audioEngineFailed:
    case Kind::serverError:
    case Kind::invalidState:
    case Kind::requestFailed:
        return m_message;
    case Kind::noMicrophonePermission:
        return ErrorTexts::tr("Microphone permission required");
    case Kind::noServiceConfigured:
        return ErrorTexts::tr("No transcription service configured");
    case Kind::serverNotRunning:
        return ErrorTexts::tr("Voice input service not running");
    case Kind::connectionFailed:
        return ErrorTexts::tr("Failed to connect to voice input service");
    case Kind::cancelled:
        return ErrorTexts::tr("Transcription cancelled");
    case Kind::timeout:
        return ErrorTexts::tr("Request timeout");
    }
    return m_message;
}

// Made on the first call and kept until the process ends; it holds the store by pointer and does
// not own it.
KeyboardSharedSettings &KeyboardSharedSettings::shared()
{
    static KeyboardSharedSettings defaults(&sharedDefaults());
    return defaults;
}

// Without a store every value reads as absent, and write() does nothing.
std::optional<QString> KeyboardSharedSettings::read(const char *key) const
{
    if (!m_store)
        return std::nullopt;
    return m_store->stringValue(QLatin1String(key));
}

// An absent value removes the key, while an empty string is stored as a value, so nullopt is the
// way to clear an entry.
void KeyboardSharedSettings::write(const char *key, const std::optional<QString> &value)
{
    if (!m_store)
        return;
    if (value)
        m_store->setValue(QLatin1String(key), *value);
    else
        m_store->remove(QLatin1String(key));
}

std::optional<QString> KeyboardSharedSettings::requestID() const { return read(requestIDKey); }
void KeyboardSharedSettings::setRequestID(const std::optional<QString> &value) { write(requestIDKey, value); }
std::optional<QString> KeyboardSharedSettings::taskId() const { return read(taskIdKey); }
void KeyboardSharedSettings::setTaskId(const std::optional<QString> &value) { write(taskIdKey, value); }
std::optional<QString> KeyboardSharedSettings::taskUrl() const { return read(taskUrlKey); }
void KeyboardSharedSettings::setTaskUrl(const std::optional<QString> &value) { write(taskUrlKey, value); }
std::optional<QString> KeyboardSharedSettings::taskResult() const { return read(taskResultKey); }
void KeyboardSharedSettings::setTaskResult(const std::optional<QString> &value) { write(taskResultKey, value); }

// Lets the JSON writer do the escaping, then drops the quotes it puts around the string: a"b is
// dumped as the six bytes "a\"b", of which the middle four, a\"b, are kept.
QByteArray jsonStringContents(const QString &text)
{
    const QByteArray quoted = json::dump(Json(text));
    return quoted.mid(1, quoted.size() - 2);
}

} // namespace velmora
