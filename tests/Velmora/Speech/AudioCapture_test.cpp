/*
 * Exercises the capture side of speech input: sample-rate conversion, level measurement, the level
 * history a view reads, and the two classes that turn microphone taps into an AudioBufferStream.
 * Those tests pass a factory that builds a FeedMicrophone and keep its shared state, so they can
 * push samples in and see the device stop after the recorder has taken ownership. Control runs
 * start, feed, stop, then read, because buffers queued before a stop stay readable.
 * ObservableAudioEngine delivers recognizer-format buffers, while RealtimeAudioRecorder leaves the
 * sample rate alone. State that may settle later is polled with spinUntil.
 */
#include "Velmora/Speech/AudioConverter.h"
#include "Velmora/Speech/ObservableAudioEngine.h"
#include "Velmora/Speech/RealtimeAudioRecorder.h"

#include "../../support/Await.h"
#include "SpeechTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmora {
namespace {

TEST(AudioConverter, OutputCapacityOfATap)
{
    struct Case {
        int frames;
        double rate;
        int capacity;
    };
    // The expected values are the whole part of frames * 16000 / rate, plus one spare frame: 4096
    // * 16000 / 48000 = 1365.33 gives 1366. The 16000 and zero-frame cases tell this apart from
    // rounding up, which would give 4096 and 0.
    for (const Case c : {Case{4096, 48000, 1366}, Case{4096, 44100, 1487}, Case{4096, 16000, 4097}, Case{0, 48000, 1}}) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(AudioConverter::outputCapacity(c.frames, c.rate), c.capacity);
    }
}

// Builds a 48 kHz interleaved float buffer with every sample equal to value. The constructor's
// count is the capacity, so the valid length has to be set separately after filling.
AudioPCMBuffer filled(int frames, float value, int channels = 1)
{
    AudioPCMBuffer buffer({48000, channels, PCMFormat::CommonFormat::float32, true}, frames);
    std::fill(buffer.floatChannelData(), buffer.floatChannelData() + frames * channels, value);
    buffer.setFrameLength(frames);
    return buffer;
}

TEST(AudioLevel, DecibelsOfABuffer)
{
    // A constant 0.5 has a root mean square of 0.5, and 20 * log10(0.5) = -6.0206 dB.
    EXPECT_NEAR(*audioLevel(filled(4096, 0.5f)), -6.0206f, 0.001f);
    EXPECT_TRUE(std::isinf(*audioLevel(filled(4096, 0.0f))));
    EXPECT_LT(*audioLevel(filled(4096, 0.0f)), 0.0f);
    // No frames gives NaN, distinct from the negative infinity of real silence; a format that is
    // not float gives no value at all.
    EXPECT_TRUE(std::isnan(*audioLevel(filled(0, 0.5f))));
    AudioPCMBuffer int16(PCMFormat::recognizerFormat(), 16);
    int16.setFrameLength(16);
    EXPECT_FALSE(audioLevel(int16).has_value());
}

TEST(AudioEngineState, KeepsTheLastFiftyLevelsAndClampsWhatAViewSees)
{
    AudioEngineState state;
    // Appends 0, -1, ... -50. The 51st value pushes out the oldest, so the history starts at -1.
    for (int i = 0; i < 51; ++i)
        state.appendPower(float(-i));
    ASSERT_EQ(state.power().size(), 50);
    EXPECT_EQ(state.power().first(), -1.0f);
    EXPECT_EQ(state.power().last(), -50.0f);
    state.appendPower(-INFINITY);
    state.appendPower(NAN);
    const QVariantList levels = state.levels();
    // The two newest entries are the infinite and NaN levels. levels() replaces both with the
    // floor, so a view gets finite numbers to draw.
    EXPECT_EQ(levels.at(48).toFloat(), AudioEngineState::silenceFloor);
    EXPECT_EQ(levels.at(49).toFloat(), AudioEngineState::silenceFloor);
}

TEST(AudioConverter, KeepsATonesPitchAndLoudnessAcrossTaps)
{
    // One converter serves all the taps, because the resampling filter carries samples over from
    // one tap to the next; a new one per tap would break the tone at each boundary.
    auto converter = AudioConverter::make({48000, 2, PCMFormat::CommonFormat::float32, true});
    ASSERT_TRUE(converter);
    const std::vector<float> mono = test::sine(48000, 48000, 440.0);
    std::vector<std::int16_t> out;
    for (int start = 0; start + 4096 <= 48000; start += 4096) {
        AudioPCMBuffer tap({48000, 2, PCMFormat::CommonFormat::float32, true}, 4096);
        for (int i = 0; i < 4096; ++i)
            tap.floatChannelData()[2 * i] = tap.floatChannelData()[2 * i + 1] = mono[std::size_t(start + i)];
        tap.setFrameLength(4096);
        AudioPCMBuffer converted(PCMFormat::recognizerFormat(), AudioConverter::outputCapacity(4096, 48000));
        ASSERT_TRUE(converter->convert(tap, converted));
        EXPECT_LE(converted.frameLength(), 1366);
        out.insert(out.end(), converted.int16ChannelData(), converted.int16ChannelData() + converted.frameLength());
    }
    // 11 taps of 4,096 frames hold 0.9387 s: about 15,019 frames at 16 kHz, less the filter's delay.
    EXPECT_NEAR(double(out.size()), 15019.0, 40.0);
    // Past the filter's start: rising zero crossings 440 times a second, amplitude 0.5.
    int crossings = 0;
    double peak = 0;
    // The first 1000 output frames are skipped so that the filter's start-up affects neither the
    // count nor the peak.
    for (std::size_t i = 1000; i + 1 < out.size(); ++i) {
        if (out[i] < 0 && out[i + 1] >= 0)
            ++crossings;
        peak = std::max(peak, std::abs(double(out[i])) / 32767.0);
    }
    // The loop compares size - 1001 neighbouring pairs, which is the time span the crossings
    // cover. That is about 0.88 s, so one crossing more or less moves the result by roughly 1.1
    // Hz, inside the tolerance of 3.
    const double seconds = double(out.size() - 1001) / 16000.0;
    EXPECT_NEAR(crossings / seconds, 440.0, 3.0);
    EXPECT_NEAR(peak, 0.5, 0.02);
}

TEST(AudioConverter, RefusesWhatItCannotConvert)
{
    EXPECT_FALSE(AudioConverter::make({48000, 1, PCMFormat::CommonFormat::int16, true}));
    EXPECT_FALSE(AudioConverter::make({0, 1, PCMFormat::CommonFormat::float32, true}));
}

// Takes the stream by value so that the coroutine frame owns it until the end is reached.
QCoro::Task<std::vector<CapturedAudioBuffer>> drain(AudioBufferStream stream)
{
    std::vector<CapturedAudioBuffer> all;
    while (std::optional<CapturedAudioBuffer> buffer = co_await stream.next())
        all.push_back(std::move(*buffer));
    co_return all;
}

TEST(ObservableAudioEngine, DeliversTapsConvertedAndMeasured)
{
    std::shared_ptr<test::FeedMicrophone::Shared> mic;
    ObservableAudioEngine engine([&] {
        auto input = std::make_unique<test::FeedMicrophone>(48000, 1);
        mic = input->shared();
        return input;
    });
    AudioBufferStream stream = test::await(engine.start());
    EXPECT_TRUE(engine.isRecording());
    EXPECT_EQ(engine.state()->status(), AudioEngineState::Status::recording);
    // Two and a half taps: two reach the stream, the half waits for more.
    test::feed(mic, test::sine(4096 * 2 + 2048, 48000, 300.0));
    test::await(engine.stop());
    const std::vector<CapturedAudioBuffer> buffers = test::await(drain(std::move(stream)));
    ASSERT_EQ(buffers.size(), 2u);
    EXPECT_EQ(buffers[0].buffer->format(), PCMFormat::recognizerFormat());
    // Times count microphone frames, not converted ones: the second tap starts at 4096, although
    // the first became only about 1365 frames at 16 kHz.
    EXPECT_EQ(buffers[1].time.sampleTime, 4096);
    EXPECT_EQ(engine.state()->power().size(), 2);
    // The root mean square is 0.5 / sqrt(2) = 0.3536, which is -9.03 dB.
    EXPECT_NEAR(engine.state()->power().first(), -9.03f, 0.05f); // a sine of amplitude 0.5
    EXPECT_TRUE(mic->stopped);
    ASSERT_TRUE(test::spinUntil([&] { return engine.state()->status() == AudioEngineState::Status::idle; }));
    test::await(engine.stop()); // a second stop does nothing
    EXPECT_FALSE(engine.isRecording());
}

TEST(ObservableAudioEngine, AbandonedStreamReleasesTheMicrophone)
{
    std::shared_ptr<test::FeedMicrophone::Shared> mic;
    ObservableAudioEngine engine([&] {
        auto input = std::make_unique<test::FeedMicrophone>(44100, 2);
        mic = input->shared();
        return input;
    });
    {
        // The stream is destroyed unread at the end of this block, and that alone has to stop the
        // engine; stop() is not called.
        AudioBufferStream stream = test::await(engine.start());
    }
    ASSERT_TRUE(test::spinUntil([&] { return engine.state()->status() == AudioEngineState::Status::idle; }));
    EXPECT_TRUE(mic->stopped);
    EXPECT_FALSE(engine.isRecording());
}

TEST(ObservableAudioEngine, StartFailures)
{
    // The microphone's own format reaches the converter, which takes float samples only, so
    // start() throws and the state is idle again.
    ObservableAudioEngine int16([] { return std::make_unique<test::FeedMicrophone>(16000, 1, QAudioFormat::Int16); });
    try {
        test::await(int16.start());
        ADD_FAILURE() << "an Int16 microphone cannot feed the converter";
    } catch (const AudioEngineError &error) {
        EXPECT_EQ(error.kind(), AudioEngineError::Kind::audioConverterCreationFailed);
    }
    EXPECT_EQ(int16.state()->status(), AudioEngineState::Status::idle);

    ObservableAudioEngine refused([] {
        auto input = std::make_unique<test::FeedMicrophone>(48000, 1);
        input->shared()->failure = QStringLiteral("No microphone was found.");
        return input;
    });
    try {
        test::await(refused.start());
        ADD_FAILURE() << "the device's failure must reach the caller";
    } catch (const AudioDeviceError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("No microphone was found."));
    }
    EXPECT_FALSE(refused.isRecording());
}

TEST(RealtimeAudioRecorder, RawBuffersLevelsAndItsEnds)
{
    // Declared before the recorder, which holds a pointer to it, so that it is destroyed after the
    // recorder.
    RealtimeRecordingState state;
    std::shared_ptr<test::FeedMicrophone::Shared> mic;
    RealtimeAudioRecorder recorder(&state, [&] {
        auto input = std::make_unique<test::FeedMicrophone>(48000, 1);
        mic = input->shared();
        return input;
    });
    AudioBufferStream stream = test::await(recorder.start());
    EXPECT_TRUE(state.isRecording());
    EXPECT_THROW(test::await(recorder.start()), RecordingError);
    test::feed(mic, std::vector<float>(4096 * 2, 0.5f));
    const std::optional<CapturedAudioBuffer> first = test::next(stream);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->buffer->format().sampleRate, 48000.0) << "no conversion";
    EXPECT_EQ(first->buffer->frameLength(), 4096);
    // Both levels are present although one buffer has been read: levels follow the taps, not the
    // consumer.
    ASSERT_EQ(state.power()->volumes().size(), 2);
    EXPECT_NEAR(state.power()->volumes().first(), -6.02f, 0.01f);
    test::await(recorder.stop());
    EXPECT_FALSE(state.isRecording());
    EXPECT_TRUE(mic->stopped);
    EXPECT_TRUE(test::next(stream)); // the second buffer, then the end
    EXPECT_FALSE(test::next(stream));
    EXPECT_EQ(state.power()->volumes().size(), 2) << "the levels stay after a stop";

    // A consumer that leaves stops it.
    {
        AudioBufferStream again = test::await(recorder.start());
        EXPECT_TRUE(state.power()->volumes().isEmpty()) << "cleared at each start";
    }
    ASSERT_TRUE(test::spinUntil([&] { return !state.isRecording(); }));
}

} // namespace
} // namespace velmora
