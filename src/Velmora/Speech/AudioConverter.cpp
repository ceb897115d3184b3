/*
 * Mixes each captured buffer down to mono, appends it to a history, resamples that with a
 * windowed-sinc kernel and writes clamped 16-bit samples. The kernel is computed once in the
 * constructor and read by interpolation. History and position carry over between calls, so buffers
 * must arrive in order and a converter must not serve two streams. The level measurement at the
 * end is independent of this state.
 */
#include "Velmora/Speech/AudioConverter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmora {

namespace {

constexpr int kPhases = 64;      // kernel samples per input frame
constexpr int kBaseHalfTaps = 16; // zero crossings on each side at full band

// Power series of the modified Bessel function I0: each term is the one before times (x / 2k)².
// Here x is at most 8, where 29 terms reach far beyond double precision.
double besselI0(double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 30; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

} // namespace

std::unique_ptr<AudioConverter> AudioConverter::make(const PCMFormat &input, double outputRate)
{
    // Written as !(rate > 0) so that NaN is refused too.
    if (input.commonFormat != PCMFormat::CommonFormat::float32 || input.channelCount < 1 || !(input.sampleRate > 0)
        || !(outputRate > 0))
        return nullptr;
    return std::unique_ptr<AudioConverter>(new AudioConverter(input, outputRate));
}

int AudioConverter::outputCapacity(int frames, double inputRate, double outputRate)
{
    return int(double(frames) * (outputRate / inputRate)) + 1;
}

AudioConverter::AudioConverter(PCMFormat input, double outputRate)
    : m_input(input), m_outputRate(outputRate), m_step(input.sampleRate / outputRate)
{
    // Pass band a little below the lower Nyquist frequency.
    m_cutoff = std::min(1.0, outputRate / input.sampleRate) * 0.92;
    // A narrower band needs a longer kernel: 48 kHz to 16 kHz gives a cutoff of 0.307 and 53
    // frames on each side.
    m_halfTaps = int(std::ceil(kBaseHalfTaps / m_cutoff));
    const double beta = 8.0;
    const int size = m_halfTaps * kPhases + 1;
    // The extra zero at the end lets interpolation read index + 1 at the last kernel sample.
    m_table.resize(std::size_t(size) + 1, 0.0f);
    for (int i = 0; i < size; ++i) {
        const double x = double(i) / kPhases; // input frames from the centre
        const double arg = std::numbers::pi * m_cutoff * x;
        const double sinc = x == 0.0 ? 1.0 : std::sin(arg) / arg;
        const double r = x / m_halfTaps;
        const double window = r >= 1.0 ? 0.0 : besselI0(beta * std::sqrt(1.0 - r * r)) / besselI0(beta);
        // Only one half is stored, as the kernel is symmetric. The factor m_cutoff keeps the
        // weights of one output summing to about 1, so loudness is preserved.
        m_table[std::size_t(i)] = float(m_cutoff * sinc * window);
    }
    // The first output sits at the first input frame, with silence before it.
    m_history.assign(std::size_t(m_halfTaps), 0.0f);
    m_position = m_halfTaps;
}

bool AudioConverter::convert(const AudioPCMBuffer &input, AudioPCMBuffer &output)
{
    const float *samples = input.floatChannelData();
    if (!samples || input.format().channelCount != m_input.channelCount
        || output.format().commonFormat != PCMFormat::CommonFormat::int16 || output.format().channelCount != 1) {
        output.setFrameLength(0);
        return false;
    }
    const int channels = m_input.channelCount;
    const int frames = input.frameLength();
    const bool interleaved = input.format().interleaved;
    m_history.reserve(m_history.size() + std::size_t(frames));
    for (int frame = 0; frame < frames; ++frame) {
        float sum = 0.0f;
        // Planar channels lie frameCapacity apart, not frameLength, which matters for a partly
        // filled buffer.
        for (int c = 0; c < channels; ++c)
            sum += interleaved ? samples[frame * channels + c] : samples[c * input.frameCapacity() + frame];
        m_history.push_back(sum / float(channels));
    }

    std::vector<float> converted(std::size_t(output.frameCapacity()));
    const int written = resample(converted.data(), output.frameCapacity());
    std::int16_t *out = output.int16ChannelData();
    for (int i = 0; i < written; ++i) {
        // The filter can overshoot full scale, so clamp first; 1.0 becomes 32,767, the largest
        // value that fits.
        const float scaled = std::clamp(converted[std::size_t(i)], -1.0f, 1.0f) * 32767.0f;
        out[i] = std::int16_t(std::lround(scaled));
    }
    output.setFrameLength(written);
    return true;
}

int AudioConverter::resample(float *out, int maxOut)
{
    const int available = int(m_history.size());
    int written = 0;
    while (written < maxOut) {
        const int centre = int(std::floor(m_position));
        // An output needs m_halfTaps frames to its right; until they arrive it waits for a later
        // call.
        if (centre + m_halfTaps >= available)
            break;
        const double fraction = m_position - centre;
        double acc = 0.0;
        const int first = centre - m_halfTaps + 1;
        for (int k = first; k <= centre + m_halfTaps; ++k) {
            // Distance in table steps: with fraction 0.3 the next frame is 0.7 away, or 44.8, so
            // the weight is 0.2 of entry 44 plus 0.8 of entry 45.
            const double distance = std::abs(double(k - centre) - fraction) * kPhases;
            const int index = int(distance);
            const double frac = distance - index;
            if (index + 1 >= int(m_table.size()))
                continue;
            const double weight = m_table[std::size_t(index)] * (1.0 - frac) + m_table[std::size_t(index) + 1] * frac;
            acc += weight * m_history[std::size_t(k)];
        }
        out[written++] = float(acc);
        m_position += m_step;
    }
    // Drop what no later output reaches.
    const int keepFrom = std::max(0, int(std::floor(m_position)) - m_halfTaps);
    // Position and history shift together. After a first 4,096 frames at 48 kHz the position is
    // 4,097: 4,044 frames go, 105 stay and the position is 53 again.
    if (keepFrom > 0) {
        m_history.erase(m_history.begin(), m_history.begin() + std::min(keepFrom, available));
        m_position -= keepFrom;
    }
    return written;
}

std::optional<float> audioLevel(const AudioPCMBuffer &buffer)
{
    if (buffer.format().commonFormat != PCMFormat::CommonFormat::float32)
        return std::nullopt;
    const float *samples = buffer.floatChannelData();
    const int frames = buffer.frameLength();
    const int stride = buffer.stride();
    float sum = 0.0f;
    for (int i = 0; i < frames; ++i) {
        const float sample = samples[std::size_t(i) * std::size_t(stride)];
        sum += sample * sample;
    }
    // A constant 0.1 has a mean square of 0.01 and a root of 0.1, which gives −20 dB.
    return 20.0f * std::log10(std::sqrt(sum / float(frames)));
}

} // namespace velmora
