// Speech benchmarks, a driver run by scripts/bench-speech.sh beside
// whisper.cpp's own command-line program built from the same source:
//
//   bench_speech transcribe MODEL CLIP.wav THREADS RUNS
//       whisper in Velmora (through its module, model loaded once) on a
//       recording, the best of RUNS, in milliseconds.
//   bench_speech partials MODEL CLIP.wav THREADS
//       the recording fed in real time (100 ms buffers) to the on-device
//       recognizer: how far each partial result trails the audio it covers.
//   bench_speech voice
//       the system voice: from handing over a text to speaking.
#include "Velmora/Speech/AudioConverter.h"
#include "Velmora/Speech/LiveSpeechRecognizer.h"
#include "Velmora/Speech/OnDeviceSpeechEngine.h"
#include "Velmora/Speech/VoiceModule.h"
#include "Velmora/Speech/WavFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace velmora;

namespace {

// Returns the clip as mono float samples at 16 kHz. A file that already has that form is passed
// through untouched; others go through AudioConverter. An unreadable file ends the process with
// status 2, so callers get no error to check.
std::vector<float> load16k(const QString &path)
{
    QString why;
    const std::optional<WavAudio> wav = readWavFile(path, &why);
    if (!wav) {
        std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(path), qPrintable(why));
        std::exit(2);
    }
    const PCMFormat input{double(wav->format.sampleRate), wav->format.channelCount, PCMFormat::CommonFormat::float32, true};
    if (wav->format.sampleRate == 16000 && wav->format.channelCount == 1)
        return wav->samples;
    // The sample vector counts all channels together: 96,000 samples in stereo are 48,000 frames.
    const int frames = int(wav->samples.size() / std::size_t(wav->format.channelCount));
    AudioPCMBuffer captured(input, frames);
    std::copy(wav->samples.begin(), wav->samples.end(), captured.floatChannelData());
    captured.setFrameLength(frames);
    // The output buffer is sized before converting, because a change of rate changes the frame
    // count; the loop below then goes by the frames actually written.
    AudioPCMBuffer out(PCMFormat::recognizerFormat(), AudioConverter::outputCapacity(frames, input.sampleRate));
    AudioConverter::make(input)->convert(captured, out);
    std::vector<float> samples(std::size_t(out.frameLength()));
    // Scales 16-bit values to floats: -32768 becomes -1.0 and 16384 becomes 0.5.
    for (int i = 0; i < out.frameLength(); ++i)
        samples[std::size_t(i)] = out.int16ChannelData()[i] / 32768.0f;
    return samples;
}

// Lets plain code wait for a coroutine: a small driver awaits the task and stores its value, while
// this thread keeps processing events until the driver is done. Timers and handlers on this thread
// therefore run during the wait, which partials() depends on to feed its audio.
template<typename T>
T runTask(QCoro::Task<T> task)
{
    std::optional<T> result;
    // Captures nothing: the task and the result's address go in as parameters, which are kept in
    // the coroutine's own frame across suspensions.
    auto drive = [](QCoro::Task<T> t, std::optional<T> &out) -> QCoro::Task<> { out = co_await std::move(t); };
    QCoro::Task<> driving = drive(std::move(task), result);
    while (!driving.isReady())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return std::move(*result);
}

int transcribe(const QString &model, const QString &clip, int threads, int runs)
{
    const std::vector<float> samples = load16k(clip);
    auto engine = OnDeviceSpeechEngine::whisper(model, threads);
    // An untimed pass over the first 1,600 samples (0.1 s), so that loading the model does not
    // count in the first run.
    runTask(engine->transcribe(std::vector<float>(samples.begin(), samples.begin() + 1600), QStringLiteral("en"), false, {})); // loads the model
    qint64 best = -1;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        const QString text = runTask(engine->transcribe(samples, QStringLiteral("en"), false, {}));
        const qint64 ms = timer.elapsed();
        // -1 means no run yet. Runs of 820, 790 and 805 ms leave 820, 790 and 790 here.
        best = best < 0 ? ms : std::min(best, ms);
        std::fprintf(stderr, "run %d: %lld ms (%lld characters)\n", i + 1, static_cast<long long>(ms),
                     static_cast<long long>(text.size()));
    }
    // The figure alone goes to standard output; the single runs go to standard error.
    std::printf("velmora_transcribe_ms %lld\n", static_cast<long long>(best));
    return 0;
}

// Times each pass of the engine it wraps: how much audio it saw, when it ended.
class TimedEngine : public OnDeviceSpeechEngine {
public:
    struct Pass {
        double audioSeconds;
        // Milliseconds on the clock shared with partials(), so it can be compared directly with
        // the times the buffers went in.
        qint64 doneAt;
        bool partial;
    };
    TimedEngine(std::shared_ptr<OnDeviceSpeechEngine> inner, const QElapsedTimer &clock) : m_inner(std::move(inner)), m_clock(clock) {}
    bool isAvailable() const override { return m_inner->isAvailable(); }
    std::optional<QString> language(const QLocale &locale) const override { return m_inner->language(locale); }
    QCoro::Task<QString> transcribe(std::vector<float> samples, QString language, bool partial, std::stop_token stop) override
    {
        // Taken before the samples are moved into the inner engine, after which their size says
        // nothing.
        const double seconds = double(samples.size()) / 16000.0;
        QCoro::Task<QString> pass = m_inner->transcribe(std::move(samples), language, partial, stop);
        QString text = co_await std::move(pass);
        // Recorded only once the inner pass has finished, so doneAt includes the whole inference.
        passes.push_back({seconds, m_clock.elapsed(), partial});
        co_return text;
    }
    std::vector<Pass> passes;

private:
    std::shared_ptr<OnDeviceSpeechEngine> m_inner;
    // A reference, not a copy: the clock must outlive the engine, and it may be started after the
    // engine is made.
    const QElapsedTimer &m_clock;
};

// A timer feeds the clip at the pace of live audio while the recognizer runs its passes through
// TimedEngine. Afterwards each partial pass is matched with the buffer that completed its audio,
// and the lag is the time between the two.
int partials(const QString &model, const QString &clip, int threads)
{
    const std::vector<float> samples = load16k(clip);
    QElapsedTimer clock;
    auto whisper = OnDeviceSpeechEngine::whisper(model, threads);
    // Runs on the bare engine, before the wrapper exists, so this pass is not among those
    // measured.
    runTask(whisper->transcribe(std::vector<float>(1600, 0.0f), QStringLiteral("en"), true, {})); // loads the model
    auto timed = std::make_shared<TimedEngine>(whisper, clock);
    QTemporaryDir folder;
    SystemRecognizerOptions options;
    options.engine = timed;
    options.recordingsFolder = folder.path();
    LiveSpeechRecognizer recognizer(QLocale(QStringLiteral("en_US")), options);
    auto [audio, producer] = AudioBufferStream::create();
    SpeechChunkStream stream = runTask(recognizer.streaming(std::move(audio)));
    // Started once the stream is set up, so the setup is not part of any time.
    clock.start();
    // 100 ms of audio every 100 ms, as the microphone delivers it.
    std::size_t fed = 0;
    QTimer feeder;
    feeder.setInterval(100);
    feeder.setTimerType(Qt::PreciseTimer);
    std::vector<qint64> fedAt; // when each 100 ms buffer went in
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        // The tick after the last buffer closes the audio; that lets the recognizer finish and the
        // drain below come to its end.
        if (fed >= samples.size()) {
            feeder.stop();
            producer.finish();
            return;
        }
        // The last buffer may be short: 4,000 samples go in as 1,600, 1,600 and 800.
        const std::size_t n = std::min<std::size_t>(1600, samples.size() - fed);
        std::vector<std::int16_t> pcm(n);
        // Clamped first, since a sample beyond full scale would not fit in 16 bits.
        for (std::size_t i = 0; i < n; ++i)
            pcm[i] = std::int16_t(std::clamp(samples[fed + i], -1.0f, 1.0f) * 32767.0f);
        producer.yield(CapturedAudioBuffer{makeRecognizerBuffer(pcm.data(), int(n)), {}});
        fed += n;
        // Entry k is the time at which the audio up to (k + 1) * 100 ms was in.
        fedAt.push_back(clock.elapsed());
    });
    feeder.start();
    auto drain = [](SpeechChunkStream &s) -> QCoro::Task<int> {
        int count = 0;
        for (;;) {
            std::optional<SpeechRecognizerChunk> chunk = co_await s.next();
            if (!chunk)
                break;
            ++count;
        }
        co_return count;
    };
    // Waiting here also runs the event loop that fires the feeder.
    const int chunks = runTask(drain(stream));
    std::vector<qint64> lags;
    for (const TimedEngine::Pass &pass : timed->passes) {
        if (!pass.partial)
            continue;
        // Finds the buffer that held the last of the pass's audio. For 1.25 s, ceil(12.5) is 13,
        // so index 12, the buffer covering 1.2 to 1.3 s. The min keeps the index within the
        // buffers fed.
        const std::size_t buffer = std::min(fedAt.size(), std::size_t(std::ceil(pass.audioSeconds * 10.0))) - 1;
        lags.push_back(pass.doneAt - fedAt[buffer]);
    }
    std::sort(lags.begin(), lags.end());
    if (lags.empty()) {
        std::fprintf(stderr, "no partial pass\n");
        return 1;
    }
    std::printf("partial_passes %zu chunks %d\n", lags.size(), chunks);
    // With an even count this takes the upper of the two middle values: the third of four.
    std::printf("partial_lag_ms median %lld max %lld\n", static_cast<long long>(lags[lags.size() / 2]),
                static_cast<long long>(lags.back()));
    return 0;
}

// Speaks one sentence five times and takes the time from say() to the first speaking state. Each
// round waits for the voice to be ready again, so that one utterance does not delay the next.
int voiceLatency()
{
    QString failure;
    std::unique_ptr<SystemSpeechVoice> voice = voice::systemSpeechVoice(&failure);
    if (!voice) {
        std::fprintf(stderr, "no system voice: %s\n", qPrintable(failure));
        return 1;
    }
    std::vector<qint64> samples;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        qint64 speakingAt = -1;
        bool ready = false;
        voice->setStateHandler([&](SystemSpeechVoice::State state) {
            // Only the first speaking report counts; later ones in the same utterance leave the
            // time alone.
            if (state == SystemSpeechVoice::State::speaking && speakingAt < 0)
                speakingAt = timer.elapsed();
            // Ready counts only after speaking, so a ready state reported before the speech starts
            // does not end the wait.
            if (state == SystemSpeechVoice::State::ready && speakingAt >= 0)
                ready = true;
        });
        timer.start();
        voice->say(QStringLiteral("Hello, this is the system voice."), QString(), QStringLiteral("en-US"), 0.5);
        QElapsedTimer guard;
        guard.start();
        // Gives up after 20 s. A round in which speech never began adds no sample, while one that
        // began but did not finish still counts.
        while (!ready && guard.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        if (speakingAt >= 0)
            samples.push_back(speakingAt);
    }
    // The handler refers to locals of the last round, which no longer exist, so it is removed
    // before anything can call it.
    voice->setStateHandler({});
    if (samples.empty())
        return 1;
    std::sort(samples.begin(), samples.end());
    std::printf("system_voice_start_ms median %lld max %lld\n", static_cast<long long>(samples[samples.size() / 2]),
                static_cast<long long>(samples.back()));
    return 0;
}

} // namespace

// Picks the mode by its first argument and ignores surplus ones. The status is 2 for wrong usage
// and 1 when a mode ran but got no figures.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 6 && args[1] == QLatin1String("transcribe"))
        return transcribe(args[2], args[3], args[4].toInt(), args[5].toInt());
    if (args.size() >= 5 && args[1] == QLatin1String("partials"))
        return partials(args[2], args[3], args[4].toInt());
    if (args.size() >= 2 && args[1] == QLatin1String("voice"))
        return voiceLatency();
    std::fprintf(stderr, "usage: bench_speech transcribe MODEL CLIP THREADS RUNS | partials MODEL CLIP THREADS | voice\n");
    return 2;
}
