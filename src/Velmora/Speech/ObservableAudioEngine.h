#pragma once

// Captures the default microphone and delivers it as the recognizers' format
// (16 kHz, one channel, signed 16-bit) on a stream, each buffer paired with
// the capture time of the microphone buffer it was converted from. Beside the
// stream it keeps an AudioEngineState with the last 50 loudness levels and
// the capture status, which waveform views draw.
//
// The microphone is read as float samples at its own rate and channel count,
// in taps of 4,096 frames; each tap is measured, then converted by one
// converter whose resampling state carries over from tap to tap. A tap that
// cannot be converted, or converts to no frames, is dropped without a report.
//
// One engine per session. Main thread. Qt Multimedia is reached through the
// voice module (loaded on first use), or through the given input in tests.

#include "Foundation/Error.h"
#include "Velmora/Speech/AudioEngineState.h"
#include "Velmora/Speech/MicrophoneInput.h"
#include "Velmora/Speech/TranscriptionPipelineProtocol.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <stop_token>

namespace velmora {

class AudioConverter;
class CaptureTap;

// The capture engine's own failures (no texts of their own: a view shows the
// generic description).
class AudioEngineError : public Error {
public:
    enum class Kind { audioSessionConfigurationFailed, audioConverterCreationFailed };
    explicit AudioEngineError(Kind kind);
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// The microphone could not be started; the device layer's reason.
class AudioDeviceError : public Error {
public:
    using Error::Error;
};

class ObservableAudioEngine : public QObject {
    Q_OBJECT
public:
    using MakeInput = std::function<std::unique_ptr<MicrophoneInput>()>;

    static constexpr int tapFrames = 4096;
    static constexpr double targetSampleRate = 16000.0;

    // No makeInput: the system's default microphone (voice::captureMicrophone).
    explicit ObservableAudioEngine(MakeInput makeInput = {}, QObject *parent = nullptr);
    ~ObservableAudioEngine() override;

    AudioEngineState *state() const { return m_state; }
    bool isRecording() const { return m_isRecording; }

    // Starts capture and returns the converted buffers. Throws
    // AudioEngineError(audioConverterCreationFailed) when the microphone's
    // format cannot be converted (nothing is started), AudioDeviceError when
    // the microphone cannot start. Dropping or cancelling the stream stops
    // capture.
    QCoro::Task<AudioBufferStream> start();
    // Ends the stream normally and releases the microphone; nothing when not recording.
    QCoro::Task<> stop();
    // Records the microphone, unconverted, into a new WAV file in the private
    // recordings folder until stop() is called or stopToken is triggered, and
    // returns the file's path. Throws AudioDeviceError when it cannot start.
    QCoro::Task<QString> recordToFile(std::stop_token stopToken = {});

private:
    void handleTap(const AudioPCMBuffer &captured, AudioTime time);
    void cleanup();

    MakeInput m_makeInput;
    AudioEngineState *m_state;
    std::unique_ptr<MicrophoneInput> m_input;
    std::unique_ptr<CaptureTap> m_tap;
    std::unique_ptr<AudioConverter> m_converter;
    std::optional<ChannelProducer<CapturedAudioBuffer>> m_streamContinuation;
    bool m_isRecording = false;
};

} // namespace velmora
