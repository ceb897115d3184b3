/*
 * Runs one dictation from the microphone tap to the submitted text. start() obtains permission,
 * then startRecording() takes one of two paths: live recognition, whose callbacks emit progress()
 * and submitted() directly, or a recording, whose file goes through handleRecordedFile() to the
 * transcribe() coroutine. m_state gates the user's actions, m_subscription ties the model to the
 * running recording, and m_transcription is the stop source of the running transcription. The
 * method is read from the settings whenever it is needed, so every branch on it follows the value
 * at that moment. Callbacks hold a QPointer, so one that arrives after the model is destroyed does
 * nothing.
 */
#include "Velmora/ChatInputBar/MicButtonModel.h"

#include "Velmora/ChatInputBar/TranscriptionService.h"

#include "LLMClients/AppError.h"
#include "OpenAISDK/OpenAIError.h"
#include "Threading/Cancellation.h"

#include <QCoreApplication>
#include <QFile>
#include <QVariantMap>

#include <array>

namespace velmora {

namespace {

// One menu entry with everything that depends on the method. raw is the value stored in the
// setting, and model is what transcribe() sends to the service.
struct MethodRow {
    MicButtonModel::Method method;
    const char *raw;
    const char *model;
    const char *title;
    const char *subtitle;
    const char *mark;
};

// In menu order. The two 4o titles are model names, never translated.
constexpr std::array<MethodRow, 4> methodRows = {{
    {MicButtonModel::Method::siri, "siri", "whisper-1", QT_TRANSLATE_NOOP("MicButton", "On-device"),
     QT_TRANSLATE_NOOP("MicButton", "Realtime, medium quality"), "checkmark"},
    {MicButtonModel::Method::whisper, "whisper", "whisper-1", QT_TRANSLATE_NOOP("MicButton", "Whisper"),
     QT_TRANSLATE_NOOP("MicButton", "Above medium quality"), "checkmark.circle.fill"},
    {MicButtonModel::Method::gpt4o, "gpt4o", "gpt-4o-transcribe", "4o",
     QT_TRANSLATE_NOOP("MicButton", "Above medium quality"), "checkmark.circle.fill"},
    {MicButtonModel::Method::gpt4oMini, "gpt4oMini", "gpt-4o-mini-transcribe", "4o Mini",
     QT_TRANSLATE_NOOP("MicButton", "Medium quality"), "checkmark.circle.fill"},
}};

const MethodRow &row(MicButtonModel::Method method)
{
    for (const auto &candidate : methodRows) {
        if (candidate.method == method)
            return candidate;
    }
    // Index 1 is the whisper row, the same default method() falls back to, so reordering the table
    // means changing this index.
    return methodRows[1];
}

// Gives tr() the context "MicButton". It has to equal the context in the QT_TRANSLATE_NOOP marks
// above, or the table's strings are not found in the translations.
struct MicButtonTexts {
    Q_DECLARE_TR_FUNCTIONS(MicButton)
};

} // namespace

MicButtonModel::MicButtonModel(Services services, QObject *parent) : QObject(parent), m_services(std::move(services))
{
}

// Asks both kinds of work to stop without waiting for them. A transcribe() still suspended holds
// its own copies and, once resumed, deletes its file and ends at the check of self.
MicButtonModel::~MicButtonModel()
{
    if (m_transcription)
        m_transcription->request_stop();
    if (m_subscription)
        m_subscription->cancel();
}

QString MicButtonModel::rawValue(Method method)
{
    return QString::fromLatin1(row(method).raw);
}

// Exact, case-sensitive match. The empty result lets each caller decide: method() falls back to
// whisper, while switchMethod() ignores the request.
std::optional<MicButtonModel::Method> MicButtonModel::methodFromRawValue(const QString &raw)
{
    for (const auto &candidate : methodRows) {
        if (raw == QLatin1String(candidate.raw))
            return candidate.method;
    }
    return std::nullopt;
}

QString MicButtonModel::transcriptionModel(Method method)
{
    return QString::fromLatin1(row(method).model);
}

// Nothing is cached, so a value written by switchMethod() counts from the next call on, including
// the choice of model in transcribe(). An unset getter gives "", which matches no row and reads as
// whisper.
MicButtonModel::Method MicButtonModel::method() const
{
    const QString raw = m_services.method.get ? m_services.method.get() : QString();
    return methodFromRawValue(raw).value_or(Method::whisper);
}

QVariantList MicButtonModel::methods() const
{
    const Method current = method();
    QVariantList rows;
    for (const auto &candidate : methodRows) {
        // These titles bypass tr(); their subtitles are still translated.
        const bool isFixed = candidate.method == Method::gpt4o || candidate.method == Method::gpt4oMini;
        rows << QVariantMap{
            {QStringLiteral("method"), QString::fromLatin1(candidate.raw)},
            {QStringLiteral("title"),
             isFixed ? QString::fromLatin1(candidate.title) : MicButtonTexts::tr(candidate.title)},
            {QStringLiteral("subtitle"), MicButtonTexts::tr(candidate.subtitle)},
            {QStringLiteral("mark"), QString::fromLatin1(candidate.mark)},
            {QStringLiteral("current"), candidate.method == current},
        };
    }
    return rows;
}

void MicButtonModel::setState(State state)
{
    // Setting the present state again is silent, so the live branch of startRecording() emits
    // nothing when switchMethod() restarts a capture that is still marked Recording.
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void MicButtonModel::showError(const QString &text)
{
    // The text is set before the signal, because alertChanged() makes bindings read the message
    // and the flag together.
    m_errorMessage = text;
    m_showErrorAlert = true;
    Q_EMIT alertChanged();
}

void MicButtonModel::start()
{
    // The recorder is required for live recognition too, since the permission is requested through
    // it. The state stays Idle until the answer arrives.
    if (m_state != State::Idle || !m_services.recorder)
        return;
    QPointer<MicButtonModel> self(this);
    m_services.recorder->requestMicrophonePermission([self](bool granted) {
        if (self)
            self->startRecording(granted);
    });
}

void MicButtonModel::startRecording(bool granted)
{
    // A refusal only raises the alert. The state is left to the callers: start() comes here from
    // Idle, and switchMethod() sets Idle itself.
    if (!granted) {
        m_showMicrophoneAlert = true;
        Q_EMIT alertChanged();
        return;
    }
    QPointer<MicButtonModel> self(this);
    if (method() == Method::siri) {
        // Set before the recognizer starts, so that an end or failure reported from within the
        // call leaves Idle standing instead of being overwritten by Recording.
        setState(State::Recording);
        m_services.recognizer->startRecording(
            [self](const QString &text) {
                if (self)
                    Q_EMIT self->progress(text);
            },
            [self](const QString &text) {
                if (!self)
                    return;
                Q_EMIT self->submitted(text);
                self->setState(State::Idle);
            },
            [self](const QString &message, const QString &text) {
                if (!self)
                    return;
                // What was heard before the failure is kept.
                if (!text.isEmpty())
                    Q_EMIT self->submitted(text);
                self->setState(State::Idle);
                self->showError(message);
            });
        return;
    }
    // A recorder still held is shut down first. stopAndReset() ends in Idle, so Recording can only
    // be set after it.
    if (m_services.recorder->hasRecorder())
        stopAndReset();
    setState(State::Recording);
    m_subscription = m_services.recorder->startRecording(
        std::nullopt,
        [self](const AudioFile &file) {
            if (self)
                self->handleRecordedFile(file);
        },
        [self](const std::optional<RecordingError> &error) {
            if (self)
                self->handleRecorderCompletion(error);
        });
}

void MicButtonModel::stop()
{
    if (m_state != State::Recording)
        return;
    // Live recognition has no transcribing step: the control goes straight to Idle and the final
    // text arrives through the callback.
    if (method() == Method::siri) {
        QPointer<MicButtonModel> self(this);
        m_services.recognizer->stopRecording([self](const QString &text) {
            if (self)
                Q_EMIT self->submitted(text);
        });
        setState(State::Idle);
        return;
    }
    // The recorder hands over the file (which starts the transcription) or
    // reports a recording too short before it returns.
    m_services.recorder->stopRecording();
}

// Ends the capture of the method in force and returns to Idle. The live branch still submits what
// was heard, while the recording branch discards its audio.
void MicButtonModel::stopAndReset()
{
    if (method() == Method::siri) {
        QPointer<MicButtonModel> self(this);
        m_services.recognizer->stopRecording([self](const QString &text) {
            if (self)
                Q_EMIT self->submitted(text);
        });
    } else {
        // Abandoned first, so a recording that is given up never reaches the
        // transcription.
        if (const auto subscription = std::exchange(m_subscription, nullptr))
            subscription->cancel();
        m_services.recorder->stopRecording();
    }
    setState(State::Idle);
}

void MicButtonModel::handleRecorderCompletion(const std::optional<RecordingError> &error)
{
    // No error means a normal end, where handleRecordedFile() moves the state on; resetting here
    // would interfere with the transcription.
    if (!error)
        return;
    // A recording that is too short ends without an alert, but still needs the reset below to
    // leave Recording.
    if (error->kind() != RecordingError::Kind::recordingTooShort)
        showError(error->message());
    stopAndReset();
}

void MicButtonModel::handleRecordedFile(const AudioFile &file)
{
    // Dropped without cancel(), as the file has already been delivered.
    m_subscription.reset();
    setState(State::Transcribing);
    // A fresh source for each transcription: a source that was once stopped would hand out tokens
    // that already report a stop.
    m_transcription.emplace();
    transcribe(file, m_transcription->get_token());
}

// Transcribes the file, deletes it and reports the outcome. The file and token are taken by value
// because the coroutine outlives the call that started it, and whatever the await needs is copied
// into locals because the model may be destroyed meanwhile.
QCoro::Task<> MicButtonModel::transcribe(AudioFile file, std::stop_token stop)
{
    QPointer<MicButtonModel> self(this);
    TranscriptionService *service = m_services.transcription;
    const QString model = transcriptionModel(method());
    const QString language = m_services.language ? m_services.language() : QString();

    QString text;
    std::exception_ptr failure;
    try {
        // Thrown inside the try, so a missing service takes the same path as a failed request: the
        // file is deleted and the alert shown.
        if (!service)
            throw AppError::noServiceFound();
        text = co_await service->transcribe(model, file, language, stop);
    } catch (...) {
        // Kept for later instead of handled here, so the deletion below runs on success and
        // failure alike.
        failure = std::current_exception();
    }
    // The recording has served its purpose, whatever the outcome.
    QFile::remove(file.filePath);
    // Nothing may touch the members before this check. After a stop, cancel() has already set Idle
    // and a new dictation may be running, whose state must not be overwritten.
    if (!self || stop.stop_requested())
        co_return;

    setState(State::Idle);
    if (!failure) {
        if (!text.isEmpty())
            Q_EMIT submitted(text);
        else
            showError(MicButtonTexts::tr("Unable to Recognize Text"));
        co_return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const Cancelled &) {
        // A cancellation thrown without our own stop request also ends quietly, with no alert.
        co_return;
    } catch (...) {
    }
    // The provider is looked up anew, for the model as it is now.
    const QString failedModel = transcriptionModel(method());
    // Two kinds of missing name: an empty string still shows the alert without a prefix, while
    // nullopt ends without one. A null service counts as the former.
    const auto name = service ? service->providerName(failedModel) : std::optional<QString>(QString());
    if (!name)
        co_return;
    const QString reason = velmora::errorMessage(failure);
    // With the name "Home" and the reason "timed out" this gives "Home: timed out".
    QString message = name->isEmpty() ? reason : *name + QStringLiteral(": ") + reason;
    try {
        std::rethrow_exception(failure);
    } catch (const OpenAIError &error) {
        const auto *body = error.response();
        // Replaces the whole message, provider prefix included.
        if (body && body->error.code == QStringLiteral("404"))
            message = MicButtonTexts::tr("You did not deploy the model");
    } catch (...) {
    }
    showError(message);
}

void MicButtonModel::cancel()
{
    if (m_state != State::Transcribing)
        return;
    if (method() == Method::siri)
        m_services.recognizer->cancelRecording();
    else if (m_transcription)
        m_transcription->request_stop();
    // Dropping the source does not undo the request. The coroutine's token shares the stop state,
    // so a late result is still discarded.
    m_transcription.reset();
    setState(State::Idle);
}

// From whisper to gpt4o during a recording, involvesLive is false and only the setting changes.
// From siri to whisper the live capture is cancelled, the setting written, and a recording started
// once permission is confirmed. Unknown values and the present method are ignored.
void MicButtonModel::switchMethod(const QString &raw)
{
    const auto chosen = methodFromRawValue(raw);
    const Method current = method();
    if (!chosen || *chosen == current)
        return;
    const bool involvesLive = current == Method::siri || *chosen == Method::siri;
    if (involvesLive && m_state == State::Recording) {
        if (current == Method::siri) {
            m_services.recognizer->cancelRecording();
        } else {
            // Cancelled before the recorder stops, so the partial file is not transcribed. m_state
            // stays Recording, which is what triggers the restart below.
            if (const auto subscription = std::exchange(m_subscription, nullptr))
                subscription->cancel();
            m_services.recorder->stopRecording();
        }
    }
    if (m_services.method.set)
        m_services.method.set(rawValue(*chosen));
    // Emitted after the write, because listeners read the method back from the setting.
    Q_EMIT methodChanged();
    if (involvesLive && m_state == State::Recording) {
        QPointer<MicButtonModel> self(this);
        m_services.recorder->requestMicrophonePermission([self](bool granted) {
            if (!self)
                return;
            // Idle first, since startRecording(false) only raises the alert and would leave the
            // control in Recording.
            if (!granted)
                self->setState(State::Idle);
            self->startRecording(granted);
        });
    }
}

void MicButtonModel::dismissError()
{
    m_showErrorAlert = false;
    Q_EMIT alertChanged();
    if (m_state == State::Transcribing)
        setState(State::Idle);
}

void MicButtonModel::dismissMicrophoneAlert()
{
    m_showMicrophoneAlert = false;
    Q_EMIT alertChanged();
}

} // namespace velmora
