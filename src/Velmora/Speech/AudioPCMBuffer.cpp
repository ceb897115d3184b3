/*
 * Allocates zeroed storage for the one sample type the format names and hands out typed pointers
 * to it. Capacity is fixed at construction while the frame length starts at 0, so a writer fills
 * the samples and then sets the length, as makeRecognizerBuffer() does.
 */
#include "Velmora/Speech/AudioPCMBuffer.h"

#include <algorithm>
#include <cstring>

namespace velmora {

AudioPCMBuffer::AudioPCMBuffer(PCMFormat format, int frameCapacity)
    : m_format(format), m_capacity(std::max(0, frameCapacity))
{
    // Counts at least one channel, and a negative capacity has already become 0; 160 stereo frames
    // take 320 samples.
    const std::size_t samples = std::size_t(m_capacity) * std::size_t(std::max(1, m_format.channelCount));
    if (m_format.commonFormat == PCMFormat::CommonFormat::int16)
        m_int16.assign(samples, 0);
    else
        m_float.assign(samples, 0.0f);
}

void AudioPCMBuffer::setFrameLength(int frames)
{
    m_frameLength = std::clamp(frames, 0, m_capacity);
}

const std::int16_t *AudioPCMBuffer::int16ChannelData() const
{
    return m_format.commonFormat == PCMFormat::CommonFormat::int16 ? m_int16.data() : nullptr;
}

std::int16_t *AudioPCMBuffer::int16ChannelData()
{
    return m_format.commonFormat == PCMFormat::CommonFormat::int16 ? m_int16.data() : nullptr;
}

const float *AudioPCMBuffer::floatChannelData() const
{
    return m_format.commonFormat == PCMFormat::CommonFormat::float32 ? m_float.data() : nullptr;
}

float *AudioPCMBuffer::floatChannelData()
{
    return m_format.commonFormat == PCMFormat::CommonFormat::float32 ? m_float.data() : nullptr;
}

std::shared_ptr<AudioPCMBuffer> makeRecognizerBuffer(const std::int16_t *samples, int count)
{
    auto buffer = std::make_shared<AudioPCMBuffer>(PCMFormat::recognizerFormat(), count);
    // With a count of zero or less samples is not read, and the result is an empty buffer.
    if (count > 0)
        std::memcpy(buffer->int16ChannelData(), samples, std::size_t(count) * sizeof(std::int16_t));
    buffer->setFrameLength(count);
    return buffer;
}

} // namespace velmora
