// Dictation and read-aloud over the real pieces: the microphone recorder
// writing WAV files into the private folder (fed by a scripted input), the
// transcription of a recording by a provider's client against the scripted
// server, the voices of a provider's speech client, and the system voice.

#include "SpeechFakes.h"

#include "Velmora/Speech/AudioRecorder.h"
#include "Velmora/ChatInputBar/MicButtonModel.h"
#include "Velmora/ChatInputBar/RouterSpeech.h"
#include "Velmora/Speech/VoiceModule.h"
#include "Velmora/Providers/LLMRouter.h"

#include "LLMClients/VendorClients/OpenAICompatibleClient.h"
#include "support/Await.h"
#include "support/MultipartForm.h"
#include "support/ScriptedHttpServer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFileInfo>
#include <QTextToSpeech>
#include <QtEndian>

using namespace velmora;
using namespace velmora::test;
using State = MicButtonModel::State;

namespace {

// A microphone the test speaks into: silence of the length asked for.
class ScriptedInput : public MicrophoneInput {
public:
    // State shared by the test and the input. The recorder owns the input, so the test keeps hold
    // of this part to feed sound, refuse a start or see that stop was called.
    struct Line {
        // Borrowed from the recorder, and not cleared by stop, so it may be used only between a
        // successful start and the matching stop.
        QIODevice *sink = nullptr;
        bool stopped = false;
        std::optional<QString> refusal;
    };
    explicit ScriptedInput(std::shared_ptr<Line> line) : m_line(std::move(line)) {}

    QAudioFormat format() const override
    {
        // 16000 samples a second, one channel, two bytes each: 32000 bytes a second. The sizes in
        // speak and in the WAV checks rest on these numbers.
        QAudioFormat format;
        format.setSampleRate(16000);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        return format;
    }
    bool start(QIODevice *sink, QString *error) override
    {
        // A refusal gives its reason through error and leaves sink null, so nothing can be spoken
        // into a microphone that did not open.
        if (m_line->refusal) {
            *error = *m_line->refusal;
            return false;
        }
        m_line->sink = sink;
        return true;
    }
    void stop() override { m_line->stopped = true; }

private:
    std::shared_ptr<Line> m_line;
};

// Runs a real AudioRecorder on scripted input and keeps what its callbacks deliver. The line comes
// before the recorder because the factory closure uses it; every input made by that closure shares
// the same line.
struct RecorderRig {
    std::shared_ptr<ScriptedInput::Line> line = std::make_shared<ScriptedInput::Line>();
    AudioRecorder recorder{[this] { return std::make_unique<ScriptedInput>(line); }};
    std::optional<AudioFile> file;
    // Two levels: the outer one is empty until the completion is called, the inner one is empty
    // when the recording ended without an error. So *outcome being empty means success, not
    // silence.
    std::optional<std::optional<RecordingError>> outcome;
    std::shared_ptr<RecordingSubscription> subscription;

    void start()
    {
        subscription = recorder.startRecording(
            std::nullopt, [this](const AudioFile &f) { file = f; },
            [this](const std::optional<RecordingError> &e) { outcome = e; });
    }
    void speak(int milliseconds)
    {
        // A failed ASSERT returns only from this function, not from the test that called it.
        ASSERT_TRUE(line->sink);
        // 1500 ms gives 16000 * 2 * 1500 / 1000 = 48000 bytes. The product is an int, so lengths
        // beyond about 67 seconds would overflow before the division.
        line->sink->write(QByteArray(16000 * 2 * milliseconds / 1000, '\x01'));
    }
};

// Reads four bytes without a bounds check; the caller must have made sure that the array reaches
// at + 4.
quint32 u32At(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// Each call makes a new provider id, so a test must keep the returned value if it wants to look
// the provider up later. The base address ends in /v1, to which the client adds its own path.
LLMProvider compatibleProvider(const ScriptedHttpServer &server)
{
    return {QUuid::createUuid(),
            LLMProviderSettings::compatible(LLMVendor::openaiCompatible,
                                            {QStringLiteral("Local Whisper"), LLMVendor::openaiCompatible,
                                             server.url("/v1").toString()})};
}

} // namespace

TEST(AudioRecorder, StopDeliversAWavFileOnlyForMoreThanOneSecond)
{
    // delivered and tooShort exclude each other; with both false no callback at all is expected.
    struct Case {
        const char *name;
        int spokenMs;
        bool cancelled;
        bool delivered;
        bool tooShort;
    };
    // The second row is the boundary: exactly 1000 ms, or 32000 bytes, still counts as too short.
    const Case cases[] = {
        {"long enough", 1500, false, true, false},
        {"exactly one second", 1000, false, false, true},
        {"nothing said", 0, false, false, true},
        {"subscription cancelled", 1500, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecorderRig rig;
        rig.start();
        ASSERT_FALSE(rig.outcome) << "a started recording has no outcome yet";
        ASSERT_TRUE(rig.recorder.hasRecorder());
        // The cast relies on the recorder passing a QFile as the sink. The path is taken now
        // because the pointer must not be used once the recording has stopped.
        const QString path = static_cast<QFile *>(rig.line->sink)->fileName();
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(recordingsFolder()).absoluteFilePath());
        EXPECT_TRUE(path.endsWith(QStringLiteral(".wav")));
        if (c.spokenMs)
            rig.speak(c.spokenMs);
        if (c.cancelled)
            rig.subscription->cancel();
        // The callbacks run inside this call, so the checks below need no event loop.
        rig.recorder.stopRecording();
        EXPECT_TRUE(rig.line->stopped);
        EXPECT_FALSE(rig.recorder.hasRecorder());
        EXPECT_EQ(rig.file.has_value(), c.delivered);
        if (c.delivered) {
            ASSERT_TRUE(rig.outcome);
            // The completion was called and carries no error.
            EXPECT_FALSE(*rig.outcome);
            QFile wav(rig.file->filePath);
            ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
            const QByteArray bytes = wav.readAll();
            // For 1500 ms this is 48000 bytes of sound, which makes a file of 48044 bytes with its
            // header.
            const quint32 data = 16000 * 2 * c.spokenMs / 1000;
            // The 44 bytes are the plain PCM WAV header. This has to stop the test on a mismatch,
            // because the reads below use fixed offsets.
            ASSERT_EQ(bytes.size(), 44 + data);
            EXPECT_EQ(bytes.left(4), "RIFF");
            EXPECT_EQ(bytes.mid(8, 8), "WAVEfmt ");
            // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 plus the data, here
            // 48036. A header not completed at the end of the recording would fail here and at
            // offset 40.
            EXPECT_EQ(u32At(bytes, 4), 36 + data);
            EXPECT_EQ(u32At(bytes, 24), 16000u) << "sample rate";
            EXPECT_EQ(bytes.mid(36, 4), "data");
            EXPECT_EQ(u32At(bytes, 40), data);
            EXPECT_EQ(rig.file->fileName, QFileInfo(path).fileName());
            // A delivered file belongs to the receiver, so the test has to remove it.
            QFile::remove(rig.file->filePath);
        } else {
            EXPECT_FALSE(QFileInfo::exists(path)) << "a recording nobody transcribes is not kept";
            if (c.tooShort) {
                // Checks both levels: the completion was called, and it brought an error.
                ASSERT_TRUE(rig.outcome && *rig.outcome);
                EXPECT_EQ((*rig.outcome)->kind(), RecordingError::Kind::recordingTooShort);
            } else {
                EXPECT_FALSE(rig.outcome) << "a cancelled subscription hears nothing";
            }
        }
    }
}

TEST(AudioRecorder, SecondStartAndUnavailableMicrophone)
{
    RecorderRig rig;
    rig.start();
    std::optional<RecordingError> second;
    // The refused start reports through its own completion at once and must not touch the
    // callbacks of the first one.
    rig.recorder.startRecording(std::nullopt, [](const AudioFile &) {},
                                [&](const std::optional<RecordingError> &e) { second = e; });
    ASSERT_TRUE(second);
    EXPECT_EQ(second->kind(), RecordingError::Kind::alreadyRecording);
    EXPECT_TRUE(rig.recorder.hasRecorder()) << "the running recording goes on";
    // 1200 ms is over the one second limit, so the first recording has to deliver a file if the
    // second start left it alone.
    rig.speak(1200);
    rig.recorder.stopRecording();
    ASSERT_TRUE(rig.file);
    QFile::remove(rig.file->filePath);

    RecorderRig refused;
    refused.line->refusal = QStringLiteral("No microphone was found.");
    // Compared as a whole list, since the folder may already hold files from elsewhere; nothing
    // else may write there in the meantime.
    const auto before = QDir(recordingsFolder()).entryList(QDir::Files);
    refused.start();
    ASSERT_TRUE(refused.outcome && *refused.outcome);
    // The input's own reason reaches the user unchanged.
    EXPECT_EQ((*refused.outcome)->message(), QStringLiteral("No microphone was found."));
    EXPECT_FALSE(refused.recorder.hasRecorder());
    EXPECT_EQ(QDir(recordingsFolder()).entryList(QDir::Files), before) << "no empty file left behind";
}

// The default microphone lives in the voice module, loaded on first use: it
// opens the machine's microphone, or says why not (CI has no sound server).
TEST(AudioRecorder, DefaultMicrophoneComesFromTheVoiceModule)
{
    const std::unique_ptr<MicrophoneInput> input = voice::defaultMicrophone();
    ASSERT_TRUE(input);
    EXPECT_TRUE(input->format().isValid()) << "a stand-in for a missing module has no format";
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QString error;
    // Both outcomes are valid, depending on the machine. After a successful start the input must
    // be stopped here, because sink is declared later and so is destroyed before input.
    if (input->start(&sink, &error))
        input->stop();
    else
        EXPECT_TRUE(error == QStringLiteral("No microphone was found.") ||
                    error == QStringLiteral("The microphone could not be opened."))
            << error.toStdString();
}

TEST(Dictation, RecordingIsTranscribedByTheProviderAndDeleted)
{
    ScriptedHttpServer server;
    // A 4o model streams its transcript: pieces, then the whole text.
    server.enqueue(HttpScript()
                       .head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked)
                       .body("data: {\"type\":\"transcript.text.delta\",\"delta\":\"Hello\"}\n\n"
                             "data: {\"type\":\"transcript.text.done\",\"text\":\"Hello from the microphone.\"}\n\n"));
    // Answers go out in the order they were queued: the first dictation gets the transcript, the
    // second this 404.
    server.enqueue(HttpScript::json(404, R"({"error":{"message":"no such model","type":"invalid_request_error","code":"404"}})"));
    const LLMProvider provider = compatibleProvider(server);
    RouterTranscriptionService transcription([provider] { return LLMRouter({provider}); });

    RecorderRig rig;
    FakeRecognizer recognizer;
    QString method = QStringLiteral("gpt4oMini");
    // The services are raw pointers and closures over locals, so everything they refer to is
    // declared before mic and outlives it.
    MicButtonModel::Services services;
    services.recorder = &rig.recorder;
    services.recognizer = &recognizer;
    services.transcription = &transcription;
    // A getter and a setter for the stored method. The raw value gpt4oMini is not the model name
    // that is sent; the upload below carries gpt-4o-mini-transcribe.
    services.method = {[&] { return method; }, [&](const QString &raw) { method = raw; }};
    services.language = [] { return QStringLiteral("en"); };
    MicButtonModel mic(services);
    QStringList submitted;
    QObject::connect(&mic, &MicButtonModel::submitted, [&](const QString &t) { submitted << t; });

    // One whole dictation. The path is read while recording, and 1500 ms is enough to pass the
    // length check. The wait for Idle covers success and failure alike, so the deletion is checked
    // for both answers.
    auto dictate = [&] {
        mic.start();
        EXPECT_EQ(mic.state(), State::Recording);
        const QString path = static_cast<QFile *>(rig.line->sink)->fileName();
        rig.speak(1500);
        mic.stop();
        EXPECT_EQ(mic.state(), State::Transcribing);
        EXPECT_TRUE(spinUntil([&] { return mic.state() == State::Idle; }));
        EXPECT_FALSE(QFileInfo::exists(path)) << "deleted once transcribed";
    };

    dictate();
    // Only the whole text of the done event is submitted, once; the piece Hello is not submitted
    // by itself.
    EXPECT_EQ(submitted, QStringList{QStringLiteral("Hello from the microphone.")});
    EXPECT_FALSE(mic.showErrorAlert()) << mic.errorMessage().toStdString();
    ASSERT_EQ(server.requestCount(), 1);
    const RecordedRequest sent = server.requests().at(0);
    EXPECT_EQ(sent.path, "/v1/audio/transcriptions");
    const auto fields = formFields(sent);
    EXPECT_EQ(fields.value("model"), "gpt-4o-mini-transcribe");
    EXPECT_TRUE(fields.value("file").startsWith("RIFF")) << "the recorded WAV is uploaded";
    // 44 bytes of header plus 16000 * 2 * 3 / 2 = 48000 bytes for one and a half seconds.
    EXPECT_EQ(fields.value("file").size(), 44 + 16000 * 2 * 3 / 2);
    EXPECT_EQ(fields.value("language"), "en");
    EXPECT_TRUE(sent.chunked) << "read from its file as it goes out, never held whole in memory";

    dictate();
    // The failed dictation adds no text; the count is still that of the first one.
    EXPECT_EQ(submitted.size(), 1);
    EXPECT_TRUE(mic.showErrorAlert());
    // The 404 is shown in the application's own words, not with the server's message.
    EXPECT_EQ(mic.errorMessage(), QStringLiteral("You did not deploy the model"));
}

// A stop while the provider has not answered yet ends the upload at once:
// the user cancelled, and nothing should keep the recording on the wire.
TEST(Dictation, AStopDuringTheUploadEndsItsRequest)
{
    ScriptedHttpServer server;
    server.enqueue(HttpScript().stall());
    const LLMProvider provider = compatibleProvider(server);
    RouterTranscriptionService transcription([provider] { return LLMRouter({provider}); });
    const QString path = recordingsFolder() + QStringLiteral("/held.wav");
    {
        // The inner scope closes the file, so all 4096 bytes are written out before the
        // transcription opens it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'a'));
    }
    std::stop_source stop;
    // The call is driven in the background rather than awaited, because the test has to go on and
    // request the stop while no answer comes. The outcome is shared between the test and the
    // driver.
    auto outcome = std::make_shared<velmora::test::detail::Outcome<QString>>();
    auto driver = velmora::test::detail::drive<QString>(
        outcome, transcription.transcribe(QStringLiteral("whisper-1"), AudioFile{QStringLiteral("held.wav"), path},
                                          QString(), stop.get_token()));
    // Without this wait the stop could come before anything was sent, and the test would not show
    // that an open request is ended.
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 1; }));
    stop.request_stop();
    ASSERT_TRUE(spinUntil([&] { return outcome->done; }, std::chrono::seconds(5)))
        << "the call still waits for an answer that will never come";
    // A stopped call ends with an error, never with an empty text that could pass for a
    // transcript.
    EXPECT_TRUE(outcome->error);
    // The server notices the closed connection on its own time, so this needs a wait as well.
    EXPECT_TRUE(spinUntil([&] { return server.connections().value(0).closedByClientAt.has_value(); }))
        << "the request was left open";
    QFile::remove(path);
}

TEST(Dictation, WithoutATranscribingProviderNothingIsSent)
{
    RouterTranscriptionService none([] { return LLMRouter({}); });
    const QString path = recordingsFolder() + QStringLiteral("/stray.wav");
    // The temporary closes at the end of the statement and leaves an empty file, so a missing file
    // cannot be the reason for the errors below.
    QFile(path).open(QIODevice::WriteOnly);
    EXPECT_THROW(await(none.transcribe(QStringLiteral("whisper-1"), AudioFile{QStringLiteral("stray.wav"), path},
                                       QString(), {})),
                 AppError);
    // An empty name means the providers were read but none of them can transcribe; nullopt,
    // further down, means they could not be read.
    EXPECT_EQ(none.providerName(QStringLiteral("whisper-1")), QString());

    // The return type must be spelled out, since a body that only throws would be deduced as void.
    // The plain Error thrown here has to reach the caller as an AppError.
    RouterTranscriptionService unreadable([]() -> LLMRouter { throw Error(QStringLiteral("store gone")); });
    EXPECT_THROW(await(unreadable.transcribe(QStringLiteral("whisper-1"),
                                             AudioFile{QStringLiteral("stray.wav"), path}, QString(), {})),
                 AppError);
    EXPECT_EQ(unreadable.providerName(QStringLiteral("whisper-1")), std::nullopt) << "no alert at all";
    QFile::remove(path);
}

TEST(ReadAloud, ProviderVoicesAndTheSystemVoice)
{
    ScriptedHttpServer server;
    const LLMProvider provider = compatibleProvider(server);
    const auto load = [provider] { return LLMRouter({provider}); };
    // The expected list comes from the client itself, so the test holds when the client's voices
    // change.
    const QStringList expected = OpenAICompatibleClient(server.url("/v1").toString(), QString()).voices();
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(providerVoices(provider.id, load), expected);
    EXPECT_TRUE(providerVoices(QUuid::createUuid(), load).isEmpty()) << "a removed provider";
    // A failure to load the providers gives an empty list instead of an exception.
    EXPECT_TRUE(providerVoices(provider.id, []() -> LLMRouter { throw Error(QStringLiteral("x")); }).isEmpty());
    EXPECT_EQ(server.requestCount(), 0) << "listing voices needs no network";

    // The system voice is one the synthesizer offers for the user's language.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString voice = systemDefaultVoice();
    // Without a speech engine there is no voice to name, and an empty name is the right answer.
    if (QTextToSpeech::availableEngines().isEmpty()) {
        EXPECT_EQ(voice, QString());
    } else {
        // Created after the default locale was set, so its voices are for the same language that
        // systemDefaultVoice worked with.
        QTextToSpeech speech;
        QStringList names;
        for (const QVoice &v : speech.availableVoices())
            names << v.name();
        EXPECT_TRUE(names.contains(voice)) << voice.toStdString();
    }
    // The default locale is global to the process; later tests should get the system's again. The
    // checks above are EXPECTs, which do not return early, so a failure still gets here.
    QLocale::setDefault(QLocale::system());
}
