#pragma once

// The microphone recorder of the process: records the default audio input
// into a WAV file (16 kHz, one channel, 16-bit, the format speech-to-text
// services take without conversion) in the private recordings folder. The
// file is named by the Unix time in whole seconds at the start ("-2", "-3", ...
// added when a recording of the same second exists).
//
// A stop after more than one second of captured audio delivers the file; a
// shorter one, or one whose subscription was cancelled, deletes it, so a
// recording no one will transcribe never lingers on disk.

#include "Velmora/Speech/MicrophoneInput.h"
#include "Velmora/Speech/SpeechRecorder.h"

#include <QAudioFormat>
#include <QObject>

class QFile;
class QTimer;

namespace velmora {

class AudioRecorder : public QObject, public SpeechRecorder {
    Q_OBJECT
public:
    using MakeInput = std::function<std::unique_ptr<MicrophoneInput>()>;

    // No makeInput: the system's default audio input (voice::defaultMicrophone).
    explicit AudioRecorder(MakeInput makeInput = {}, QObject *parent = nullptr);
    ~AudioRecorder() override;

    static AudioRecorder &shared();

    bool hasRecorder() const override { return m_input != nullptr; }
    // The desktop grants the microphone to every application: always true.
    void requestMicrophonePermission(std::function<void(bool)> answer) override { answer(true); }
    std::shared_ptr<RecordingSubscription> startRecording(std::optional<int> maxDuration, FileHandler onFile,
                                                          CompletionHandler onCompletion) override;
    void stopRecording() override;

    int secondsCount() const { return m_seconds; }

private:
    struct Subscription;

    MakeInput m_makeInput;
    std::unique_ptr<MicrophoneInput> m_input;
    std::unique_ptr<QFile> m_file;
    QAudioFormat m_format;
    std::shared_ptr<Subscription> m_subscription;
    FileHandler m_onFile;
    CompletionHandler m_onCompletion;
    QTimer *m_timer = nullptr;
    std::optional<int> m_maxDuration;
    int m_seconds = 0;
};

} // namespace velmora
