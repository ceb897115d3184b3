#pragma once

// Converts captured float audio at the device's rate and channel count to the
// recognizers' 16 kHz mono Int16, keeping its resampling state from one buffer
// to the next (a windowed-sinc low-pass, so 48 kHz speech does not alias into
// the band the recognizers listen to). One converter per capture.

#include "Velmora/Speech/AudioPCMBuffer.h"

#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class AudioConverter {
public:
    // Null when the input cannot be converted (not float, no channels, no rate).
    static std::unique_ptr<AudioConverter> make(const PCMFormat &input, double outputRate = 16000.0);

    // The output capacity for a captured buffer: frames × outputRate ÷ rate,
    // truncated, plus one (4,096 frames at 48 kHz give 1,366).
    static int outputCapacity(int frames, double inputRate, double outputRate = 16000.0);

    // Converts one captured buffer into output (whose capacity bounds what is
    // written; what does not fit stays for the next call). False on a format
    // mismatch. The output's frame length is set to the frames written.
    bool convert(const AudioPCMBuffer &input, AudioPCMBuffer &output);

private:
    AudioConverter(PCMFormat input, double outputRate);
    int resample(float *out, int maxOut);

    PCMFormat m_input;
    double m_outputRate;
    double m_step;           // input frames per output frame
    double m_cutoff;         // relative to the input's Nyquist frequency
    int m_halfTaps;
    std::vector<float> m_table; // kernel sampled at kPhases per input frame
    std::vector<float> m_history; // mono input not yet fully used
    double m_position;       // of the next output, in m_history's frames
};

// The level of a captured float buffer in dB relative to full scale: channel 0
// sampled at the buffer's stride, sum of squares ÷ frame count, 20·log10 of
// the root. Digital silence gives −∞, an empty buffer NaN; none when the
// buffer holds no float data.
std::optional<float> audioLevel(const AudioPCMBuffer &buffer);

} // namespace velmora
