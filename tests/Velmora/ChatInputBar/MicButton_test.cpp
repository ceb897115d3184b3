// The microphone control's state machine: live recognition, recorded methods,
// method switches, and the texts of every failure.

#include "SpeechFakes.h"

#include "Velmora/ChatInputBar/MicButtonModel.h"

#include "OpenAISDK/OpenAIError.h"
#include "support/Await.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSignalSpy>

using namespace velmora;
using namespace velmora::test;
using State = MicButtonModel::State;

namespace {

// The model receives raw pointers to the fakes and lambdas over this, so the fakes are declared
// before it and the rig must stay in place. The model is held by pointer because its services are
// put together in the constructor body.
struct MicRig {
    FakeRecorder recorder;
    FakeRecognizer recognizer;
    FakeTranscription transcription;
    QString method;
    QString language = QStringLiteral("de");
    std::unique_ptr<MicButtonModel> mic;
    QStringList progress;
    QStringList submitted;

    explicit MicRig(QString initial = QStringLiteral("whisper")) : method(std::move(initial))
    {
        MicButtonModel::Services services;
        services.recorder = &recorder;
        services.recognizer = &recognizer;
        services.transcription = &transcription;
        // The setting is kept as raw text and goes both ways: the model reads it on demand, and
        // switchMethod() writes it back here, where tests can check it.
        services.method = {[this] { return method; }, [this](const QString &raw) { method = raw; }};
        services.language = [this] { return language; };
        mic = std::make_unique<MicButtonModel>(services);
        QObject::connect(mic.get(), &MicButtonModel::progress, [this](const QString &t) { progress << t; });
        QObject::connect(mic.get(), &MicButtonModel::submitted, [this](const QString &t) { submitted << t; });
    }

    // Records, stops, and lets the transcription answer with outcome.
    void transcribe(std::variant<QString, std::exception_ptr> outcome)
    {
        // The outcome is set before the recording starts, so it is ready when the gate opens.
        // Until then the closed gate keeps the request pending, which makes the Transcribing state
        // observable.
        transcription.outcome = std::move(outcome);
        mic->start();
        mic->stop();
        ASSERT_EQ(mic->state(), State::Transcribing);
        transcription.gate.open();
        // A failed assertion in this helper returns from the helper only; the calling test goes on
        // to its own checks.
        ASSERT_TRUE(spinUntil([&] { return mic->state() == State::Idle; }));
    }
};

} // namespace

TEST(MicButton, AnyUnknownSettingReadsAsWhisper)
{
    // Names must match exactly: the trailing space in "siri " is enough to lose live recognition
    // and fall back to whisper.
    for (const char *raw : {"", "Whisper", "siri ", "tts"}) {
        MicRig rig(QString::fromLatin1(raw));
        EXPECT_EQ(rig.mic->method(), MicButtonModel::Method::whisper) << raw;
        const QVariantList rows = rig.mic->methods();
        ASSERT_EQ(rows.size(), 4);
        EXPECT_EQ(rows[0].toMap()[QStringLiteral("title")], QStringLiteral("On-device"));
        // The fallback must show in the menu too: row 1 is marked as current although the stored
        // text names no known method.
        EXPECT_TRUE(rows[1].toMap()[QStringLiteral("current")].toBool()) << raw;
    }
    EXPECT_EQ(MicButtonModel::transcriptionModel(MicButtonModel::Method::gpt4oMini),
              QStringLiteral("gpt-4o-mini-transcribe"));
}

TEST(MicButton, LiveRecognitionShowsTheTextAndSubmitsOnStopOrOnItsOwn)
{
    MicRig rig(QStringLiteral("siri"));
    rig.mic->start();
    EXPECT_EQ(rig.mic->state(), State::Recording);
    // Each result replaces the one before it and is not appended. Progress reports both texts, but
    // stopping submits only the latest, "hello world".
    rig.recognizer.hear(QStringLiteral("hello"));
    rig.recognizer.hear(QStringLiteral("hello world"));
    EXPECT_EQ(rig.progress, (QStringList{QStringLiteral("hello"), QStringLiteral("hello world")}));
    // Live recognition goes straight from Recording to Idle, so the results can be checked without
    // spinning the event loop.
    rig.mic->stop();
    EXPECT_EQ(rig.submitted, QStringList{QStringLiteral("hello world")});
    EXPECT_EQ(rig.mic->state(), State::Idle);

    // Ended by the recognizer before any result: an empty text, back to idle.
    rig.mic->start();
    // The second session heard nothing, so submitting an empty text also shows that "hello world"
    // was not carried over from the first.
    rig.recognizer.endOnItsOwn();
    EXPECT_EQ(rig.submitted.last(), QString());
    EXPECT_EQ(rig.mic->state(), State::Idle);
}

TEST(MicButton, RecordedTranscriptIsSubmittedAndTheRecordingDeleted)
{
    MicRig rig(QStringLiteral("gpt4o"));
    // The helper returns once the model is idle, and by then the text must be submitted and the
    // file gone. The setting "gpt4o" reaches the service as "gpt-4o-transcribe", with the language
    // taken from the rig.
    rig.transcribe(QStringLiteral("dictated text"));
    EXPECT_EQ(rig.submitted, QStringList{QStringLiteral("dictated text")});
    EXPECT_EQ(rig.transcription.models, QStringList{QStringLiteral("gpt-4o-transcribe")});
    EXPECT_EQ(rig.transcription.languages, QStringList{QStringLiteral("de")});
    EXPECT_FALSE(QFileInfo::exists(rig.recorder.lastFile));
    // Collects the six group and other permission bits. The folder must have none of them: mode
    // 0755, for example, would leave four set and fail, while 0700 passes. Owner bits are not
    // examined.
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
        | QFile::ExeOther;
    EXPECT_EQ(QFileInfo(recordingsFolder()).permissions() & others, QFile::Permissions()) << "a private folder";
    EXPECT_FALSE(rig.mic->showErrorAlert());
}

TEST(MicButton, FailureTexts)
{
    // An absent provider differs from an empty one. Empty means the message gets no prefix, a name
    // such as "Acme" is put in front of it, and an absent value goes with the row that expects no
    // alert.
    struct Case {
        const char *name;
        std::variant<QString, std::exception_ptr> outcome;
        std::optional<QString> provider;
        std::optional<QString> alert; // none: no alert
    };
    // Both codes carry the same message, so only the code can separate the 404 row from the 500
    // row.
    const auto apiError = [](const char *code) {
        OpenAIErrorResponse body;
        body.error.code = QString::fromLatin1(code);
        body.error.message = QStringLiteral("The model does not exist");
        return std::make_exception_ptr(OpenAIError::apiError(body));
    };
    // An empty transcript counts as a failure and is not submitted. The 404 text replaces the
    // service's message and takes no prefix even though a provider is named, while 500 keeps the
    // message behind "Acme: ". A cancelled request stays silent.
    const Case cases[] = {
        {"empty transcript", QString(), QString(), QStringLiteral("Unable to Recognize Text")},
        {"no service", std::make_exception_ptr(AppError::noServiceFound()), QString(),
         QStringLiteral("No service found")},
        {"no service, provider named", std::make_exception_ptr(AppError::noServiceFound()), QStringLiteral("Acme"),
         QStringLiteral("Acme: No service found")},
        {"not deployed", apiError("404"), QStringLiteral("Acme"), QStringLiteral("You did not deploy the model")},
        {"other api error", apiError("500"), QStringLiteral("Acme"),
         QStringLiteral("Acme: ") + errorMessage(apiError("500"))},
        {"providers unreadable", std::make_exception_ptr(Error(QStringLiteral("boom"))), std::nullopt, std::nullopt},
        {"cancelled request", std::make_exception_ptr(Cancelled{}), QString(), std::nullopt},
    };
    for (const Case &c : cases) {
        MicRig rig;
        rig.transcription.provider = c.provider;
        rig.transcribe(c.outcome);
        EXPECT_TRUE(rig.submitted.isEmpty()) << c.name;
        EXPECT_EQ(rig.mic->showErrorAlert(), c.alert.has_value()) << c.name;
        if (c.alert) {
            EXPECT_EQ(rig.mic->errorMessage(), *c.alert) << c.name;
        }
        // The recording must be deleted after a failure as well, including the rows that show no
        // alert.
        EXPECT_FALSE(QFileInfo::exists(rig.recorder.lastFile)) << c.name;
    }
}

TEST(MicButton, RecorderOutcomes)
{
    {
        MicRig rig;
        rig.recorder.permission = false;
        rig.mic->start();
        // A missing permission has an alert of its own, separate from the error alert, and the
        // state never stays in Recording.
        EXPECT_TRUE(rig.mic->showMicrophoneAlert());
        EXPECT_EQ(rig.mic->state(), State::Idle);
    }
    {
        MicRig rig;
        rig.recorder.startFailure = RecordingError::alreadyRecording();
        rig.mic->start();
        EXPECT_EQ(rig.mic->state(), State::Idle);
        EXPECT_EQ(rig.mic->errorMessage(),
                  QStringLiteral("Recording in Progress, Please Stop the Current Recording Before Starting a New One."));
    }
    {
        MicRig rig;
        rig.recorder.tooShort = true;
        // The spy is attached before start() so that the change to Recording is counted too.
        QSignalSpy states(rig.mic.get(), &MicButtonModel::stateChanged);
        rig.mic->start();
        rig.mic->stop();
        EXPECT_EQ(rig.mic->state(), State::Idle);
        EXPECT_FALSE(rig.mic->showErrorAlert());
        EXPECT_EQ(states.size(), 2); // recording, idle: no transcribing in between
        // A recording that is too short must not reach the transcription service at all.
        EXPECT_EQ(rig.transcription.running, 0);
    }
}

TEST(MicButton, CancelDuringTranscriptionShowsNothing)
{
    MicRig rig;
    rig.mic->start();
    rig.mic->stop();
    ASSERT_EQ(rig.mic->state(), State::Transcribing);
    // Cancelling returns to Idle at once, while the request is still held at the gate. The answer
    // supplied next therefore arrives after the model has stopped waiting for it.
    rig.mic->cancel();
    EXPECT_EQ(rig.mic->state(), State::Idle);
    rig.transcription.outcome = QStringLiteral("late text");
    rig.transcription.gate.open();
    ASSERT_TRUE(spinUntil([&] { return rig.transcription.running == 0; }));
    // A submit that must not happen cannot be waited for. The test lets the request finish, then
    // handles pending events, so a late delivery would show up before the checks.
    QCoreApplication::processEvents();
    EXPECT_TRUE(rig.submitted.isEmpty());
    EXPECT_FALSE(rig.mic->showErrorAlert());
    EXPECT_FALSE(QFileInfo::exists(rig.recorder.lastFile));
}

TEST(MicButton, MethodSwitches)
{
    // Recorded to live: the recording is dropped and live recognition starts.
    {
        MicRig rig(QStringLiteral("whisper"));
        rig.mic->start();
        // The switch stores the new setting and changes the source in one step. The state is
        // Recording before and after, so the fakes are what show which source is running.
        rig.mic->switchMethod(QStringLiteral("siri"));
        EXPECT_EQ(rig.method, QStringLiteral("siri"));
        EXPECT_EQ(rig.mic->state(), State::Recording);
        EXPECT_TRUE(rig.recognizer.running);
        EXPECT_FALSE(rig.recorder.hasRecorder());
        EXPECT_EQ(rig.transcription.running, 0);
    }
    // Live to recorded: recognition is cancelled without a submit, a recording starts.
    {
        MicRig rig(QStringLiteral("siri"));
        rig.mic->start();
        rig.recognizer.hear(QStringLiteral("half"));
        rig.mic->switchMethod(QStringLiteral("gpt4o"));
        // Cancelling is required here: stop() would submit the half-heard text.
        EXPECT_EQ(rig.recognizer.cancels, 1);
        EXPECT_TRUE(rig.submitted.isEmpty());
        EXPECT_TRUE(rig.recorder.hasRecorder());
        EXPECT_EQ(rig.mic->state(), State::Recording);
    }
    // Between recorded methods the recording goes on and uses the new model.
    {
        MicRig rig(QStringLiteral("whisper"));
        rig.mic->start();
        rig.mic->switchMethod(QStringLiteral("gpt4oMini"));
        rig.mic->switchMethod(QStringLiteral("gpt4oMini")); // the current one: nothing
        EXPECT_TRUE(rig.recorder.hasRecorder());
        // A single start shows that the recorder was not restarted, so what was said before the
        // switch is kept.
        EXPECT_EQ(rig.recorder.starts, 1);
        rig.transcription.outcome = QStringLiteral("ok");
        // The transcription model is chosen when the recording stops, not when it starts. This one
        // began under whisper, yet the only request made is for "gpt-4o-mini-transcribe".
        rig.mic->stop();
        rig.transcription.gate.open();
        ASSERT_TRUE(spinUntil([&] { return rig.mic->state() == State::Idle; }));
        EXPECT_EQ(rig.transcription.models, QStringList{QStringLiteral("gpt-4o-mini-transcribe")});
        EXPECT_EQ(rig.submitted, QStringList{QStringLiteral("ok")});
    }
}

TEST(MicButton, OkOfTheAlertLeavesTranscribing)
{
    MicRig rig;
    rig.mic->start();
    rig.mic->stop();
    ASSERT_EQ(rig.mic->state(), State::Transcribing);
    // The gate is still closed, so nothing but this call can move the state to Idle. It does so
    // even though no error has been raised.
    rig.mic->dismissError();
    EXPECT_EQ(rig.mic->state(), State::Idle);
    rig.mic->dismissError(); // idle: nothing changes
    EXPECT_EQ(rig.mic->state(), State::Idle);
}
