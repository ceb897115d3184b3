// One dictation from the press to the typed text, over a fed microphone, a
// scripted recognizer and a field that records what it is given: the normal
// end, the missing permission, a failure with a recording and its retry, a
// cancel from every phase (nothing typed after it), the clipboard choice, and
// the roads to a field with what each ends in: the text in the field, or
// held in the window with Copy and Retry.
#include "DictationFixture.h"

#include "LLMClients/VendorClients/OpenAIClient.h"
#include "Velmora/Speech/LLMStreamingSpeechRecognizer.h"
#include "support/ScriptedHttpServer.h"

#include <QDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Phase = VoiceInputState::WindowState;
using test::DictationFixture;
using test::chunk;

// Every helper here waits by polling with an upper bound, because a dictation runs on after the
// call that starts it. The fixture's fields (scripts, settings, microphones, dismissals) are
// members of the test itself, so a test prepares them before startTranscription() and reads them
// afterwards.
class Dictation : public ::testing::Test, protected DictationFixture {
protected:
    bool waitUntil(const std::function<bool()> &done) { return test::spinUntil(done, 10s); }
    // The order of the conditions matters: back() on an empty vector is undefined, so the
    // emptiness check has to come before it. The pipeline is part of the condition because callers
    // go on to use state->pipeline() and to speak into the microphone.
    bool isRecording(VoiceInputState &state) { return waitUntil([&] { return state.pipeline() && !microphones.empty() && microphones.back()->started; }); }
    // "Hello world" dictated into a field where no road lands: held in the window.
    std::shared_ptr<VoiceInputState> dictateWhereNothingLands()
    {
        field = std::make_shared<test::FakeField>(nothingLands);
        // No partials are scripted, so the text arrives only after the recording has stopped.
        scripts.push_back({.finals = {chunk("Hello world", true)}});
        auto state = makeState();
        state->startTranscription();
        // EXPECT and not ASSERT, because a fatal assertion can only return from a void function
        // and this helper returns the state. Callers therefore assert heldReason() again before
        // they build on the result.
        EXPECT_TRUE(isRecording(*state));
        speak();
        state->stopRecording();
        EXPECT_TRUE(waitUntil([&] { return state->heldReason() == QStringLiteral("notLanded"); }));
        return state;
    }
    // No road lands, and none waits long to see that: the paste is not taken, keys cannot type.
    const test::FakeField::Behaviour nothingLands{.insertLands = false, .pasteTaken = false, .canType = false};
};

TEST_F(Dictation, TypesTheFinalTextOnceAndDismisses)
{
    // The partials replace each other and do not add up: after "Hel" and "Hello" the window holds
    // "Hello", not "HelHello". Only the final "Hello world" may reach the field.
    scripts.push_back({.partials = {chunk("Hel"), chunk("Hello")}, .finals = {chunk("Hello world", true)}});
    auto state = makeState();
    state->startTranscription();
    ASSERT_TRUE(isRecording(*state));
    // Reads through the pipeline, which is null until the start has got that far; isRecording()
    // above has waited for it.
    EXPECT_EQ(state->audioEngineState(), state->pipeline()->audioEngine()->state());
    speak(2);
    // Text while still recording: the window shows it at once.
    ASSERT_TRUE(waitUntil([&] {
        return state->transcriptText() == QStringLiteral("Hello") && state->inputState() == Phase::transcripting;
    }));
    EXPECT_TRUE(field->roads.empty());                // nothing typed while the user speaks
    state->stopRecording();
    // The dismissal marks the end of the run, so the field, the clipboard and the microphone are
    // read right after it without further waiting.
    ASSERT_TRUE(waitUntil([&] { return dismissals == 1; }));
    EXPECT_EQ(field->content, QStringLiteral("Hello world"));
    // The clipboard setting is left as the fixture has it, and the text stays on the clipboard as
    // well as in the field. The next test switches copying off and expects the opposite.
    EXPECT_EQ(field->clipboardNow, QStringLiteral("Hello world"));
    EXPECT_EQ(state->transcriptText(), QString());
    EXPECT_TRUE(microphoneReleased());
    EXPECT_FALSE(state->hasError());
    // One dictation asks for one recognizer; its partials and its final text come from the same
    // request.
    ASSERT_EQ(requested.size(), 1u);
    EXPECT_EQ(requested[0].model, QStringLiteral("gpt-4o-transcribe"));
}

TEST_F(Dictation, ARecognizerThatWaitsForTheEndGoesThroughUploading)
{
    settings.setCopyToClipboard(false);
    // With no partials there is no text while recording, so the phases seen are uploading after
    // the stop and then transcripting when the final text comes. In the test above, the partials
    // bring up transcripting while the user still speaks.
    scripts.push_back({.finals = {chunk("Hi", true)}});
    auto state = makeState();
    state->startTranscription();
    ASSERT_TRUE(isRecording(*state));
    speak();
    state->stopRecording();
    // The wait covers the recorded phases as well as the dismissal, so the comparison below does
    // not look at a list that is still being filled.
    ASSERT_TRUE(waitUntil([&] { return dismissals == 1 && phases.size() >= 2; }));
    EXPECT_EQ(phases, (std::vector<Phase>{Phase::uploading, Phase::transcripting}));
    EXPECT_EQ(field->content, QStringLiteral("Hi"));
    EXPECT_EQ(field->clipboardNow, field->usersClipboard); // the user's clipboard stays
}

TEST_F(Dictation, NoTextTypesNothing)
{
    // No script is queued and nothing is spoken, so the run ends with no text. It still has to
    // dismiss, and the clipboard must stay as it was although copying has not been switched off
    // here.
    auto state = makeState();
    state->startTranscription();
    ASSERT_TRUE(isRecording(*state));
    state->stopRecording();
    ASSERT_TRUE(waitUntil([&] { return dismissals == 1; }));
    EXPECT_TRUE(field->roads.empty());
    EXPECT_EQ(field->clipboardNow, field->usersClipboard);
}

TEST_F(Dictation, WithoutAccessibilityNothingIsRecordedAndTheWindowStays)
{
    // The permission has to be checked before anything else is set up: below, neither a microphone
    // nor a recognizer has been asked for.
    accessibility = false;
    auto state = makeState();
    state->startTranscription();
    ASSERT_TRUE(waitUntil([&] { return state->hasError(); }));
    EXPECT_EQ(state->inputState(), Phase::error);
    EXPECT_EQ(state->error()->kind(), VoiceInputError::Kind::noAccessibilityPermission);
    EXPECT_EQ(state->errorTitle(), QStringLiteral("Accessibility access required"));
    EXPECT_TRUE(state->isPermissionError());
    // There is no recording to transcribe again, so Retry has nothing to offer. The window stays
    // up, with no dismissal, to show what access is needed.
    EXPECT_FALSE(state->canRetry());
    EXPECT_TRUE(microphones.empty());
    EXPECT_TRUE(requested.empty());
    EXPECT_EQ(dismissals, 0);
    // Stopping before a pipeline exists changes nothing.
    state->stopRecording();
    // Lets pending events run, so that a phase change wrongly started by the stop would have
    // happened before the check.
    test::spinFor(20ms);
    EXPECT_EQ(state->inputState(), Phase::error);
}

TEST_F(Dictation, AFailureWithARecordingOffersARetryThatTypesTheRecordedText)
{
    // The first recognizer gives a partial, then fails and leaves a saved file behind. The partial
    // "par" must not be typed, which the empty list of roads shows further down.
    scripts.push_back({.partials = {chunk("par")}, .failure = std::make_exception_ptr(Error(QStringLiteral("the service hung up"))),
                       .savedFile = recording});
    // This script answers the retry, which transcribes the file and not the microphone. Again the
    // later chunk replaces the earlier one, so "retried text" is typed and not "retriedretried
    // text".
    scripts.push_back({.fileChunks = {chunk("retried"), chunk("retried text", true)}});
    auto state = makeState();
    state->startTranscription();
    ASSERT_TRUE(isRecording(*state));
    speak();
    state->stopRecording();
    // Waits for the error and the recorded file together, since the retry below needs both.
    ASSERT_TRUE(waitUntil([&] { return state->hasError() && state->recordedFile(); }));
    EXPECT_EQ(state->inputState(), Phase::error);
    EXPECT_EQ(state->errorTitle(), QStringLiteral("Error: the service hung up"));
    EXPECT_EQ(state->recordedFile(), recording);
    EXPECT_TRUE(field->roads.empty());
    EXPECT_EQ(dismissals, 0);
    EXPECT_TRUE(microphoneReleased());

    // A recognizer that cannot transcribe a recording offers no retry.
    filesTranscribable = false;
    EXPECT_FALSE(state->canRetry());
    filesTranscribable = true;
    // The answer is worked out on each call and not stored at the time of the failure: with the
    // same error and the same recording it was no a moment ago and is yes now.
    ASSERT_TRUE(state->canRetry());

    // Drops the phases of the failed run, so that the list compared below holds those of the retry
    // alone.
    phases.clear();
    state->retry();
    EXPECT_FALSE(state->hasError());        // at once
    EXPECT_EQ(state->inputState(), Phase::error); // until the file reaches a recognizer
    ASSERT_TRUE(waitUntil([&] { return dismissals == 1 && phases.size() >= 2; }));
    EXPECT_EQ(phases, (std::vector<Phase>{Phase::uploading, Phase::transcripting}));
    EXPECT_EQ(field->content, QStringLiteral("retried text"));
}

TEST_F(Dictation, ARecognizerThatCannotBeMadeReleasesTheMicrophone)
{
    // The microphone is created even though the recognizer cannot be, as the count of one below
    // shows. A failure at this point therefore has to release it.
    recognizerFailure = std::make_exception_ptr(Error(QStringLiteral("No speech model is installed")));
    auto state = makeState();
    state->startTranscription();
    ASSERT_TRUE(waitUntil([&] { return state->hasError(); }));
    EXPECT_EQ(state->errorTitle(), QStringLiteral("Error: No speech model is installed"));
    ASSERT_EQ(microphones.size(), 1u);
    // The release may come a little after the error is shown, so it is waited for.
    EXPECT_TRUE(waitUntil([&] { return microphoneReleased(); }));
}

// Where a cancel comes, and what the recognizer does after it.
enum class CancelAt { beforeStart, recording, transcripting, uploading };

class CancelledDictation : public Dictation, public ::testing::WithParamInterface<CancelAt> {};

TEST_P(CancelledDictation, DismissesAtOnceReleasesTheMicrophoneAndTypesNothing)
{
    // This recognizer gives no final text until release() is called. That keeps the dictation in
    // the chosen phase for as long as the test needs to place the cancel there.
    held = std::make_shared<test::HeldRecognizer::Shared>();
    // The text that would land in the field if the cancel did not hold; the release further down
    // lets the recognizer produce it.
    held->finalText = QStringLiteral("never typed");
    auto state = makeState();
    state->startTranscription();
    // For beforeStart nothing is waited for, so the cancel follows directly on
    // startTranscription().
    if (GetParam() != CancelAt::beforeStart) {
        ASSERT_TRUE(isRecording(*state));
        speak();
    }
    // A chunk sent while the microphone still runs moves the state to transcripting without a
    // stop, so this case cancels with both recording and text under way.
    if (GetParam() == CancelAt::transcripting) {
        held->out->yield(chunk("never"));
        ASSERT_TRUE(waitUntil([&] {
            return state->transcriptText() == QStringLiteral("never") && state->inputState() == Phase::transcripting;
        }));
    }
    // Here no chunk is sent before the stop, so the phase becomes uploading. The ended audio shows
    // that the recognizer has seen the stop as well.
    if (GetParam() == CancelAt::uploading) {
        state->stopRecording();
        ASSERT_TRUE(waitUntil([&] { return held->audioEnded && state->inputState() == Phase::uploading; }));
    }
    state->cancel();
    EXPECT_EQ(dismissals, 1); // before the pipeline has stopped
    // The state lets go of its task at once, even though the stopped task still has to finish in
    // the background.
    EXPECT_FALSE(state->hasTask());
    if (GetParam() != CancelAt::beforeStart) {
        // Cancelling has to do two things in the pipeline: give the microphone back and end the
        // audio the recognizer reads. Neither is waited for in the beforeStart case, where no
        // recording was seen to begin.
        EXPECT_TRUE(waitUntil([&] { return microphoneReleased() && held->audioEnded; }));
        held->release(); // recognition ends after all
    }
    // The stopped task dismisses once more when it ends; the owner tells dictations apart.
    EXPECT_TRUE(waitUntil([&] { return dismissals == 2; }));
    // That nothing happens cannot be waited for, so the test gives late text some time to turn up
    // before it checks that none was typed.
    test::spinFor(50ms);
    EXPECT_TRUE(field->roads.empty());
    EXPECT_EQ(field->clipboardNow, field->usersClipboard);
    EXPECT_FALSE(state->hasError());
}

INSTANTIATE_TEST_SUITE_P(EveryPhase, CancelledDictation,
                         ::testing::Values(CancelAt::beforeStart, CancelAt::recording, CancelAt::transcripting,
                                           CancelAt::uploading),
                         [](const auto &info) {
                             // These strings become part of the test names, which have to be
                             // unique and may hold only letters, digits and underscores.
                             switch (info.param) {
                             case CancelAt::beforeStart:
                                 return "BeforeStart";
                             case CancelAt::recording:
                                 return "Recording";
                             case CancelAt::transcripting:
                                 return "Transcripting";
                             case CancelAt::uploading:
                                 return "Uploading";
                             }
                             // No listed value gets here; the line gives the lambda a return on
                             // every path.
                             return "";
                         });

// The recording recognizer against a scripted transcription server: the
// user's abandoned speech never leaves the machine.
class CancelledUpload : public Dictation {
protected:
    // Puts the real recognizer in place of the scripted one, so these tests queue their replies on
    // the server and not in scripts. The server and the folder are declared further down, yet both
    // are ready here, since members are initialized before the constructor's body runs.
    CancelledUpload()
    {
        QDir().mkpath(folder);
        auto client = std::make_shared<OpenAIClient>(QStringLiteral("sk"), std::nullopt, std::nullopt, QStringList{},
                                                     QStringLiteral("http://127.0.0.1:%1/v1").arg(server.port()));
        // The client is captured by value, so the factory shares its ownership and keeps it alive
        // after the constructor returns. The folder is read through this on each call.
        environment.makeRecognizer = [this, client](const QString &model, std::optional<QUuid>, const QString &) {
            return std::make_unique<LLMStreamingSpeechRecognizer>(client, model, folder);
        };
    }
    QStringList recordings() const { return QDir(folder).entryList(QDir::Files); }
    bool hasRecordedAudio() const
    {
        const QStringList files = recordings();
        // An existing file is not enough: it has to have grown past 44 bytes. The emptiness check
        // comes first because first() must not be called on an empty list.
        return !files.isEmpty() && QFileInfo(QDir(folder).filePath(files.first())).size() > 44;
    }

    test::ScriptedHttpServer server;
    // Lies inside the fixture's home directory, apart from the user's own files.
    QString folder = home.filePath(QStringLiteral("recordings"));
};

TEST_F(CancelledUpload, ACancelWhileRecordingSendsNothingAndKeepsNoRecording)
{
    // A reply is ready, so if the recording were sent, its text would come back and could be
    // typed. Without it, a mistaken upload would show in the request count alone.
    server.enqueue(test::HttpScript::sse({R"({"type":"transcript.text.done","text":"never typed"})"}));
    auto state = makeState();
    state->startTranscription();
    ASSERT_TRUE(isRecording(*state));
    speak(3);
    // Cancelling before there is audio on disk would prove little: the empty folder expected below
    // should come from a removal, not from a file that was never written.
    ASSERT_TRUE(waitUntil([&] { return hasRecordedAudio(); }));
    state->cancel();
    // The recording ends as a discarded one: removed, never handed over for a retry.
    EXPECT_TRUE(waitUntil([&] { return dismissals == 2 && recordings().isEmpty(); }));
    // Checked after the second dismissal, when the cancelled task has ended and could no longer
    // send anything.
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_FALSE(state->recordedFile());
    EXPECT_TRUE(field->roads.empty());
    EXPECT_EQ(field->clipboardNow, field->usersClipboard);
    EXPECT_FALSE(state->hasError());
}

TEST_F(CancelledUpload, ACancelWhileUploadingAbortsTheRequest)
{
    // The server sends the response head and then nothing more, so the request stays open and the
    // cancel meets it in flight.
    server.enqueue(test::HttpScript()
                       .head(200, {{"Content-Type", "text/event-stream"}}, test::BodyFraming::Chunked)
                       .stall());
    auto state = makeState();
    state->startTranscription();
    ASSERT_TRUE(isRecording(*state));
    speak(3);
    state->stopRecording();
    // The request must have arrived before the cancel; otherwise this would repeat the test above,
    // where nothing is sent.
    ASSERT_TRUE(server.waitForRequests(1));
    state->cancel();
    // The server has to see the connection closed from the client's side. Ignoring the reply while
    // leaving the request open would not pass.
    EXPECT_TRUE(server.waitForClientClose(server.requests().first().connection).has_value());
    EXPECT_TRUE(waitUntil([&] { return dismissals == 2; }));
    EXPECT_TRUE(field->roads.empty());
    EXPECT_EQ(field->clipboardNow, field->usersClipboard);
    EXPECT_FALSE(state->hasError());
}

TEST_F(Dictation, RetryWithoutARecordingChangesNothingAndTheAlertTitles)
{
    auto state = makeState();
    state->setError(VoiceInputError(VoiceInputError::Kind::noMicrophonePermission));
    // With no recorded file, retry() must leave the error standing and start no task. Clearing the
    // error first would leave the window with nothing to show.
    state->retry();
    EXPECT_TRUE(state->hasError());
    EXPECT_FALSE(state->hasTask());
    const std::pair<VoiceInputError, const char *> titles[] = {
        {VoiceInputError(VoiceInputError::Kind::recognitionError, QStringLiteral("x")), "Recognition error: x"},
        {VoiceInputError(VoiceInputError::Kind::audioEngineError, QStringLiteral("y")), "Audio error: y"},
        {VoiceInputError(VoiceInputError::Kind::unknown, QStringLiteral("z")), "Error: z"},
        {VoiceInputError(VoiceInputError::Kind::noMicrophonePermission), "Microphone access required"},
        {VoiceInputError(VoiceInputError::Kind::noAccessibilityPermission), "Accessibility access required"},
    };
    // The two permission errors are built without a message, and their titles do not need one; the
    // other three put the message behind a prefix.
    for (const auto &[error, title] : titles)
        EXPECT_EQ(error.alertTitle(), QString::fromUtf8(title));
    // With no error set, the title falls back to a general one and is not empty.
    state->setError(std::nullopt);
    EXPECT_EQ(state->errorTitle(), QStringLiteral("Permission required"));
    int notices = 0;
    QObject::connect(state.get(), &VoiceInputState::errorChanged, [&] { ++notices; });
    state->setError(titles[2].first);
    // Setting an equal error again is no change: the step from no error to "z" gives one notice
    // and the repeat gives none.
    state->setError(titles[2].first);
    EXPECT_EQ(notices, 1);
}

// The roads tried for a field that behaves one way, and where the text ends.
struct Delivery {
    // Becomes the test's name, so it has to be unique within the table and free of spaces.
    const char *name;
    // The table names only the members that differ; the others keep the defaults of Behaviour,
    // with which an insertion lands.
    test::FakeField::Behaviour field;
    // Compared in full and in order, so an additional attempt fails a row just as a missing one
    // does.
    std::vector<WriteRoad> roads;
    const char *held; // "" (landed: the window closes), "notLanded", "unchecked", "unconfirmed"
    // Set only in rows where the text is held; the landed rows return before it is looked at.
    const char *message = "";
};

using Road = WriteRoad;
const test::FakeField::Behaviour lands{};

// The window's words for a text it keeps.
constexpr const char *kPastedUnchecked =
    "Pasted. This application does not share its text, so Velmora could not check that it arrived.";
constexpr const char *kTypedUnchecked =
    "Typed. This application does not share its text, so Velmora could not check that it arrived.";
constexpr const char *kUnconfirmed = "Written into the field, but the field does not show it as Velmora wrote it, so "
                                     "Velmora could not check it. It was not written again.";
constexpr const char *kNotLanded = "The text could not be written into the field. It is on the clipboard.";

class Roads : public ::testing::TestWithParam<Delivery>, protected DictationFixture {};

TEST_P(Roads, EndWithTheTextInTheFieldOrHeldInTheWindow)
{
    const Delivery &d = GetParam();
    // With copying off, anything other than the user's own clipboard at the end was put there by
    // the delivery itself.
    settings.setCopyToClipboard(false);
    field = std::make_shared<test::FakeField>(d.field);
    field->content = QStringLiteral("Note: end");
    // An empty selection at offset 5 of "Note: end" lies between the colon and the space, so a
    // landed text gives "Note:Hello world end". Text put at the start or the end, or written
    // twice, would not match.
    field->setSelection({5, 0});
    scripts.push_back({.finals = {chunk("Hello world", true)}});
    auto state = makeState();
    // Waits for the end of the run and not for a dismissal, since a held text does not dismiss.
    bool ended = false;
    QObject::connect(state.get(), &VoiceInputState::runEnded, [&] { ended = true; });
    state->startTranscription();
    ASSERT_TRUE(test::spinUntil([&] { return !microphones.empty() && microphones.back()->started; }));
    speak();
    state->stopRecording();
    ASSERT_TRUE(test::spinUntil([&] { return ended; }, 10s));

    EXPECT_EQ(field->roads, d.roads);
    EXPECT_EQ(state->heldReason(), QString::fromLatin1(d.held));
    EXPECT_FALSE(state->hasError());
    // Compared as string_view because held is a plain char pointer, and == on two of those
    // compares addresses and not text.
    if (std::string_view(d.held).empty()) {
        EXPECT_EQ(field->content, QStringLiteral("Note:Hello world end"));
        EXPECT_EQ(dismissals, 1);
        // Holds for the paste road too: whatever the clipboard carried for the paste, the user's
        // content is back when the run ends.
        EXPECT_EQ(field->clipboardNow, field->usersClipboard);
        return;
    }
    // Never dismissed as a success: the text stays in full, with Copy.
    EXPECT_EQ(dismissals, 0);
    // A held text is shown in the error phase although no error is set, so code that looks at
    // hasError() alone would miss it.
    EXPECT_EQ(state->inputState(), Phase::error);
    EXPECT_EQ(state->heldText(), QStringLiteral("Hello world"));
    EXPECT_EQ(state->heldMessage(), QString::fromUtf8(d.message));
    // No Retry where the field changed (the text may stand there); the
    // clipboard holds it only where the window says so.
    EXPECT_EQ(state->canRetryDelivery(), std::string_view(d.held) != "unconfirmed");
    // Only a text that did not land, over a field whose clipboard can change, stays on the
    // clipboard. NoRoadLands gives "Hello world"; the unchecked and unconfirmed rows give the
    // user's content, as does the row where the clipboard cannot change.
    EXPECT_EQ(field->clipboardNow, std::string_view(d.held) == "notLanded" && d.field.clipboardChanges
                                       ? QStringLiteral("Hello world")
                                       : field->usersClipboard);
    state->copyHeldText();
    // A single entry also shows that the run itself had put nothing through this setter before
    // Copy was pressed.
    EXPECT_EQ(clipboard, std::vector<QString>{QStringLiteral("Hello world")});
}

// The next road is tried only when the text did not arrive by the last one. A text taken as "HELLO
// WORLD" ends as unconfirmed after one road, since a second could write it twice. A paste that was
// taken but cannot be read back ends as unchecked, while one that was not taken goes on to typing.
// Without editable text the accessibility road is skipped, for the terminal the paste as well, and
// where keys go elsewhere neither paste nor typing is tried.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, Roads,
    ::testing::Values(
        Delivery{"InsertLands", lands, {Road::accessibility}, ""},
        Delivery{"InsertReportsSuccessAndChangesNothing", {.insertLands = false}, {Road::accessibility, Road::paste}, ""},
        Delivery{"NoEditableText", {.offersEditableText = false}, {Road::paste}, ""},
        Delivery{"PasteNotTaken", {.insertLands = false, .pasteTaken = false},
                 {Road::accessibility, Road::paste, Road::typing}, ""},
        Delivery{"PasteTakenButNotInTheField", {.offersEditableText = false, .pasteLands = false},
                 {Road::paste, Road::typing}, ""},
        Delivery{"NotOnTheBusPasteTaken", {.onBus = false}, {Road::paste}, "unchecked", kPastedUnchecked},
        Delivery{"NotOnTheBusPasteNotTaken", {.onBus = false, .pasteTaken = false}, {Road::paste, Road::typing},
                 "unchecked", kTypedUnchecked},
        Delivery{"ATerminalNotOnTheBus", {.onBus = false, .terminal = true}, {Road::typing}, "unchecked",
                 kTypedUnchecked},
        Delivery{"TakenInAFormOfItsOwn",
                 {.takes = [](const QString &text) { return text.toUpper(); }},
                 {Road::accessibility},
                 "unconfirmed",
                 kUnconfirmed},
        Delivery{"NoRoadLands", {.insertLands = false, .pasteLands = false, .typingLands = false},
                 {Road::accessibility, Road::paste, Road::typing}, "notLanded", kNotLanded},
        Delivery{"KeysGoElsewhere", {.insertLands = false, .keysReach = false}, {Road::accessibility}, "notLanded",
                 kNotLanded},
        // Wayland, where none of our windows had the keyboard: the clipboard could not change.
        Delivery{"NoRoadAndTheClipboardCannotChange",
                 {.insertLands = false, .pasteLands = false, .typingLands = false, .clipboardChanges = false},
                 {Road::accessibility, Road::paste, Road::typing},
                 "notLanded",
                 "The text could not be written into the field."}),
    [](const auto &info) { return std::string(info.param.name); });

// What a screen reader reads of the window: the phase, then its text.
TEST_F(Dictation, TheWindowSaysItsPhaseAndTextInWords)
{
    auto state = makeState();
    int changes = 0;
    QObject::connect(state.get(), &VoiceInputState::statusTextChanged, [&] { ++changes; });
    // The state starts out in the recording phase, before any dictation has begun.
    EXPECT_EQ(state->statusText(), QStringLiteral("Recording"));
    state->setInputState(Phase::uploading);
    EXPECT_EQ(state->statusText(), QStringLiteral("Uploading the recording"));
    state->setInputState(Phase::transcripting);
    EXPECT_EQ(state->statusText(), QStringLiteral("Transcribing"));
    // Includes letters outside ASCII and a character that takes two UTF-16 units, all of which
    // must come through unchanged.
    state->setTranscriptText(QStringLiteral("Grüße 😀 世界"));
    EXPECT_EQ(state->statusText(), QStringLiteral("Transcribing: Grüße 😀 世界"));
    state->setInputState(Phase::error);
    state->setError(VoiceInputError(VoiceInputError::Kind::unknown, QStringLiteral("no answer")));
    EXPECT_EQ(state->statusText(), QStringLiteral("Error: no answer"));
    state->setError(std::nullopt);
    // The outcome and the road together choose the words: unchecked by typing gives the "Typed."
    // sentence, not the "Pasted." one.
    state->hold(QStringLiteral("Grüße 😀 世界"), WriteOutcome::unchecked, WriteRoad::typing);
    EXPECT_EQ(state->statusText(), QString::fromUtf8(kTypedUnchecked) + QStringLiteral("\nGrüße 😀 世界"));
    // Seven setter calls since the counter was connected and seven notices: three phases, one
    // text, an error set and cleared, and one hold.
    EXPECT_EQ(changes, 7);
    // The same held text again says nothing new.
    state->hold(QStringLiteral("Grüße 😀 世界"), WriteOutcome::unchecked, WriteRoad::typing);
    EXPECT_EQ(changes, 7);
}

TEST_F(Dictation, HeldTextIsWrittenAgainIntoTheFieldFocusedNow)
{
    const std::shared_ptr<VoiceInputState> state = dictateWhereNothingLands();
    // Keeps hold of the first field, because the fixture's pointer is about to be replaced and
    // that field is checked at the end.
    const std::shared_ptr<test::FakeField> unwritable = field;
    ASSERT_EQ(state->heldReason(), QStringLiteral("notLanded"));

    // The user puts the caret into another field and presses Retry.
    field = std::make_shared<test::FakeField>();
    // The retry looks up the focused field when it is pressed and does not go back to the one the
    // dictation ended in.
    state->retryDelivery();
    ASSERT_TRUE(waitUntil([&] { return dismissals == 1; }));
    EXPECT_EQ(field->content, QStringLiteral("Hello world"));
    EXPECT_TRUE(unwritable->content.isEmpty());
    // Once the text has landed it is no longer held, so the window has nothing left to copy or
    // write again.
    EXPECT_TRUE(state->heldText().isEmpty());
}

// Retry where the text cannot go in either: the window says that the text is
// on the clipboard only where it went there.
TEST_F(Dictation, ARetryThatCannotWriteSaysWhetherTheTextIsOnTheClipboard)
{
    const std::shared_ptr<VoiceInputState> state = dictateWhereNothingLands();
    ASSERT_EQ(state->heldReason(), QStringLiteral("notLanded"));
    // Empties the list, so the entry awaited below can only come from the retry.
    clipboard.clear();

    // No field has the focus now: the text goes onto the clipboard.
    field = nullptr;
    state->retryDelivery();
    ASSERT_TRUE(waitUntil([&] { return !clipboard.empty(); }));
    EXPECT_EQ(clipboard, std::vector<QString>{QStringLiteral("Hello world")});
    EXPECT_EQ(state->heldMessage(), QString::fromUtf8(kNotLanded));

    // A field on Wayland while none of our windows has the keyboard: the
    // clipboard cannot change, and the window does not say it did.
    auto unreachable = nothingLands;
    // A copy of the shared behaviour with one member changed: the roads fail as before, and now
    // the clipboard fails too.
    unreachable.clipboardChanges = false;
    field = std::make_shared<test::FakeField>(unreachable);
    state->retryDelivery();
    ASSERT_TRUE(waitUntil([&] { return !field->roads.empty() && state->canRetryDelivery(); }));
    // The words of the previous retry are still in the window, so the test first waits for them to
    // change and then compares the new ones exactly.
    ASSERT_TRUE(waitUntil([&] { return state->heldMessage() != QString::fromUtf8(kNotLanded); }));
    EXPECT_EQ(state->heldMessage(), QStringLiteral("The text could not be written into the field."));
    EXPECT_EQ(field->clipboardNow, field->usersClipboard);
    // Two failed retries have not cost the user the text; it is still held in full.
    EXPECT_EQ(state->heldText(), QStringLiteral("Hello world"));
}

TEST_F(Dictation, TheTextGoesToTheFieldFocusedWhenTheUserFinishedSpeaking)
{
    // Holds recognition open, which leaves a gap between the stop and the text in which the focus
    // can move.
    held = std::make_shared<test::HeldRecognizer::Shared>();
    held->finalText = QStringLiteral("Hello world");
    auto state = makeState();
    state->startTranscription();
    ASSERT_TRUE(isRecording(*state));
    speak();
    const std::shared_ptr<test::FakeField> spokenInto = field;
    state->stopRecording();
    // The focus may move only after the stop has reached the recognizer; moved earlier, the new
    // field could rightly count as the one the user spoke into.
    ASSERT_TRUE(waitUntil([&] { return held->audioEnded; }));
    // Recognition takes a while; meanwhile the focus moves elsewhere.
    field = std::make_shared<test::FakeField>();
    held->release();
    ASSERT_TRUE(waitUntil([&] { return dismissals == 1; }));
    EXPECT_EQ(spokenInto->content, QStringLiteral("Hello world"));
    // The newly focused field is not even tried, let alone written to.
    EXPECT_TRUE(field->roads.empty());
}

} // namespace
} // namespace velmora
