#pragma once

// One dictation: a press of the shortcut, the recording, its transcription
// into the focused application, and the failure the user may have to deal
// with afterwards. Its floating window draws it and calls its operations.
//
// startTranscription() checks the accessibility permission, then runs a
// pipeline in a task of its own; a normal end clears the transcript and
// dismisses the window, a stop request dismisses it too, any other failure
// keeps the window open on the error. cancel() stops the task (nothing is
// typed) and dismisses at once; the stopped task dismisses again when it
// ends, so the owner's dismissal must tell dictations apart. retry()
// transcribes the saved recording again, offered only where the chosen
// recognizer can transcribe a recording.
//
// Main thread. Held by shared_ptr: a running task keeps its dictation alive.

#include "Velmora/Preferences/SelectedProviderModel.h"
#include "Velmora/VoiceInput/DictationEnvironment.h"
#include "Velmora/VoiceInput/TranscriptionPipeline.h"
#include "Velmora/VoiceInput/VoiceInputError.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace velmora {

class AudioEngineState;
class VoiceInputSettings;

class VoiceInputState : public QObject, public std::enable_shared_from_this<VoiceInputState> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the voice-input service")
    Q_PROPERTY(WindowState inputState READ inputState NOTIFY inputStateChanged)
    // The phase's name ("recording", "uploading", ...), for views.
    Q_PROPERTY(QString phase READ phase NOTIFY inputStateChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString transcriptText READ transcriptText NOTIFY transcriptTextChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
    Q_PROPERTY(QString errorTitle READ errorTitle NOTIFY errorChanged)
    Q_PROPERTY(bool isPermissionError READ isPermissionError NOTIFY errorChanged)
    Q_PROPERTY(QObject *audioEngineState READ audioEngineStateObject NOTIFY audioEngineStateChanged)
    Q_PROPERTY(QString recordedFile READ recordedFileText NOTIFY recordedFileChanged)
    Q_PROPERTY(bool canRetry READ canRetry NOTIFY recordedFileChanged)
    // The final text when it is not known to stand in the field: no road
    // changed the field ("notLanded"), it was pasted or typed where nothing
    // can be read back ("unchecked"), or the field changed in a way that does
    // not show it as written ("unconfirmed"). The window then keeps it with
    // Copy and Close, and with Retry unless the field changed.
    Q_PROPERTY(QString heldText READ heldText NOTIFY heldTextChanged)
    Q_PROPERTY(QString heldReason READ heldReason NOTIFY heldTextChanged)
    Q_PROPERTY(QString heldMessage READ heldMessage NOTIFY heldTextChanged)
    Q_PROPERTY(bool canRetryDelivery READ canRetryDelivery NOTIFY heldTextChanged)
    // What the window shows, in words, for a screen reader: the phase, then
    // the newest recognized text, the failure, or the held text and why.
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)

public:
    enum class WindowState { error, recording, uploading, transcripting, translating };
    Q_ENUM(WindowState)

    struct Options {
        // The model of this dictation instead of the settings' one.
        std::optional<SelectedProviderModel> model;
        // A dictation for a bridge client reports its text instead of typing it.
        std::optional<TranscriptionPipeline::Report> report;
    };

    VoiceInputState(VoiceInputSettings &settings, DictationEnvironment environment,
                    std::function<void()> onDismiss = {}, Options options = {});
    ~VoiceInputState() override;

    WindowState inputState() const { return m_inputState; }
    QString phase() const;
    void setInputState(WindowState state);
    double progress() const { return m_progress; }
    const QString &transcriptText() const { return m_transcriptText; }
    void setTranscriptText(const QString &text);
    const std::optional<VoiceInputError> &error() const { return m_error; }
    void setError(const std::optional<VoiceInputError> &error);
    bool hasError() const { return m_error.has_value(); }
    QString errorTitle() const;
    bool isPermissionError() const { return m_error && m_error->isPermissionError(); }
    AudioEngineState *audioEngineState() const { return m_audioEngineState; }
    QObject *audioEngineStateObject() const;
    void setAudioEngineState(AudioEngineState *state);
    const std::optional<QString> &recordedFile() const { return m_recordedFile; }
    QString recordedFileText() const { return m_recordedFile.value_or(QString()); }
    void setRecordedFile(const std::optional<QString> &file);
    bool canRetry() const;
    bool hasTask() const { return m_task.has_value(); }
    const QString &heldText() const { return m_heldText; }
    QString heldReason() const;
    QString heldMessage() const;
    // Keeps text in the window after a write that did not (or could not be
    // seen to) land; an empty text, or a landed outcome, clears it. road:
    // the one that handed it over or changed the field.
    void hold(const QString &text, WriteOutcome outcome, std::optional<WriteRoad> road = std::nullopt,
              bool onClipboard = true);
    // Whether Retry may write the held text again: not where the field
    // changed in a way that does not show it (it may be there).
    bool canRetryDelivery() const;
    QString statusText() const;
    // The field the final text goes to: the one focused when the user
    // finished speaking (kept from then), else the one focused now.
    std::shared_ptr<WriteTarget> deliveryTarget();
    // Whether a write into another field is under way (Retry).
    bool isDelivering() const { return m_delivering; }
    // Whether the user abandoned the dictation.
    bool wasCancelled() const { return m_cancelled; }
    void setDismissHandler(std::function<void()> onDismiss) { m_onDismiss = std::move(onDismiss); }
    const std::shared_ptr<TranscriptionPipeline> &pipeline() const { return m_pipeline; }
    VoiceInputSettings &settings() const { return m_settings; }

    // No file: live dictation from the microphone.
    void startTranscription(const std::optional<QString> &file = std::nullopt);
    Q_INVOKABLE void stopRecording();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void retry();
    // Shows how to give the permission the error names.
    Q_INVOKABLE void openSettings();
    // The held text onto the clipboard.
    Q_INVOKABLE void copyHeldText();
    // Writes the held text into the field that has the focus now; the window
    // closes once it landed.
    Q_INVOKABLE void retryDelivery();

Q_SIGNALS:
    void inputStateChanged();
    void progressChanged();
    void transcriptTextChanged();
    void errorChanged();
    void audioEngineStateChanged();
    void recordedFileChanged();
    void heldTextChanged();
    void statusTextChanged();
    // A run has ended (normally, stopped or failed).
    void runEnded();

private:
    QCoro::Task<> runTranscription(std::optional<QString> file, std::stop_token stop);
    QCoro::Task<> finishRecording();
    QCoro::Task<> redeliver();
    void dismiss();

    VoiceInputSettings &m_settings;
    DictationEnvironment m_environment;
    std::function<void()> m_onDismiss;
    Options m_options;
    WindowState m_inputState = WindowState::recording;
    double m_progress = 0;
    QString m_transcriptText;
    std::optional<VoiceInputError> m_error;
    AudioEngineState *m_audioEngineState = nullptr;
    std::optional<QString> m_recordedFile;
    std::shared_ptr<TranscriptionPipeline> m_pipeline;
    std::optional<std::stop_source> m_task; // the running transcription task
    bool m_cancelled = false;
    std::shared_ptr<WriteTarget> m_deliveryTarget;
    QString m_heldText;
    WriteOutcome m_heldOutcome = WriteOutcome::landed;
    std::optional<WriteRoad> m_heldRoad;
    bool m_heldOnClipboard = true;
    bool m_delivering = false;
};

} // namespace velmora
