/*
 * Collects raw microphone bytes and passes them on as buffers of a fixed frame count. Each write
 * is copied to the file, if one is set, and appended to m_pending; writeData cuts whole taps from
 * there and deliver wraps each for the handler.
 */
#include "Velmora/Speech/CaptureTap.h"

#include <QFile>

#include <cstring>

namespace velmora {

CaptureTap::CaptureTap(const QAudioFormat &format, int tapFrames, Handler handler)
    : m_format(format), m_tapFrames(tapFrames), m_handler(std::move(handler))
{
    m_clock.start();
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

PCMFormat CaptureTap::pcmFormat(const QAudioFormat &format)
{
    PCMFormat pcm;
    pcm.sampleRate = format.sampleRate();
    pcm.channelCount = format.channelCount();
    pcm.commonFormat = format.sampleFormat() == QAudioFormat::Float ? PCMFormat::CommonFormat::float32
                                                                   : PCMFormat::CommonFormat::int16;
    pcm.interleaved = true;
    return pcm;
}

qint64 CaptureTap::writeData(const char *data, qint64 length)
{
    if (m_file)
        m_file->write(data, length); // a failed write only loses that piece
    m_pending.append(data, length);
    const int frameBytes = m_format.bytesPerFrame();
    // Without this return a zero frame size would make tapBytes 0 and the loop below endless.
    if (frameBytes <= 0)
        return length;
    const qint64 tapBytes = qint64(m_tapFrames) * frameBytes;
    qsizetype offset = 0;
    // With 8-byte taps, 5 pending bytes and a write of 15 give two taps and leave 4 bytes for the
    // next write.
    while (m_pending.size() - offset >= tapBytes) {
        deliver(m_pending.constData() + offset, m_tapFrames);
        offset += tapBytes;
    }
    m_pending.remove(0, offset);
    return length;
}

void CaptureTap::deliver(const char *bytes, int frames)
{
    const PCMFormat format = pcmFormat(m_format);
    AudioPCMBuffer buffer(format, frames);
    const std::size_t samples = std::size_t(frames) * std::size_t(format.channelCount);
    if (format.commonFormat == PCMFormat::CommonFormat::float32 && m_format.bytesPerSample() == 4)
        std::memcpy(buffer.floatChannelData(), bytes, samples * sizeof(float));
    else if (m_format.bytesPerSample() == 2)
        std::memcpy(buffer.int16ChannelData(), bytes, samples * sizeof(std::int16_t));
    buffer.setFrameLength(frames);
    // The position is that of the tap's first frame, so m_framesSeen grows only afterwards: 0,
    // 1024, 2048 for taps of 1024.
    const AudioTime time{m_clock.nsecsElapsed(), m_framesSeen};
    m_framesSeen += frames;
    m_handler(buffer, time);
}

} // namespace velmora
