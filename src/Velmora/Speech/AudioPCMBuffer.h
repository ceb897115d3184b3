#pragma once

// Captured audio as the recognizers receive it: a buffer of PCM samples with
// its format, and the capture time of the microphone buffer it came from.
// Buffers travel by shared pointer, so a relay or a fan-out hands them on
// without copying the samples.

#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <vector>

namespace velmora {

struct PCMFormat {
    enum class CommonFormat { int16, float32 };

    double sampleRate = 16000.0;
    int channelCount = 1;
    CommonFormat commonFormat = CommonFormat::int16;
    bool interleaved = true;

    // 16 kHz, one channel, signed 16-bit interleaved: what every recognizer takes.
    static PCMFormat recognizerFormat() { return {}; }
    friend bool operator==(const PCMFormat &, const PCMFormat &) = default;
};

class AudioPCMBuffer {
public:
    AudioPCMBuffer(PCMFormat format, int frameCapacity);

    const PCMFormat &format() const { return m_format; }
    int frameCapacity() const { return m_capacity; }
    int frameLength() const { return m_frameLength; }
    // Clamped to the capacity.
    void setFrameLength(int frames);
    // The step between two frames of one channel in interleaved data.
    int stride() const { return m_format.interleaved ? m_format.channelCount : 1; }

    // The samples, interleaved (channel 0 first); null when the buffer holds
    // the other sample format.
    const std::int16_t *int16ChannelData() const;
    std::int16_t *int16ChannelData();
    const float *floatChannelData() const;
    float *floatChannelData();

private:
    PCMFormat m_format;
    int m_capacity = 0;
    int m_frameLength = 0;
    std::vector<std::int16_t> m_int16;
    std::vector<float> m_float;
};

// When the microphone delivered the buffer: nanoseconds of the monotonic
// clock, and the position of its first frame in the capture's own frames.
struct AudioTime {
    qint64 hostTimeNanoseconds = 0;
    qint64 sampleTime = 0;
};

struct CapturedAudioBuffer {
    std::shared_ptr<const AudioPCMBuffer> buffer;
    AudioTime time;
};

// A mono 16 kHz Int16 buffer of the given samples, for tests and for file
// recognition that feeds a recording through the streaming path.
std::shared_ptr<AudioPCMBuffer> makeRecognizerBuffer(const std::int16_t *samples, int count);

} // namespace velmora
