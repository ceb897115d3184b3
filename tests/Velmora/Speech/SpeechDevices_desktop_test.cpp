// Speech on a real sound server: capture from a pipe source fed with
// espeak-ng speech into the whisper recognizer, and MP3 replies played on a
// null sink by the queued player.
#include "Velmora/Speech/LiveSpeechRecognizer.h"
#include "Velmora/Speech/ObservableAudioEngine.h"
#include "Velmora/Speech/QueuedAudioPlayer.h"
#include "Velmora/Speech/VoiceModule.h"

#include "SoundServer.h"
#include "SpeechTestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace velmora {
namespace {

// Blocks until the program ends, for 30 seconds at most. A failure is recorded without stopping
// the test, and the empty result is what callers have to check before they go on.
QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed (run scripts/setup.sh)";
        return {};
    }
    return process.readAllStandardOutput();
}

// One sound server for the whole program: the system voice's engine lives as
// long as the process, and so does its connection to the server.
struct SoundDevices : ::testing::Test {
    static inline test::SoundServer *shared = nullptr;
    static void SetUpTestSuite() { shared = new test::SoundServer; }
    // Clears the pointer before the server is destroyed, so no dangling pointer is left behind.
    // The destructor then ends the daemon.
    static void TearDownTestSuite() { delete std::exchange(shared, nullptr); }

    // Bound when the fixture object is built. GoogleTest runs SetUpTestSuite before that, so the
    // pointer is already set.
    test::SoundServer &server = *shared;
    QTemporaryDir folder;
    // A fatal failure in SetUp keeps the test body from running, and the daemon's own log goes
    // into the message.
    void SetUp() override { ASSERT_TRUE(server.ready()) << server.log().toStdString(); }
};

TEST_F(SoundDevices, SpeechThroughTheMicrophoneIntoTheRecognizer)
{
    // espeak-ng's samples without the header, fed in real time, then silence.
    const QByteArray wav = run(QStringLiteral("espeak-ng"), {QStringLiteral("--stdout"), QStringLiteral("-v"),
                                                             QStringLiteral("en"), QStringLiteral("hello, this is dictation")});
    // The 44 bytes are the WAV header cut off below. Output no longer than that holds no speech.
    ASSERT_GT(wav.size(), 44);
    // The silence is counted in bytes: 22050 bytes at 2 bytes per sample are 11025 samples, half a
    // second at this rate.
    const QByteArray pcm = wav.mid(44) + QByteArray(test::SoundServer::micRate, '\0');
    std::atomic<bool> fed = false;
    // The feeder sleeps between its writes, so it has a thread of its own and the test thread
    // stays free to turn the event loop for capture and recognition. The flag is atomic because
    // the two threads share it.
    std::thread feeder([&] {
        QFile fifo(server.fifo());
        if (!fifo.open(QIODevice::WriteOnly))
            return;
        // 22050 / 10 * 2 gives 4410 bytes, which are 2205 samples of 16 bits. One such piece per
        // 100 ms matches the rate the pipe source was set to.
        const qsizetype step = test::SoundServer::micRate / 10 * 2; // 100 ms
        for (qsizetype at = 0; at < pcm.size(); at += step) {
            fifo.write(pcm.mid(at, step));
            fifo.flush();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        fed = true;
    });

    ObservableAudioEngine engine; // the default microphone, through the voice module
    AudioBufferStream audio = test::await(engine.start());
    SystemRecognizerOptions options;
    options.engine = OnDeviceSpeechEngine::whisper(QStringLiteral(VELMORA_WHISPER_TEST_MODEL), 2);
    options.recordingsFolder = folder.path();
    options.partialStepMilliseconds = 500;
    LiveSpeechRecognizer recognizer(QLocale(QStringLiteral("en_US")), options);
    QStringList saved;
    recognizer.setFileSavedCallback([&](const QString &path) { saved.append(path); });
    SpeechChunkStream stream = test::await(recognizer.streaming(std::move(audio)));
    std::vector<SpeechRecognizerChunk> chunks;
    // collect() keeps references to the stream and the vector, so both have to outlive the task.
    // Declared after them, it is destroyed first.
    QCoro::Task<> reading = test::collect(stream, chunks);
    ASSERT_TRUE(test::spinUntil([&] { return fed.load(); }, std::chrono::seconds(30)));
    feeder.join();
    EXPECT_GT(engine.state()->power().size(), 0);
    // The recognizer gives its final result once the audio ends, so the engine has to be stopped
    // before the wait for the reader can succeed.
    test::await(engine.stop());
    ASSERT_TRUE(test::spinUntil([&] { return reading.isReady(); }, std::chrono::seconds(60)));
    ASSERT_GE(chunks.size(), 2u) << "partial results, then the final one";
    int finals = 0;
    for (const SpeechRecognizerChunk &chunk : chunks)
        finals += chunk.isFinal ? 1 : 0;
    EXPECT_EQ(finals, 1);
    EXPECT_TRUE(chunks.back().isFinal);
    ASSERT_EQ(saved.size(), 1) << "the recording, after the audio ended";
    // At 16 kHz and 2 bytes per sample, 32000 bytes make one second.
    EXPECT_GT(QFile(saved.first()).size(), 16000 * 2) << "more than a second of audio";
}

TEST_F(SoundDevices, QueuedPlayerPlaysMp3sOnTheSpeakers)
{
    // Speaks the text into a WAV file, encodes that as MP3 and returns the bytes. The name keeps
    // the files of the three replies apart in the shared folder.
    auto mp3 = [&](const QString &name, const QString &text) {
        const QString wav = folder.filePath(name + QStringLiteral(".wav"));
        const QString out = folder.filePath(name + QStringLiteral(".mp3"));
        run(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QStringLiteral("en"), QStringLiteral("-w"), wav, text});
        run(QStringLiteral("lame"), {QStringLiteral("--quiet"), wav, out});
        QFile file(out);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    };
    const QByteArray one = mp3(QStringLiteral("one"), QStringLiteral("this is the first of three replies"));
    const QByteArray two = mp3(QStringLiteral("two"), QStringLiteral("and this is the second one"));
    const QByteArray three = mp3(QStringLiteral("three"), QStringLiteral("the third one ends the queue"));
    // The helper programs report a failure without ending the test. An empty reply stops it here,
    // before the player gets it.
    ASSERT_FALSE(one.isEmpty() || two.isEmpty() || three.isEmpty());

    QueuedAudioPlayer player;
    int willFinish = 0, didFinish = 0;
    QObject::connect(&player, &QueuedAudioPlayer::willFinishCurrentItem, [&] { ++willFinish; });
    QObject::connect(&player, &QueuedAudioPlayer::didFinishPlay, [&] { ++didFinish; });
    player.enqueue(one);
    // Undecodable data in the middle of the queue: the player has to get past it to reach the two
    // replies behind it and report the end.
    player.enqueue("not audio at all");
    player.enqueue(two);
    player.enqueue(three);
    ASSERT_TRUE(test::spinUntil([&] { return didFinish == 1; }, std::chrono::seconds(30)));
    // The wait above ends at the first didFinishPlay. Turning the loop a little longer lets a
    // second one show up, which the count below would catch.
    test::spinFor(std::chrono::milliseconds(600));
    EXPECT_EQ(didFinish, 1);
    EXPECT_GE(willFinish, 1) << "items of 3 s or less say so at their first tick";
    // Three of the four items can be played, so the broken one must not add a signal of its own.
    EXPECT_LE(willFinish, 3);
    EXPECT_FALSE(player.isPlaying());
}

using VoiceState = SystemSpeechVoice::State;

const QString sentence = QStringLiteral("The system voice reads this sentence aloud, from its first word to its very last one, "
                                        "without stopping halfway through.");

TEST_F(SoundDevices, SystemVoiceSpeaksASentenceToItsEnd)
{
    std::unique_ptr<SystemSpeechVoice> voice = voice::systemSpeechVoice();
    ASSERT_TRUE(voice) << "the flite voice (run scripts/setup.sh)";
    std::vector<VoiceState> states;
    voice->setStateHandler([&](VoiceState state) { states.push_back(state); });
    voice->say(sentence, QString(), QStringLiteral("en-US"), 0.5);
    // Waits for any state after speaking, so an error ends the wait at once and shows up in the
    // comparison below instead of as a timeout.
    ASSERT_TRUE(test::spinUntil([&] { return !states.empty() && states.back() != VoiceState::speaking; },
                                std::chrono::seconds(60)));
    // The whole list is compared: a repeated speaking or a state in between fails as well.
    EXPECT_EQ(states, (std::vector{VoiceState::speaking, VoiceState::ready}));
}

TEST_F(SoundDevices, SystemVoiceTakesCommandsAsFastAsAUserClicks)
{
    // A double-click on a speech button: speak, then pause before the sound
    // has started; speaking again over a sentence; stop at once.
    std::unique_ptr<SystemSpeechVoice> voice = voice::systemSpeechVoice();
    ASSERT_TRUE(voice);
    std::vector<VoiceState> states;
    voice->setStateHandler([&](VoiceState state) { states.push_back(state); });
    // The pauses between commands grow by 20 ms a round, from 0 to 100 ms, so that the commands
    // meet the voice at different points of its start.
    for (int round = 0; round < 6; ++round) {
        voice->say(sentence, QString(), QString(), 0.5);
        voice->pause();
        test::spinFor(std::chrono::milliseconds(round * 20));
        voice->resume();
        voice->say(sentence, QString(), QString(), 0.5);
        test::spinFor(std::chrono::milliseconds(round * 20));
        voice->pause();
        voice->stop();
    }
    // Spoken right after the last stop(), without a new voice object: six interrupted rounds must
    // leave this one usable.
    voice->say(QStringLiteral("And the last words."), QString(), QString(), 0.5);
    ASSERT_TRUE(test::spinUntil([&] { return !states.empty() && states.back() == VoiceState::ready; },
                                std::chrono::seconds(60)));
    test::spinFor(std::chrono::milliseconds(300));
    EXPECT_EQ(states.back(), VoiceState::ready);
    // Looks at the whole history, since an error in an early round could be hidden by later
    // states.
    EXPECT_EQ(std::count(states.begin(), states.end(), VoiceState::error), 0);
}

} // namespace
} // namespace velmora
