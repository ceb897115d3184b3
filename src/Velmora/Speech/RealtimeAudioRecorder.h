#pragma once

// A capture component for a record-and-transcribe control: the microphone's
// buffers in its own format (no conversion), in taps of 4,096 frames, on a
// stream, with the levels of the last 50 buffers for a level meter. A second
// start while recording fails with alreadyRecording; a consumer that stops
// reading stops the recorder. The levels are cleared at each start and kept
// after a stop. Main thread.

#include "Velmora/Speech/MicrophoneInput.h"
#include "Velmora/Speech/SpeechRecorder.h"
#include "Velmora/Speech/TranscriptionPipelineProtocol.h"

#include <QList>
#include <QObject>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace velmora {

class CaptureTap;

class RealtimeAudioPower : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList levels READ levels NOTIFY volumesChanged)
public:
    using QObject::QObject;
    const QList<float> &volumes() const { return m_volumes; }
    // Equal lists notify nobody.
    void setVolumes(QList<float> volumes);
    void append(float level);
    // Non-finite levels clamped for a view, as AudioEngineState's.
    QVariantList levels() const;

Q_SIGNALS:
    void volumesChanged();

private:
    QList<float> m_volumes;
};

class RealtimeRecordingState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(velmora::RealtimeAudioPower *power READ power CONSTANT)
public:
    enum class State { idle, starting, recording, finished };
    Q_ENUM(State)

    explicit RealtimeRecordingState(QObject *parent = nullptr) : QObject(parent), m_power(new RealtimeAudioPower(this)) {}
    RealtimeAudioPower *power() const { return m_power; }
    bool isRecording() const { return m_isRecording; }
    void setRecording(bool recording);

Q_SIGNALS:
    void isRecordingChanged();

private:
    RealtimeAudioPower *m_power;
    bool m_isRecording = false;
};

class RealtimeAudioRecorder : public QObject {
    Q_OBJECT
public:
    using MakeInput = std::function<std::unique_ptr<MicrophoneInput>()>;

    // No makeInput: the capture microphone of the voice module (float).
    explicit RealtimeAudioRecorder(RealtimeRecordingState *state, MakeInput makeInput = {}, QObject *parent = nullptr);
    ~RealtimeAudioRecorder() override;

    // The buffers, unchanged. Throws RecordingError::alreadyRecording.
    QCoro::Task<AudioBufferStream> start();
    QCoro::Task<> stop();

private:
    void end();

    RealtimeRecordingState *m_state;
    MakeInput m_makeInput;
    std::unique_ptr<MicrophoneInput> m_input;
    std::unique_ptr<CaptureTap> m_tap;
    std::optional<ChannelProducer<CapturedAudioBuffer>> m_continuation;
};

} // namespace velmora
