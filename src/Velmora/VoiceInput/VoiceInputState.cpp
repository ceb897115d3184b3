/*
 * Runs one dictation from its start to its dismissal and turns its state into words and signals
 * for the window. startTranscription() begins a coroutine that yields to the event loop, asks for
 * the accessibility permission and hands over to a TranscriptionPipeline, which works on this
 * object. Stop requests travel through the std::stop_source in m_task. A run ends in a dismissal
 * or in the error phase. Text not known to have landed is kept by hold(), and retryDelivery()
 * writes it again. The setters emit only on a real change.
 */
#include "Velmora/VoiceInput/VoiceInputState.h"

#include "Foundation/Logger.h"
#include "Threading/Cancellation.h"
#include "Velmora/Speech/AudioEngineState.h"
#include "Velmora/VoiceInput/VoiceInputSettings.h"

#include <QPointer>

#include <QCoro/QCoroTimer>

namespace velmora {

namespace {

// Built on the first call, so it does not depend on the order in which static objects are set up.
const Logger &stateLog()
{
    static const Logger log(QStringLiteral("VoiceInput"));
    return log;
}

} // namespace

VoiceInputState::VoiceInputState(VoiceInputSettings &settings, DictationEnvironment environment,
                                 std::function<void()> onDismiss, Options options)
    : m_settings(settings), m_environment(std::move(environment)), m_onDismiss(std::move(onDismiss)),
      m_options(std::move(options))
{
    // statusText() is put together from these four values, so a change of one is passed on as a
    // change of the status.
    for (auto change : {&VoiceInputState::inputStateChanged, &VoiceInputState::transcriptTextChanged,
                        &VoiceInputState::errorChanged, &VoiceInputState::heldTextChanged})
        connect(this, change, this, &VoiceInputState::statusTextChanged);
}

// The first match wins: held text, then an error, then the phase. Held text comes first because a
// run that ends holding text also sets the error phase, without an m_error to name.
QString VoiceInputState::statusText() const
{
    if (!m_heldText.isEmpty())
        return heldMessage() + u'\n' + m_heldText;
    if (m_error)
        return errorTitle();
    switch (m_inputState) {
    case WindowState::recording:
        return tr("Recording");
    case WindowState::uploading:
        return tr("Uploading the recording");
    case WindowState::transcripting:
        return m_transcriptText.isEmpty() ? tr("Transcribing") : tr("Transcribing: %1").arg(m_transcriptText);
    case WindowState::translating:
        return tr("Translating");
    // Reached only without an m_error, for example between setInputState(error) and setError();
    // the untitled failure below is the answer then.
    case WindowState::error:
        break;
    }
    return errorTitle();
}

VoiceInputState::~VoiceInputState()
{
    // The stop state is shared and not part of this object, so a token still held elsewhere sees
    // the request after the object is gone.
    if (m_task)
        m_task->request_stop();
}

void VoiceInputState::setInputState(WindowState state)
{
    if (m_inputState == state)
        return;
    m_inputState = state;
    Q_EMIT inputStateChanged();
}

void VoiceInputState::setTranscriptText(const QString &text)
{
    if (m_transcriptText == text)
        return;
    m_transcriptText = text;
    Q_EMIT transcriptTextChanged();
}

void VoiceInputState::setError(const std::optional<VoiceInputError> &error)
{
    if (m_error == error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

QString VoiceInputState::phase() const
{
    switch (m_inputState) {
    case WindowState::error:
        return QStringLiteral("error");
    case WindowState::recording:
        return QStringLiteral("recording");
    case WindowState::uploading:
        return QStringLiteral("uploading");
    case WindowState::transcripting:
        return QStringLiteral("transcripting");
    case WindowState::translating:
        return QStringLiteral("translating");
    }
    // Reached only by a value outside the enum.
    return {};
}

QString VoiceInputState::errorTitle() const
{
    return m_error ? m_error->alertTitle() : VoiceInputError::untitled();
}

QObject *VoiceInputState::audioEngineStateObject() const
{
    return m_audioEngineState;
}

void VoiceInputState::setAudioEngineState(AudioEngineState *state)
{
    if (m_audioEngineState == state)
        return;
    // Otherwise the end of the old engine would run the lambda below and clear the pointer to the
    // new one.
    if (m_audioEngineState)
        disconnect(m_audioEngineState, &QObject::destroyed, this, nullptr);
    m_audioEngineState = state;
    if (state)
        connect(state, &QObject::destroyed, this, [this] {
            // The engine is not owned here. The pointer is cleared before the signal, so a view
            // that reads it in answer gets null and not a dead object.
            m_audioEngineState = nullptr;
            Q_EMIT audioEngineStateChanged();
        });
    Q_EMIT audioEngineStateChanged();
}

void VoiceInputState::setRecordedFile(const std::optional<QString> &file)
{
    if (m_recordedFile == file)
        return;
    m_recordedFile = file;
    // Also tells views to read canRetry again, which depends on the file.
    Q_EMIT recordedFileChanged();
}

// Needs a recording first. An environment without canTranscribeFiles sets no limit; otherwise the
// model decides, and this dictation's own model goes before the one in the settings.
bool VoiceInputState::canRetry() const
{
    if (!m_recordedFile)
        return false;
    if (!m_environment.canTranscribeFiles)
        return true;
    const SelectedProviderModel model = m_options.model ? *m_options.model : m_settings.model();
    return m_environment.canTranscribeFiles(model.model, model.providerId);
}

QString VoiceInputState::heldReason() const
{
    if (m_heldText.isEmpty())
        return {};
    switch (m_heldOutcome) {
    case WriteOutcome::unchecked:
        return QStringLiteral("unchecked");
    case WriteOutcome::unconfirmed:
        return QStringLiteral("unconfirmed");
    // Cannot occur with held text, since hold() empties the text for a landed outcome.
    case WriteOutcome::landed:
    case WriteOutcome::notLanded:
        break;
    }
    return QStringLiteral("notLanded");
}

QString VoiceInputState::heldMessage() const
{
    if (m_heldText.isEmpty())
        return {};
    switch (m_heldOutcome) {
    case WriteOutcome::unchecked:
        // An empty m_heldRoad is not equal to typing, so a text without a known road gets the
        // wording for pasting.
        if (m_heldRoad == WriteRoad::typing)
            return tr("Typed. This application does not share its text, so Velmora could not check that it arrived.");
        return tr("Pasted. This application does not share its text, so Velmora could not check that it arrived.");
    case WriteOutcome::unconfirmed:
        return tr("Written into the field, but the field does not show it as Velmora wrote it, so Velmora could not "
                  "check it. It was not written again.");
    case WriteOutcome::landed:
    case WriteOutcome::notLanded:
        break;
    }
    if (!m_heldOnClipboard)
        return tr("The text could not be written into the field.");
    return tr("The text could not be written into the field. It is on the clipboard.");
}

bool VoiceInputState::canRetryDelivery() const
{
    // Not where the field changed: the text may stand there already.
    return !m_heldText.isEmpty() && m_heldOutcome != WriteOutcome::unconfirmed;
}

void VoiceInputState::hold(const QString &text, WriteOutcome outcome, std::optional<WriteRoad> road, bool onClipboard)
{
    const QString held = outcome == WriteOutcome::landed ? QString() : text;
    // All four are compared, because the reason and message depend on them too: the same text
    // going from notLanded to unchecked must still emit.
    if (held == m_heldText && outcome == m_heldOutcome && road == m_heldRoad && onClipboard == m_heldOnClipboard)
        return;
    m_heldText = held;
    m_heldOutcome = outcome;
    m_heldRoad = road;
    m_heldOnClipboard = onClipboard;
    // Emitted after all four fields are set, as the getters behind this signal read them together.
    Q_EMIT heldTextChanged();
}

// The first call that finds a field fixes the destination, and later calls return it even if the
// focus has moved. A null answer is not kept, so the next call asks again.
std::shared_ptr<WriteTarget> VoiceInputState::deliveryTarget()
{
    if (!m_deliveryTarget && m_environment.focusedField)
        m_deliveryTarget = m_environment.focusedField();
    return m_deliveryTarget;
}

void VoiceInputState::copyHeldText()
{
    if (!m_heldText.isEmpty() && m_environment.setClipboardText)
        m_environment.setClipboardText(m_heldText);
}

void VoiceInputState::retryDelivery()
{
    // m_delivering stays set while redeliver() waits, so a second press cannot start a second
    // write.
    if (!canRetryDelivery() || m_delivering)
        return;
    redeliver();
}

QCoro::Task<> VoiceInputState::redeliver()
{
    // Keeps the object alive across the wait below, even if the owner lets go of it meanwhile.
    const std::shared_ptr<VoiceInputState> self = shared_from_this();
    m_delivering = true;
    // The field the user has put the focus into now, not the one of before.
    const std::shared_ptr<WriteTarget> target = m_environment.focusedField ? m_environment.focusedField() : nullptr;
    // A copy, since a new run can clear m_heldText while the write is under way.
    const QString text = m_heldText;
    WriteReport report;
    if (target) {
        WriteOptions options;
        options.keepTextOnClipboard = m_settings.copyToClipboard();
        report = co_await writeChecked(target, text, options);
    } else if (m_environment.setClipboardText) {
        m_environment.setClipboardText(text);
    }
    m_delivering = false;
    // cancel() has already dismissed the window, so a late result is neither held nor dismisses
    // again.
    if (m_cancelled)
        co_return;
    // Comes before dismiss(), so that a landed text is already cleared when the handler runs.
    hold(text, report.outcome, report.road, report.textOnClipboard || !target);
    if (report.outcome == WriteOutcome::landed)
        dismiss();
}

void VoiceInputState::startTranscription(const std::optional<QString> &file)
{
    // The earlier run is stopped through its own source. A stop request cannot be withdrawn, so
    // the new run gets a fresh one.
    if (m_task)
        m_task->request_stop();
    // Must come before deliveryTarget() below, which would otherwise return the field of the
    // previous run.
    m_deliveryTarget.reset();
    hold(QString(), WriteOutcome::landed);
    // A recording transcribed again goes where the focus is now.
    if (file)
        deliveryTarget();
    std::stop_source source;
    // A copy that shares its stop state with source, so cancel() reaches the token given to the
    // run.
    m_task = source;
    runTranscription(file, source.get_token());
}

// Takes its arguments by value: the coroutine outlives the call, and retry() passes m_recordedFile
// itself, which may change during the run. The early exits emit runEnded() themselves; the other
// ways meet at the end.
QCoro::Task<> VoiceInputState::runTranscription(std::optional<QString> file, std::stop_token stop)
{
    // runEnded() is emitted after dismiss(), whose handler may drop the owner's reference, so the
    // coroutine holds one of its own.
    const std::shared_ptr<VoiceInputState> self = shared_from_this();
    // startTranscription() returns before anything is asked of the system.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // A cancel() made before the event loop came back here ends the run before a permission is
    // asked for or a pipeline built.
    if (stop.stop_requested()) {
        VLOG_INFO(stateLog(), QStringLiteral("Transcription cancelled, dismissing window"));
        dismiss();
        Q_EMIT runEnded();
        co_return;
    }
    if (m_environment.requestAccessibility && !m_environment.requestAccessibility()) {
        setInputState(WindowState::error);
        setError(VoiceInputError(VoiceInputError::Kind::noAccessibilityPermission));
        Q_EMIT runEnded();
        co_return;
    }
    auto pipeline = std::make_shared<TranscriptionPipeline>(*this, m_settings, m_environment, m_options.model,
                                                            m_options.report);
    // Lets stopRecording() reach this run; the local pointer keeps the pipeline alive if a later
    // run replaces the member.
    m_pipeline = pipeline;
    try {
        co_await pipeline->run(file, stop);
        setTranscriptText(QString());
        if (!m_heldText.isEmpty()) {
            // Never dismissed as a success: the window keeps the text.
            VLOG_INFO(stateLog(), QStringLiteral("Pipeline completed, the text is held in the window"));
            setInputState(WindowState::error);
        } else {
            VLOG_INFO(stateLog(), QStringLiteral("Pipeline completed, dismissing window"));
            dismiss();
        }
    } catch (const Cancelled &) {
        // Caught apart from other exceptions, because a requested stop must not leave the window
        // open on an error.
        VLOG_INFO(stateLog(), QStringLiteral("Transcription cancelled, dismissing window"));
        dismiss();
    } catch (...) {
        const QString description = errorMessage(std::current_exception());
        VLOG_INFO(stateLog(), QStringLiteral("Failed transcription - ") + description);
        setInputState(WindowState::error);
        setError(VoiceInputError(VoiceInputError::Kind::unknown, description));
    }
    Q_EMIT runEnded();
}

void VoiceInputState::stopRecording()
{
    VLOG_INFO(stateLog(), QStringLiteral("Stopping recording (will continue with post-processing)"));
    // The user has finished speaking: the text goes to the field focused now,
    // wherever the focus is when recognition ends.
    if (!m_options.report)
        deliveryTarget();
    finishRecording();
}

QCoro::Task<> VoiceInputState::finishRecording()
{
    // The local copy keeps the pipeline alive across the wait. It is null until a run has passed
    // the permission check, and then there is nothing to finish.
    const std::shared_ptr<TranscriptionPipeline> pipeline = m_pipeline;
    if (!pipeline)
        co_return;
    try {
        co_await pipeline->finishRecording();
    } catch (...) {
        // stopRecording() does not await this task, so a failure has no caller to reach and goes
        // to the log.
        VLOG_INFO(stateLog(), QStringLiteral("Error stopping recording - ") + errorMessage(std::current_exception()));
    }
}

void VoiceInputState::cancel()
{
    VLOG_INFO(stateLog(), QStringLiteral("Cancelling all operations"));
    // Set before the stop request and the dismissal, so code that they trigger already sees
    // wasCancelled() as true.
    m_cancelled = true;
    if (m_task) {
        m_task->request_stop();
        // hasTask() is false from here on, although the coroutine may still be winding down.
        m_task.reset();
    }
    dismiss();
}

void VoiceInputState::retry()
{
    if (!m_recordedFile) {
        VLOG_INFO(stateLog(), QStringLiteral("No recorded file available for retry"));
        return;
    }
    // Cleared here because startTranscription() resets the held text but leaves m_error alone.
    setError(std::nullopt);
    startTranscription(m_recordedFile);
}

void VoiceInputState::openSettings()
{
    // The kind of error decides which help is opened, so nothing happens without one.
    if (m_error && m_environment.openPermissionHelp)
        m_environment.openPermissionHelp(m_error->kind());
}

void VoiceInputState::dismiss()
{
    if (m_onDismiss)
        m_onDismiss();
}

} // namespace velmora
