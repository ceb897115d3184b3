/*
 * Tests the live recognizer, and the dictation service on top of it, without a sound device or a
 * speech model. A test pushes buffers into an audio stream, the recognizer passes samples to the
 * scripted engine, and chunks come back on a second stream while the recording goes to a temporary
 * folder. The engine is shared between test and recognizer, so a test can switch it off beforehand
 * and afterwards read which passes it was asked for. The file callback has to be set before
 * streaming() is called, as it is reported from within that run.
 */
#include "Velmora/Speech/LiveSpeechRecognizer.h"
#include "Velmora/Speech/SystemLiveRecognizer.h"
#include "Velmora/Speech/WavFile.h"

#include "../../support/Await.h"
#include "SpeechTestSupport.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Owns the stream while it reads to the end. A failed stream throws out of the co_await, so the
// chunks read before the failure are not returned.
QCoro::Task<std::vector<SpeechRecognizerChunk>> drain(SpeechChunkStream stream)
{
    std::vector<SpeechRecognizerChunk> all;
    while (std::optional<SpeechRecognizerChunk> chunk = co_await stream.next())
        all.push_back(*chunk);
    co_return all;
}

// One second of audio at the recognizer's 16 kHz: 16000 equal samples. The tests count recorded
// and transcribed lengths in these units.
CapturedAudioBuffer second(std::int16_t value = 1000)
{
    std::vector<std::int16_t> samples(16000, value);
    return CapturedAudioBuffer{makeRecognizerBuffer(samples.data(), int(samples.size())), {}};
}

struct Fixture : ::testing::Test {
    QTemporaryDir folder;
    std::shared_ptr<test::ScriptedEngine> engine = std::make_shared<test::ScriptedEngine>();
    // Built anew on each call but with the same engine and folder, so a change to the engine also
    // reaches recognizers made from earlier options.
    LiveSpeechRecognizer::Options options()
    {
        LiveSpeechRecognizer::Options options;
        options.engine = engine;
        options.recordingsFolder = folder.path();
        return options;
    }
};

using SystemRecognizer = Fixture;

TEST_F(SystemRecognizer, UnavailableWithoutModelOrLanguage)
{
    try {
        // The scripted engine cuts the locale name at the underscore: "fr_FR" becomes "fr", which
        // is not in its list of just "en".
        LiveSpeechRecognizer recognizer(QLocale(QStringLiteral("fr_FR")), options());
        ADD_FAILURE() << "French is not among the engine's languages";
    } catch (const LiveSpeechRecognizerError &error) {
        EXPECT_EQ(error.kind(), LiveSpeechRecognizerError::Kind::speechRecognitionNotAvailable);
        EXPECT_EQ(error.locale(), QLocale(QStringLiteral("fr_FR")));
    }
    // The locale is now one the engine knows, so being unavailable is the one reason left for the
    // refusal.
    engine->available = false;
    EXPECT_FALSE(LiveSpeechRecognizer::isAvailable(QLocale(QStringLiteral("en_US")), engine));
    EXPECT_THROW(LiveSpeechRecognizer(QLocale(QStringLiteral("en_US")), options()), LiveSpeechRecognizerError);
}

TEST_F(SystemRecognizer, LiveDictationWithoutAModelSaysWhereToGetOne)
{
    engine->available = false;
    SystemLiveRecognizer::Services services;
    // With the engine switched off, this constructor throws. The exception has to come out as a
    // failure message and not escape from startRecording().
    services.makeRecognizer = [&](const QLocale &locale) -> std::unique_ptr<TranscriptionPipelineProtocol> {
        return std::make_unique<LiveSpeechRecognizer>(locale, options());
    };
    services.makeEngine = [] {
        ADD_FAILURE() << "no microphone is opened for a recognizer that cannot run";
        return std::make_unique<ObservableAudioEngine>([] { return std::make_unique<test::FeedMicrophone>(16000, 1); });
    };
    SystemLiveRecognizer live(services);
    QStringList finals, failures;
    live.startRecording({}, [&](const QString &text) { finals << text; },
                        [&](const QString &message, const QString &) { failures << message; });
    // Either callback ends the wait, so an unexpected final text fails the checks below at once
    // instead of running into the timeout.
    ASSERT_TRUE(test::spinUntil([&] { return !failures.isEmpty() || !finals.isEmpty(); }));
    EXPECT_TRUE(finals.isEmpty());
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains(QStringLiteral("speech model"))) << failures[0].toStdString();
    EXPECT_TRUE(failures[0].contains(QStringLiteral("Settings"))) << failures[0].toStdString();
}

TEST_F(SystemRecognizer, PartialsThenExactlyOneFinalThenTheRecording)
{
    LiveSpeechRecognizer recognizer(QLocale(QStringLiteral("en_US")), options());
    QStringList saved;
    recognizer.setFileSavedCallback([&](const QString &path) { saved.append(path); });
    auto [audio, producer] = AudioBufferStream::create();
    SpeechChunkStream stream = test::await(recognizer.streaming(std::move(audio)));
    std::vector<SpeechRecognizerChunk> seen;
    // Waits for a chunk after each second before sending the next, which proves that results
    // arrive while the audio is still open.
    for (int i = 0; i < 3; ++i) {
        producer.yield(second());
        const std::optional<SpeechRecognizerChunk> chunk = test::next(stream);
        ASSERT_TRUE(chunk);
        seen.push_back(*chunk);
    }
    producer.yield(CapturedAudioBuffer{makeRecognizerBuffer(nullptr, 0), {}}); // an empty buffer is skipped
    producer.finish();
    const std::vector<SpeechRecognizerChunk> rest = test::await(drain(std::move(stream)));
    seen.insert(seen.end(), rest.begin(), rest.end());

    // Three chunks came from the loop and at least the final one from the rest.
    ASSERT_GE(seen.size(), 4u);
    for (std::size_t i = 0; i + 1 < seen.size(); ++i)
        EXPECT_FALSE(seen[i].isFinal) << i;
    EXPECT_TRUE(seen.back().isFinal);
    EXPECT_FALSE(engine->partialFlags.back()) << "the final pass is a full one";
    // Three buffers of 16000 samples make 48000. The empty buffer adds nothing, and the final pass
    // starts from the beginning rather than from the last partial.
    EXPECT_EQ(engine->lengths.back(), 48000u) << "the final pass hears all of it";

    ASSERT_EQ(saved.size(), 1);
    QString why;
    const std::optional<WavAudio> wav = readWavFile(saved.first(), &why);
    ASSERT_TRUE(wav) << why.toStdString();
    EXPECT_EQ(wav->format.sampleRate, 16000);
    EXPECT_EQ(wav->samples.size(), 48000u);
    EXPECT_EQ(QFileInfo(saved.first()).path(), folder.path());
}

TEST_F(SystemRecognizer, NoAudioMeansNoFileAndAnEmptyFinal)
{
    LiveSpeechRecognizer recognizer(QLocale(QStringLiteral("en_US")), options());
    int saved = 0;
    recognizer.setFileSavedCallback([&](const QString &) { ++saved; });
    auto [audio, producer] = AudioBufferStream::create();
    producer.finish();
    const std::vector<SpeechRecognizerChunk> chunks = test::await(drain(test::await(recognizer.streaming(std::move(audio)))));
    // Even without audio the consumer gets a closing chunk, with empty text, so it can rely on a
    // final one to end on.
    EXPECT_EQ(chunks, (std::vector<SpeechRecognizerChunk>{{QString(), true}}));
    EXPECT_EQ(saved, 0);
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST_F(SystemRecognizer, AConsumerThatLeavesStopsRecognitionButNotTheRecording)
{
    LiveSpeechRecognizer recognizer(QLocale(QStringLiteral("en_US")), options());
    QStringList saved;
    recognizer.setFileSavedCallback([&](const QString &path) { saved.append(path); });
    auto [audio, producer] = AudioBufferStream::create();
    {
        // The stream lives in this block alone. Leaving the block destroys it, which is how the
        // recognizer learns that its consumer has gone.
        SpeechChunkStream stream = test::await(recognizer.streaming(std::move(audio)));
        producer.yield(second());
        ASSERT_TRUE(test::next(stream));
    }
    // Counted after the stream is gone and before more audio is sent, so a later pass would raise
    // the number.
    const std::size_t passes = engine->lengths.size();
    producer.yield(second());
    producer.yield(second());
    producer.finish();
    ASSERT_TRUE(test::spinUntil([&] { return saved.size() == 1; }));
    // Leaves time for a late pass to show up after the file was reported.
    test::spinFor(std::chrono::milliseconds(20));
    EXPECT_EQ(engine->lengths.size(), passes) << "no pass after the consumer left";
    QString why;
    // One second before the consumer left and two after it: 3 * 16000 samples, so the recording
    // has no gap.
    EXPECT_EQ(readWavFile(saved.first(), &why)->samples.size(), 48000u);
}

TEST_F(SystemRecognizer, FailingAudioEndsTheStreamWrappedAndReportsNoFile)
{
    LiveSpeechRecognizer recognizer(QLocale(QStringLiteral("en_US")), options());
    int saved = 0;
    recognizer.setFileSavedCallback([&](const QString &) { ++saved; });
    auto [audio, producer] = AudioBufferStream::create();
    producer.yield(second());
    // Fails after one good second, so there is audio that could have been recorded before the
    // stream breaks off.
    producer.fail(Error(QStringLiteral("microphone gone")));
    SpeechChunkStream stream = test::await(recognizer.streaming(std::move(audio)));
    try {
        test::await(drain(std::move(stream)));
        ADD_FAILURE() << "the audio's failure must end the stream";
    } catch (const LiveSpeechRecognizerError &error) {
        // The kind tells where the failure came from, while the message of the original error is
        // kept.
        EXPECT_EQ(error.kind(), LiveSpeechRecognizerError::Kind::bufferStreamError);
        EXPECT_EQ(error.message(), QStringLiteral("microphone gone"));
    }
    EXPECT_EQ(saved, 0);
    EXPECT_TRUE(QDir(folder.path()).isEmpty()) << "an unreported recording does not stay behind";
}

TEST_F(SystemRecognizer, TranscribesItsOwnRecording)
{
    const QString path = folder.filePath(QStringLiteral("take.wav"));
    {
        // The block closes the file before the recognizer opens it, so that buffered bytes are on
        // disk by then.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const std::vector<float> samples = test::sine(48000, 48000, 300.0);
        // One second of mono float samples at 48 kHz: 48000 samples of 4 bytes give a data size of
        // 192000 bytes in the header.
        file.write(wavHeader(WavFormat{48000, 1, 4, true}, quint32(samples.size() * 4)));
        file.write(reinterpret_cast<const char *>(samples.data()), qint64(samples.size() * 4));
    }
    LiveSpeechRecognizer recognizer(QLocale(QStringLiteral("en_US")), options());
    const std::vector<SpeechRecognizerChunk> chunks = test::await(drain(test::await(recognizer.transcribe(path))));
    // A file is transcribed in one full pass, so there is a single final chunk without partials
    // before it.
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_TRUE(chunks.back().isFinal);
    ASSERT_EQ(engine->lengths.size(), 1u);
    // 48000 samples at 48 kHz become about 16000 at 16 kHz. The margin of 40 samples, 2.5 ms,
    // allows for what resampling adds or drops at the ends.
    EXPECT_NEAR(double(engine->lengths.back()), 16000.0, 40.0) << "resampled to 16 kHz";
}

} // namespace
} // namespace velmora
