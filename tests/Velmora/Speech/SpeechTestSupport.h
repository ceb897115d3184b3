#pragma once

// Scripted stand-ins for the speech tests: a microphone the test feeds with
// float samples, and an on-device engine that answers with scripted texts.

#include "Threading/Cancellation.h"
#include "Threading/EventChannel.h"
#include "../../support/Await.h"
#include "Velmora/Speech/MicrophoneInput.h"
#include "Velmora/Speech/OnDeviceSpeechEngine.h"
#include "Velmora/Speech/SpeechRecognizerChunk.h"

#include <QIODevice>

#include <cmath>
#include <numbers>
#include <vector>

namespace velmora::test {

class FeedMicrophone : public MicrophoneInput {
public:
    struct Shared {
        QIODevice *sink = nullptr;
        bool started = false;
        bool stopped = false;
        QString failure;
    };

    FeedMicrophone(int sampleRate, int channels, QAudioFormat::SampleFormat sampleFormat = QAudioFormat::Float)
        : m_shared(std::make_shared<Shared>())
    {
        m_format.setSampleRate(sampleRate);
        m_format.setChannelCount(channels);
        m_format.setSampleFormat(sampleFormat);
    }

    std::shared_ptr<Shared> shared() const { return m_shared; }

    QAudioFormat format() const override { return m_format; }
    bool start(QIODevice *sink, QString *error) override
    {
        if (!m_shared->failure.isEmpty()) {
            *error = m_shared->failure;
            return false;
        }
        m_shared->sink = sink;
        m_shared->started = true;
        return true;
    }
    void stop() override
    {
        m_shared->sink = nullptr;
        m_shared->stopped = true;
    }

private:
    QAudioFormat m_format;
    std::shared_ptr<Shared> m_shared;
};

// The next value of a channel, awaited by spinning the event loop.
template<typename T>
std::optional<T> next(EventChannel<T> &channel)
{
    auto task = [](EventChannel<T> &c) -> QCoro::Task<std::optional<T>> { co_return co_await c.next(); };
    return await(task(channel));
}

// Reads a chunk stream to its end into out (for a test that watches it grow).
inline QCoro::Task<> collect(EventChannel<SpeechRecognizerChunk> &stream, std::vector<SpeechRecognizerChunk> &out)
{
    for (;;) {
        std::optional<SpeechRecognizerChunk> chunk = co_await stream.next();
        if (!chunk)
            break;
        out.push_back(*chunk);
    }
}

inline void feed(const std::shared_ptr<FeedMicrophone::Shared> &mic, const std::vector<float> &samples)
{
    if (mic->sink)
        mic->sink->write(reinterpret_cast<const char *>(samples.data()), qint64(samples.size() * sizeof(float)));
}

inline std::vector<float> sine(int frames, double rate, double frequency, float amplitude = 0.5f)
{
    std::vector<float> samples(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[std::size_t(i)] = amplitude * float(std::sin(2.0 * std::numbers::pi * frequency * i / rate));
    return samples;
}

// Answers every pass with "words <n>" (n counting passes) and records the
// lengths it was given.
class ScriptedEngine : public OnDeviceSpeechEngine {
public:
    bool available = true;
    QStringList languages{QStringLiteral("en")};
    std::vector<std::size_t> lengths;
    std::vector<bool> partialFlags;
    std::exception_ptr failure;

    bool isAvailable() const override { return available; }
    std::optional<QString> language(const QLocale &locale) const override
    {
        const QString code = locale.name().section(QLatin1Char('_'), 0, 0);
        if (languages.contains(code))
            return code;
        return std::nullopt;
    }
    QCoro::Task<QString> transcribe(std::vector<float> samples, QString, bool partial, std::stop_token stop) override
    {
        throwIfCancelled(stop);
        if (failure)
            std::rethrow_exception(failure);
        lengths.push_back(samples.size());
        partialFlags.push_back(partial);
        co_return QStringLiteral("words %1").arg(lengths.size());
    }
};

} // namespace velmora::test
