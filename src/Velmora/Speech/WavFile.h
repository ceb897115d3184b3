#pragma once

// The canonical 44-byte RIFF header of PCM (Int16) or float samples, and a
// reader of such files, for the recordings the speech code writes itself.

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace velmora {

struct WavFormat {
    int sampleRate = 16000;
    int channelCount = 1;
    int bytesPerSample = 2;
    bool isFloat = false;
};

constexpr qint64 wavHeaderSize = 44;

QByteArray wavHeader(const WavFormat &format, quint32 dataBytes);

struct WavAudio {
    WavFormat format;
    // The samples of all channels, interleaved, as floats in −1…1.
    std::vector<float> samples;
};

// Reads a PCM 16-bit or 32-bit float WAV file; none when it is not one
// (error set to why).
std::optional<WavAudio> readWavFile(const QString &path, QString *error);

} // namespace velmora
