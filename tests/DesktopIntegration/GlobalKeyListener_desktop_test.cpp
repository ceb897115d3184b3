// The passive key listener under keys injected from outside (xdotool, through
// XTest): what it reports, and that every key still reaches the target.
#include "support/TextTargets.h"

#include "DesktopIntegration/GlobalKeyListener.h"
#include "DesktopIntegration/SyntheticKeyboard.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QWindow>
#include <QProcess>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::TextTarget;

// Runs one xdotool command and blocks until it exits or five seconds pass. The outcome is not
// returned, so a command that did nothing shows up only as events the test waits for in vain.
void xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    process.waitForFinished(5000);
}

class KeyListener : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(test::enableAccessibilityBus()); }

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests use the listener
        // and the target without checking them again.
        ASSERT_TRUE(GlobalKeyListener::shared().isAvailable());
        target = std::make_unique<TextTarget>(TextTarget::Toolkit::Gtk);
        ASSERT_TRUE(target->start());
        // xdotool types into whatever window has the focus, so the editor must hold it before a
        // test sends keys.
        ASSERT_TRUE(target->focus(QStringLiteral("multi")));
    }

    // The caller has to keep the returned subscription, since dropping it ends the reports. Held
    // in a test's local variable, it is gone before the fixture's events, which its callback
    // writes to through this. Several subscriptions made here share that one list.
    GlobalKeyListener::Subscription record(QList<std::uint32_t> keysyms,
                                           GlobalKeyListener::Scope scope = GlobalKeyListener::Scope::OtherApplications)
    {
        return GlobalKeyListener::shared().subscribe(std::move(keysyms), scope,
                                                     [this](const KeyEvent &event) { events.push_back(event); });
    }

    // Returns as soon as at least count events are there. A test that needs an exact number has to
    // wait a little longer and compare the size itself.
    bool waitForEvents(size_t count)
    {
        return test::spinUntil([&] { return events.size() >= count; }, std::chrono::seconds(5));
    }

    std::unique_ptr<TextTarget> target;
    std::vector<KeyEvent> events;
};

TEST_F(KeyListener, ReportsAChordWithItsModifiersAndTheKeyStillArrives)
{
    auto subscription = record({Keysym::Return});
    xdotool({QStringLiteral("key"), QStringLiteral("shift+Return")});
    // Only Return was asked for, so Shift's own press and release are not recorded and the chord
    // gives two events: Return down and Return up.
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_TRUE(events[0].pressed);
    EXPECT_FALSE(events[0].isRepeat);
    EXPECT_EQ(events[0].keysym, Keysym::Return);
    EXPECT_EQ(events[0].modifiers, KeyModifiers(KeyModifier::Shift));
    EXPECT_FALSE(events[1].pressed);
    EXPECT_TRUE(target->waitForText(QStringLiteral("multi"), [](const QString &now) { return now == QStringLiteral("\n"); }));
}

TEST_F(KeyListener, SeesAModifierAloneOnPressAndReleaseAndTellsTheSides)
{
    auto subscription = record({Keysym::Control_R});
    xdotool({QStringLiteral("keydown"), QStringLiteral("Control_L"), QStringLiteral("keyup"), QStringLiteral("Control_L"),
             QStringLiteral("keydown"), QStringLiteral("Control_R"), QStringLiteral("keyup"), QStringLiteral("Control_R")});
    ASSERT_TRUE(waitForEvents(2));
    // The wait above ends with the second event. These 100 ms give an unwanted report of Control_L
    // time to show up before the count is checked.
    test::spinFor(std::chrono::milliseconds(100));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].keysym, Keysym::Control_R);
    EXPECT_TRUE(events[0].pressed);
    EXPECT_FALSE(events[1].pressed);
    // The modifiers are those held before the press: Control_R does not count itself.
    EXPECT_EQ(events[0].modifiers, KeyModifiers());
}

TEST_F(KeyListener, APressOfAKeyAlreadyDownIsARepeat)
{
    auto subscription = record({'g'});
    xdotool({QStringLiteral("keydown"), QStringLiteral("g"), QStringLiteral("keydown"), QStringLiteral("g"),
             QStringLiteral("keyup"), QStringLiteral("g")});
    ASSERT_TRUE(waitForEvents(3));
    EXPECT_FALSE(events[0].isRepeat);
    EXPECT_TRUE(events[1].pressed);
    EXPECT_TRUE(events[1].isRepeat);
    EXPECT_FALSE(events[2].pressed);
}

TEST_F(KeyListener, IgnoresTheKeysThisProcessSynthesizes)
{
    auto subscription = record({Keysym::Return, 'x'});
    ASSERT_TRUE(SyntheticKeyboard::shared());
    // Return is in the subscription, so this tap would be recorded as events[0] if the listener
    // did not leave out the process's own keys. The x from outside, sent after it, is what the
    // test can wait for.
    SyntheticKeyboard::shared()->tap(KeyChord{Keysym::Return, {}});
    xdotool({QStringLiteral("key"), QStringLiteral("x")});
    ASSERT_TRUE(waitForEvents(2));
    test::spinFor(std::chrono::milliseconds(100));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].keysym, std::uint32_t('x'));
    // Our line break reached the target all the same.
    EXPECT_TRUE(target->waitForText(QStringLiteral("multi"), [](const QString &now) { return now == QStringLiteral("\nx"); }));
}

TEST_F(KeyListener, KeysTypedIntoOurOwnWindowCountOnlyEverywhere)
{
    QLineEdit own;
    own.setWindowTitle(QStringLiteral("velmora-own-window"));
    own.show();
    // The window handle exists only once the widget is shown, and X gives the focus only to a
    // window that is mapped.
    test::spinUntil([&] { return own.windowHandle() && own.windowHandle()->isExposed(); });
    // With --sync the command returns after the focus has moved. Without it the k could still go
    // to the GTK target.
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                                  QString::number(own.winId())});

    auto others = record({'k'});
    // Declared before the subscription that fills it, so it outlives the callback's reference.
    std::vector<KeyEvent> everywhere;
    auto all = GlobalKeyListener::shared().subscribe({'k'}, GlobalKeyListener::Scope::Everywhere,
                                                     [&](const KeyEvent &event) { everywhere.push_back(event); });
    xdotool({QStringLiteral("key"), QStringLiteral("k")});
    ASSERT_TRUE(test::spinUntil([&] { return everywhere.size() >= 2; }));
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(test::spinUntil([&] { return own.text() == QStringLiteral("k"); }));
    own.hide();
    ASSERT_TRUE(target->focus(QStringLiteral("multi")));
}

TEST_F(KeyListener, ADroppedSubscriptionHearsNothing)
{
    {
        auto dropped = record({'q'});
    }
    auto kept = record({'w'});
    // q is typed first: were it still heard, its press and release would be the two events waited
    // for, and the loop would fail on them.
    xdotool({QStringLiteral("key"), QStringLiteral("q"), QStringLiteral("w")});
    ASSERT_TRUE(waitForEvents(2));
    for (const KeyEvent &event : events)
        EXPECT_EQ(event.keysym, std::uint32_t('w'));
}

} // namespace
} // namespace velmora
