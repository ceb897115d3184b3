// The voice-input service's shortcut: tap to toggle, hold a second or more to
// end on release, presses while a dictation finishes, the lone modifier
// masked from the focused application only on the presses that act, the listener set up
// again on any setting's change, the window shown and hidden, an older
// dictation's late dismissal; and dictations that bridge clients start.
#include "DictationFixture.h"

#include "Velmora/VoiceInput/VoiceInputService.h"
#include "Velmora/VoiceInput/VoiceInputWindowHost.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Phase = VoiceInputState::WindowState;

// Drives the voice-input service with key events, a fake window host and a clock the tests move by
// hand, and checks what it records, writes, shows and masks. The fixture's listen hook captures
// the service's trigger, so key() and tap() send events straight into it. Dictation then runs
// asynchronously, so the tests spin until the microphone has started or the service is idle before
// they assert. The window and mask counters add up over a test, so later expectations are sums
// unless the test resets them.
class FakeWindows : public VoiceInputWindowHost {
public:
    void prepare() override { ++prepares; }
    void show(VoiceInputState &state) override
    {
        shown = &state;
        visible = true;
        ++shows;
    }
    void hide() override
    {
        visible = false;
        ++hides;
    }
    bool isVisible() const override { return visible; }

    VoiceInputState *shown = nullptr;
    bool visible = false;
    int prepares = 0;
    int shows = 0;
    int hides = 0;
};

class Service : public ::testing::Test, protected test::DictationFixture {
protected:
    void SetUp() override
    {
        scripts.assign(4, {.finals = {{QStringLiteral("Hello world"), true}}});
        bridgeDefaults = std::make_unique<KeyboardSharedSettings>(&store);
        VoiceInputService::Environment env;
        env.settings = &settings;
        env.dictation = environment;
        env.windows = &windows;
        // Time moves only when a test adds to now, so a hold of 1.5 seconds costs no real waiting.
        env.clock = [this] { return now; };
        env.bridgeDefaults = bridgeDefaults.get();
        // Each set-up of the listener is recorded and its trigger replaces the previous one, so
        // events go to the latest listener. The returned handle is only an int: dropping it leaves
        // the stored trigger in place.
        env.listen = [this](const ShortcutKey &key, VoiceInputService::Trigger trigger) -> std::shared_ptr<void> {
            listened.push_back(key);
            // The parameter hides the member of the same name, hence this->.
            this->trigger = std::move(trigger);
            return std::make_shared<int>(0);
        };
        env.maskLoneModifier = [this] { ++masks; };
        service = std::make_shared<VoiceInputService>(env);
        // Set before start() so that the first listener is already for this key; the test of
        // settings changes counts exactly one at its outset.
        settings.setShortcutKey(ShortcutKey::rightOption);
        service->start();
    }
    // Stops the service while the fixture is whole, because the hooks above capture this.
    void TearDown() override { service->stop(); }

    // The right Alt key going down or up, as the listener reports it.
    void key(bool pressed)
    {
        KeyEvent event;
        event.keysym = Keysym::Alt_R;
        event.pressed = pressed;
        trigger(event);
        // Gives work that the event queued a few milliseconds to run before the test goes on.
        test::spinFor(5ms);
    }
    // The clock moves between press and release only: tap(300) from 1000 releases at 1300, short
    // of the second that makes a hold.
    void tap(qint64 heldMs)
    {
        key(true);
        now += heldMs;
        key(false);
    }
    bool waitForIdle() { return test::spinUntil([&] { return !service->isRecording(); }, 10s); }
    bool listening()
    {
        return test::spinUntil([&] { return !microphones.empty() && microphones.back()->started; }, 10s);
    }

    // Members are destroyed in reverse order, so the windows and the bridge settings, which the
    // service is given as raw pointers, outlive the fixture's own reference to the service.
    FakeWindows windows;
    std::unique_ptr<KeyboardSharedSettings> bridgeDefaults;
    std::shared_ptr<VoiceInputService> service;
    std::vector<ShortcutKey> listened;
    VoiceInputService::Trigger trigger;
    int masks = 0;
    qint64 now = 1000;
};

TEST_F(Service, ATapTogglesAndTheNextPressStops)
{
    tap(300);
    ASSERT_TRUE(listening());
    EXPECT_TRUE(service->isRecording());
    EXPECT_TRUE(service->isToggleRecording());
    // The release has settled the question: after 300 ms the press counts as a toggle, and
    // recording goes on with no key held.
    EXPECT_FALSE(service->awaitingHoldDecision());
    EXPECT_EQ(windows.shows, 1);
    EXPECT_EQ(windows.shown, service->currentState().get());
    EXPECT_FALSE(microphoneReleased());
    EXPECT_EQ(masks, 1);

    key(true); // stops
    EXPECT_TRUE(test::spinUntil([&] { return microphoneReleased(); }));
    key(false); // ignored
    // The starting and the stopping press each acted, so each masked once; the releases add
    // nothing.
    EXPECT_EQ(masks, 2);
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(field->content, QStringLiteral("Hello world"));
    EXPECT_EQ(windows.hides, 1);
    EXPECT_FALSE(service->keyDownTime());
    EXPECT_FALSE(service->isToggleRecording());
    EXPECT_TRUE(service->currentState()); // kept until the next press
}

TEST_F(Service, AHoldOfASecondOrMoreStopsOnRelease)
{
    // Recognition goes on after the release until the test lets it end.
    held = std::make_shared<test::HeldRecognizer::Shared>();
    held->finalText = QStringLiteral("Hello world");
    // 1000 is the boundary itself: exactly one second already counts as a hold.
    for (qint64 duration : {1500, 1000}) {
        SCOPED_TRACE(duration);
        // Both rounds expect exactly one "Hello world", so the text of the first must not stay in
        // the field.
        field->content.clear();
        field->roads.clear();
        key(true);
        ASSERT_TRUE(listening());
        now += duration;
        key(false);
        EXPECT_FALSE(service->isToggleRecording());
        EXPECT_TRUE(test::spinUntil([&] { return microphoneReleased(); }));
        // A press while it finishes is ignored.
        const auto *dictation = service->currentState().get();
        key(true);
        key(false);
        EXPECT_EQ(service->currentState().get(), dictation);
        EXPECT_EQ(masks, 1) << "a press that did nothing is the application's own";
        // Reset so that the second round can expect one mask again.
        masks = 0;
        // Until this call the recognizer withholds its final text, which keeps the dictation
        // finishing long enough for the extra press to fall within it.
        held->release();
        ASSERT_TRUE(waitForIdle());
        EXPECT_EQ(field->content, QStringLiteral("Hello world"));
    }
    // One for each round; the two ignored presses showed nothing.
    EXPECT_EQ(windows.shows, 2);
}

TEST_F(Service, ACombinationIsNeverMasked)
{
    KeyCombo combo;
    combo.key = QStringLiteral("d");
    combo.modifiers = KeyCombo::Command | KeyCombo::Shift;
    settings.setShortcutKey(ShortcutKey::custom(combo));
    // The change reaches the listener asynchronously, and until then trigger still belongs to the
    // right Alt key.
    ASSERT_TRUE(test::spinUntil([&] { return listened.size() == 2u; }));
    KeyEvent event;
    event.keysym = 'd';
    // Command in the stored combination is matched by Control in the key event.
    event.modifiers = KeyModifier::Control | KeyModifier::Shift;
    trigger(event);
    ASSERT_TRUE(listening());
    EXPECT_EQ(masks, 0);
}

TEST_F(Service, AChosenShortcutHasTheWindowMadeBeforeTheFirstPress)
{
    // So the first press shows it as fast as later ones.
    EXPECT_TRUE(test::spinUntil([&] { return windows.prepares > 0; }, 5s));
    EXPECT_EQ(windows.shows, 0);
    EXPECT_FALSE(windows.visible);
}

TEST_F(Service, AnySettingsChangeSetsTheListenerUpAgain)
{
    ASSERT_EQ(listened.size(), 1u);
    EXPECT_EQ(listened[0], ShortcutKey::rightOption);
    // This setting has nothing to do with the key, yet it brings a second set-up.
    settings.setCopyToClipboard(false);
    ASSERT_TRUE(test::spinUntil([&] { return listened.size() == 2u; }));
    settings.setShortcutKey(ShortcutKey::none);
    ASSERT_TRUE(test::spinUntil([&] { return listened.size() == 3u; }));
    // Turning the shortcut off goes through the same hook, with none as its key.
    EXPECT_EQ(listened[2], ShortcutKey::none);
}

TEST_F(Service, AnOlderDictationsLateDismissalLeavesTheNewerOne)
{
    tap(200);
    ASSERT_TRUE(listening());
    // A reference of the test's own, so the older dictation can still be cancelled after the
    // service has moved on to a new one.
    auto older = service->currentState();
    older->cancel(); // the window hides at once
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(windows.hides, 1);

    tap(200);
    // The count is checked too, because the first dictation's microphone may still read as
    // started.
    ASSERT_TRUE(test::spinUntil([&] { return microphones.size() == 2 && microphones.back()->started; }));
    ASSERT_NE(service->currentState(), older);
    // The older one dismisses again (its task ending late does the same).
    older->cancel();
    test::spinFor(50ms);
    EXPECT_TRUE(windows.visible);
    EXPECT_TRUE(service->isRecording());
    // Still the one hide from the first cancel.
    EXPECT_EQ(windows.hides, 1);
}

TEST_F(Service, ABridgeClientsDictationReportsItsTextInsteadOfTypingIt)
{
    ASSERT_TRUE(service->bridge().isRunning());
    bridgeDefaults->setRequestID(QStringLiteral("TASK-1"));
    // The await ends once the dictation has started, not when it is done, so the service is busy
    // on the next line.
    test::await(service->startTranscription(QStringLiteral("TASK-1"), QStringLiteral("whisper-1"), std::nullopt));
    EXPECT_TRUE(service->isBusy());
    ASSERT_TRUE(listening());
    EXPECT_EQ(requested.back().model, QStringLiteral("whisper-1"));
    EXPECT_THROW(test::await(service->startTranscription(QStringLiteral("T2"), std::nullopt, std::nullopt)),
                 KeyboardVoiceInputError);
    // The shortcut waits while it runs.
    key(true);
    key(false);
    // The one show is the bridge dictation's own; the press added none.
    EXPECT_EQ(windows.shows, 1);

    test::await(service->stopTranscription());
    ASSERT_TRUE(waitForIdle());
    // No road into the field was taken, and the clipboard still holds what the user had there.
    EXPECT_TRUE(field->roads.empty());
    EXPECT_EQ(field->clipboardNow, field->usersClipboard);
    // With nothing running there is nothing to stop or cancel, and both calls say so by throwing.
    EXPECT_THROW(test::await(service->stopTranscription()), KeyboardVoiceInputError);
    EXPECT_THROW(test::await(service->cancelTranscription()), KeyboardVoiceInputError);
}

TEST_F(Service, ALinkStartsOnlyTheClientsOwnTask)
{
    // The client leaves the id of its request in the shared settings, and a link starts a
    // dictation only if it carries the same id.
    bridgeDefaults->setRequestID(QStringLiteral("CLIENT-TASK"));
    service->startKeyboardTask(QStringLiteral("SOMEONE-ELSE"), std::nullopt, std::nullopt);
    test::spinFor(20ms);
    EXPECT_FALSE(service->isRecording());
    EXPECT_FALSE(bridgeDefaults->taskId());

    service->startKeyboardTask(QStringLiteral("CLIENT-TASK"), std::nullopt, std::nullopt);
    EXPECT_TRUE(service->isRecording());
    EXPECT_EQ(bridgeDefaults->taskId(), QStringLiteral("CLIENT-TASK"));
    EXPECT_FALSE(bridgeDefaults->taskResult());
    // A second one while it runs reports why it did not start.
    service->startKeyboardTask(QStringLiteral("CLIENT-TASK"), std::nullopt, std::nullopt);
    // Nothing is awaited here, so the refusal is left as JSON in the shared settings, where the
    // client can read it, and not thrown.
    EXPECT_EQ(bridgeDefaults->taskResult(), QStringLiteral(R"({"error":{"message":"A dictation is already running"}})"));
    ASSERT_TRUE(listening());
    test::await(service->cancelTranscription());
    ASSERT_TRUE(waitForIdle());
}

} // namespace
} // namespace velmora
