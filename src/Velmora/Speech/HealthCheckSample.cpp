/*
 * Decodes a WAV resource to float samples, converts them to the recognizer's format and returns
 * the result as raw Int16 bytes. A file that cannot be read and a conversion that fails both end
 * in nullopt.
 */
#include "Velmora/Speech/HealthCheckSample.h"

#include "ElevenLabs/ElevenLabsHealthChecker.h"
#include "Velmora/Speech/AudioConverter.h"
#include "Velmora/Speech/WavFile.h"

namespace velmora {

std::optional<QByteArray> healthCheckSample(const QString &resource)
{
    QString why;
    const std::optional<WavAudio> wav = readWavFile(resource, &why);
    if (!wav)
        return std::nullopt;
    const PCMFormat input{double(wav->format.sampleRate), wav->format.channelCount, PCMFormat::CommonFormat::float32, true};
    // The sample count covers all channels together, so 32000 samples in 2 channels are 16000
    // frames.
    const int frames = int(wav->samples.size() / std::size_t(wav->format.channelCount));
    AudioPCMBuffer captured(input, frames);
    std::copy(wav->samples.begin(), wav->samples.end(), captured.floatChannelData());
    captured.setFrameLength(frames);
    // The output is sized from the input rate, since resampling changes the number of frames.
    AudioPCMBuffer converted(PCMFormat::recognizerFormat(), AudioConverter::outputCapacity(frames, input.sampleRate));
    const std::unique_ptr<AudioConverter> converter = AudioConverter::make(input);
    if (!converter || !converter->convert(captured, converted))
        return std::nullopt;
    // Little-endian on every machine this runs on, as the service wants.
    return QByteArray(reinterpret_cast<const char *>(converted.int16ChannelData()), qsizetype(converted.frameLength()) * 2);
}

void installHealthCheckSample()
{
    ElevenLabsHealthChecker::setSampleLoader([] { return healthCheckSample(); });
}

} // namespace velmora
