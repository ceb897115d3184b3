// The system recognizer on the real whisper.cpp engine (through its module),
// with a random-weight model of a real shape and espeak-ng speech: partial
// results while audio streams, exactly one final one, the recording reported
// once, and a consumer that leaves ends the passes.
#include "Velmora/Speech/AudioConverter.h"
#include "Velmora/Speech/LiveSpeechRecognizer.h"
#include "Velmora/Speech/WavFile.h"

#include "SpeechTestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// espeak-ng's speech of text at 16 kHz mono, in buffers of 100 ms.
std::vector<CapturedAudioBuffer> spoken(const QString &text, const QString &folder)
{
    // The speech is written to a WAV file, read back at the file's own rate, cut into tenths of a
    // second and converted piece by piece to the recognizer's format, as a live tap would deliver
    // it.
    const QString path = folder + QStringLiteral("/speech.wav");
    QProcess espeak;
    espeak.start(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QStringLiteral("en"), QStringLiteral("-w"), path, text});
    // waitForFinished() is also false when the program could not be started or takes longer than
    // 30 seconds. ADD_FAILURE() does not leave the function, so each failure returns an empty list
    // itself.
    if (!espeak.waitForFinished(30000) || espeak.exitCode() != 0) {
        ADD_FAILURE() << "espeak-ng could not speak (run scripts/setup.sh)";
        return {};
    }
    QString why;
    const std::optional<WavAudio> wav = readWavFile(path, &why);
    if (!wav) {
        ADD_FAILURE() << why.toStdString();
        return {};
    }
    const PCMFormat input{double(wav->format.sampleRate), 1, PCMFormat::CommonFormat::float32, true};
    auto converter = AudioConverter::make(input);
    std::vector<CapturedAudioBuffer> buffers;
    // A tenth of a second in frames: at 22050 Hz that is 2205.
    const int step = wav->format.sampleRate / 10;
    for (std::size_t start = 0; start < wav->samples.size(); start += std::size_t(step)) {
        // The last piece may be shorter than a step, so the count is limited to the samples left.
        const int frames = int(std::min<std::size_t>(std::size_t(step), wav->samples.size() - start));
        AudioPCMBuffer tap(input, frames);
        std::copy_n(wav->samples.begin() + qsizetype(start), frames, tap.floatChannelData());
        // The buffer is created with a capacity; the frame length says how much of it holds audio
        // and has to be set before the conversion.
        tap.setFrameLength(frames);
        // The output buffer is sized from the input frames and rate, since the conversion changes
        // the number of frames. Each piece gets its own buffer because the captured buffers share
        // ownership of it.
        auto out = std::make_shared<AudioPCMBuffer>(PCMFormat::recognizerFormat(), AudioConverter::outputCapacity(frames, input.sampleRate));
        converter->convert(tap, *out);
        buffers.push_back({out, {}});
    }
    return buffers;
}

// Each test gets a new fixture, so recordings and the speech file land in a temporary folder that
// goes away with it. The recognizers made from options() share the fixture's engine.
struct WhisperRecognizer : ::testing::Test {
    QTemporaryDir folder;
    std::shared_ptr<OnDeviceSpeechEngine> engine = OnDeviceSpeechEngine::whisper(QStringLiteral(VELMORA_WHISPER_TEST_MODEL), 2);
    SystemRecognizerOptions options()
    {
        SystemRecognizerOptions o;
        o.engine = engine;
        o.recordingsFolder = folder.path();
        return o;
    }
};

TEST_F(WhisperRecognizer, KnowsWhisperLanguages)
{
    ASSERT_TRUE(engine->isAvailable());
    EXPECT_EQ(engine->language(QLocale(QStringLiteral("en_US"))), std::optional<QString>(QStringLiteral("en")));
    // Whisper knows Norwegian as "no", so the locale's own code nb has to be mapped rather than
    // passed on.
    EXPECT_EQ(engine->language(QLocale(QStringLiteral("nb_NO"))), std::optional<QString>(QStringLiteral("no")));
    // A language without a Whisper code gives no value, and the recognizer then refuses it in its
    // constructor, before any audio is taken.
    EXPECT_FALSE(engine->language(QLocale(QLocale::Cherokee)));
    EXPECT_THROW(LiveSpeechRecognizer(QLocale(QLocale::Cherokee), options()), LiveSpeechRecognizerError);
    // A missing model file still gives an engine object; isAvailable() is what tells that it
    // cannot be used.
    EXPECT_FALSE(OnDeviceSpeechEngine::whisper(folder.filePath(QStringLiteral("none.bin")))->isAvailable());
}

TEST_F(WhisperRecognizer, StreamsPartialsThenOneFinalThenTheRecording)
{
    const std::vector<CapturedAudioBuffer> speech = spoken(QStringLiteral("hello this is a test of dictation"), folder.path());
    ASSERT_FALSE(speech.empty());
    SystemRecognizerOptions o = options();
    o.partialStepMilliseconds = 400;
    LiveSpeechRecognizer recognizer(QLocale(QStringLiteral("en_US")), o);
    QStringList saved;
    recognizer.setFileSavedCallback([&](const QString &path) { saved.append(path); });
    auto [audio, producer] = AudioBufferStream::create();
    SpeechChunkStream stream = test::await(recognizer.streaming(std::move(audio)));
    std::vector<SpeechRecognizerChunk> chunks;
    // Reading starts before the first buffer is sent, so partial results are collected while the
    // audio is still coming in.
    QCoro::Task<> reading = test::collect(stream, chunks);
    // Audio arrives in real time's order, faster than real time.
    for (const CapturedAudioBuffer &buffer : speech) {
        producer.yield(buffer);
        // Each buffer holds 100 ms of speech but takes about 15 ms here. Spinning also runs the
        // event loop, so results can be delivered between buffers.
        test::spinFor(std::chrono::milliseconds(15));
    }
    // Checked before the audio is finished, so what has arrived by now can only be a partial
    // result.
    ASSERT_TRUE(test::spinUntil([&] { return !chunks.empty(); })) << "a partial result while the audio streams";
    producer.finish();
    ASSERT_TRUE(test::spinUntil([&] { return reading.isReady(); }, std::chrono::seconds(60)));
    // At least one partial and the final one.
    ASSERT_GE(chunks.size(), 2u);
    // Written as i + 1 < size so that an unsigned size is not decreased; the last chunk is left
    // out because it alone may be final.
    for (std::size_t i = 0; i + 1 < chunks.size(); ++i)
        EXPECT_FALSE(chunks[i].isFinal);
    EXPECT_TRUE(chunks.back().isFinal);
    ASSERT_EQ(saved.size(), 1);
    QString why;
    const std::optional<WavAudio> wav = readWavFile(saved.first(), &why);
    ASSERT_TRUE(wav);
    // The recording has the recognizer's rate of 16000 Hz, not the rate of the speech file that
    // was converted.
    EXPECT_EQ(wav->format.sampleRate, 16000);

    // The recording, recognized again as a file: one final chunk.
    const std::vector<SpeechRecognizerChunk> again = [&] {
        std::vector<SpeechRecognizerChunk> out;
        SpeechChunkStream file = test::await(recognizer.transcribe(saved.first()));
        test::await(test::collect(file, out));
        return out;
    }();
    ASSERT_FALSE(again.empty());
    EXPECT_TRUE(again.back().isFinal);
}

TEST_F(WhisperRecognizer, AConsumerThatLeavesCancelsThePass)
{
    const std::vector<CapturedAudioBuffer> speech = spoken(QStringLiteral("a longer sentence so that a pass takes a while"), folder.path());
    LiveSpeechRecognizer recognizer(QLocale(QStringLiteral("en_US")), options());
    int saved = 0;
    recognizer.setFileSavedCallback([&](const QString &) { ++saved; });
    auto [audio, producer] = AudioBufferStream::create();
    {
        // The stream lives only in this block, so leaving it is how the consumer goes away, while
        // the audio producer is still open.
        SpeechChunkStream stream = test::await(recognizer.streaming(std::move(audio)));
        for (const CapturedAudioBuffer &buffer : speech)
            producer.yield(buffer);
        test::spinFor(std::chrono::milliseconds(30)); // a pass is under way
    }
    // The audio ends only after the reader has gone. The recording must still be saved and
    // reported, although nobody takes the recognized text any more.
    producer.finish();
    ASSERT_TRUE(test::spinUntil([&] { return saved == 1; }));
}

} // namespace
} // namespace velmora
