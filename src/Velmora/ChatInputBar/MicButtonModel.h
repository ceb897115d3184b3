#pragma once

// The dictation control of the input bar. Four methods, chosen in its menu and
// kept in the setting "defaultTranscribingMethod": live recognition ("siri",
// the text shows as it is spoken) or a recording that is transcribed once the
// user stops, by "whisper-1", "gpt-4o-transcribe" or "gpt-4o-mini-transcribe"
// through whichever provider offers speech to text.
//
// Faces: idle (a microphone), recording (a stop square with the method menu),
// transcribing (a badge that cancels). progress() carries the whole live text
// so far; submitted() the final text, at most once per dictation. A recording
// is deleted once its transcription has ended, whatever the outcome.
//
// Switching between two recording methods keeps the recording running: the
// model is chosen when the recording is transcribed. A switch to or from live
// recognition restarts the capture, dropping what was captured.

#include "Velmora/ChatInputBar/Binding.h"
#include "Velmora/Speech/SpeechRecorder.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <stop_token>

namespace velmora {

class TranscriptionService;

class MicButtonModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by BottomBarModel")
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString method READ methodRawValue NOTIFY methodChanged)
    // [{method, title, subtitle, mark, current}] in menu order.
    Q_PROPERTY(QVariantList methods READ methods NOTIFY methodChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY alertChanged)
    Q_PROPERTY(bool showErrorAlert READ showErrorAlert NOTIFY alertChanged)
    Q_PROPERTY(bool showMicrophoneAlert READ showMicrophoneAlert NOTIFY alertChanged)

public:
    enum class State { Idle, Recording, Transcribing };
    Q_ENUM(State)
    enum class Method { whisper, siri, gpt4o, gpt4oMini };

    struct Services {
        SpeechRecorder *recorder = nullptr;
        LiveRecognizer *recognizer = nullptr;
        TranscriptionService *transcription = nullptr;
        // The raw value under "defaultTranscribingMethod".
        Binding<QString> method;
        // "whisperLanguage": passed as it is, "" included.
        std::function<QString()> language;
    };

    explicit MicButtonModel(Services services, QObject *parent = nullptr);
    ~MicButtonModel() override;

    State state() const { return m_state; }
    // Anything but the four raw values reads as whisper.
    Method method() const;
    QString methodRawValue() const { return rawValue(method()); }
    QVariantList methods() const;
    QString errorMessage() const { return m_errorMessage; }
    bool showErrorAlert() const { return m_showErrorAlert; }
    bool showMicrophoneAlert() const { return m_showMicrophoneAlert; }

    static QString rawValue(Method method);
    static std::optional<Method> methodFromRawValue(const QString &raw);
    // The speech-to-text model of a method; whisper-1 for siri too.
    static QString transcriptionModel(Method method);

    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void switchMethod(const QString &raw);
    // "OK" of the error alert: leaves transcribing.
    Q_INVOKABLE void dismissError();
    Q_INVOKABLE void dismissMicrophoneAlert();

Q_SIGNALS:
    void stateChanged();
    void methodChanged();
    void alertChanged();
    void progress(const QString &text);
    void submitted(const QString &text);

private:
    void startRecording(bool granted);
    void stopAndReset();
    void handleRecorderCompletion(const std::optional<RecordingError> &error);
    void handleRecordedFile(const AudioFile &file);
    void setState(State state);
    void showError(const QString &text);
    QCoro::Task<> transcribe(AudioFile file, std::stop_token stop);

    Services m_services;
    State m_state = State::Idle;
    std::shared_ptr<RecordingSubscription> m_subscription;
    std::optional<std::stop_source> m_transcription;
    QString m_errorMessage;
    bool m_showErrorAlert = false;
    bool m_showMicrophoneAlert = false;
};

} // namespace velmora
