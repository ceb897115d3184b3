// The autocompletion triggers and a modifier shortcut under keys injected
// from outside (xdotool, through XTest) into the GTK target, each case
// checking that the keys still reached the target.
#include "support/TempDir.h"
#include "support/TextTargets.h"

#include "Velmora/AutoCompletion/GlobalKeyEventListener.h"
#include "Velmora/AutoCompletion/KeyboardEventListener.h"
#include "Velmora/Preferences/SettingsStore.h"

#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QWindow>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::TextTarget;
using Type = KeyboardEventListener::KeyboardEventType;

// One row of the table: the keys to inject, the triggers expected in order, and the text they
// leave behind. Without a setting the store stays untouched and the listener works with its
// default.
struct Keys {
    const char *name;
    std::optional<QString> setting;
    QStringList xdotool;
    QList<Type> sent;
    QString typed; // what the keys wrote into the target
};

// Starting a target is shared work: one GTK target serves all rows of the table, so each case has
// to put the field into a known state itself.
class Triggers : public ::testing::TestWithParam<Keys> {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(test::enableAccessibilityBus());
        target = new TextTarget(TextTarget::Toolkit::Gtk);
        ASSERT_TRUE(target->start());
    }
    static void TearDownTestSuite() { delete target; }

    static TextTarget *target;
};

TextTarget *Triggers::target = nullptr;

TEST_P(Triggers, AreSeenAndStillReachTheTarget)
{
    const Keys &keys = GetParam();
    // Overwrites what the previous case left in the shared target. With the caret after the "x",
    // the expected content is "x" followed by whatever the keys type.
    ASSERT_TRUE(target->setText(QStringLiteral("multi"), QStringLiteral("x")));
    ASSERT_TRUE(target->focus(QStringLiteral("multi")));
    ASSERT_TRUE(target->setCaret(QStringLiteral("multi"), 1));
    test::TempDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("shared.sqlite")));
    if (keys.setting)
        settings.setValue(rawValue(StorageKey::autoCompleteShortcutKey), *keys.setting);
    // Built after the setting is written and before xdotool runs, so that it starts with this
    // row's setting and is there to see the keys.
    KeyboardEventListener listener(settings);
    QSignalSpy sent(&listener, &KeyboardEventListener::keyPressed);
    QProcess::execute(QStringLiteral("xdotool"), keys.xdotool);
    // The text is checked first: a listener that swallowed the keys would fail here even if it
    // reported the right triggers.
    ASSERT_TRUE(target->waitForText(QStringLiteral("multi"), [&](const QString &now) { return now == u'x' + keys.typed; }))
        << target->text(QStringLiteral("multi")).toStdString();
    // The listener and the target receive the keys independently, so the signal may come after the
    // text. The outcome of the wait is not asserted because the comparison below reports a missing
    // trigger with more detail.
    test::spinUntil([&] { return sent.size() >= keys.sent.size(); }, std::chrono::milliseconds(300));
    QList<Type> types;
    for (const QList<QVariant> &signal : sent)
        types << signal.at(0).value<Type>();
    // Compares the whole list, so a surplus trigger, such as a second one for a repeated Return,
    // fails as well as a missing one.
    EXPECT_EQ(types, keys.sent);
}

// In the combination row Ctrl+Alt+K leaves no text of its own. The plain "k" after it gives the
// text wait something to look for, and it must not trigger a second time.
INSTANTIATE_TEST_SUITE_P(
    Injected, Triggers,
    ::testing::Values(
        Keys{"ShiftReturnByDefault", std::nullopt, {"key", "shift+Return"}, {Type::legacy}, QStringLiteral("\n")},
        Keys{"ReturnNotByDefault", std::nullopt, {"key", "Return"}, {}, QStringLiteral("\n")},
        Keys{"ReturnUnderEnter", QStringLiteral("enter"), {"key", "Return"}, {Type::legacy}, QStringLiteral("\n")},
        Keys{"ShiftReturnUnderEnter", QStringLiteral("enter"), {"key", "shift+Return"}, {Type::legacy}, QStringLiteral("\n")},
        Keys{"ResultWindowCombination", std::nullopt, {"key", "ctrl+alt+k", "key", "k"}, {Type::floatWindow}, QStringLiteral("k")},
        // The server passes a second press of a key already down on as one key.
        Keys{"RepeatIgnored", QStringLiteral("enter"), {"keydown", "Return", "keydown", "Return", "keyup", "Return"},
             {Type::legacy}, QStringLiteral("\n")}),
    [](const auto &info) { return std::string(info.param.name); });

// In this port the "command" key on the right is the right Ctrl key. The listener has to tell it
// from the left one, and still let ordinary keys through to the target.
TEST(ModifierShortcut, TheRightHandKeyTriggersOnPressAndReleaseTheLeftOneNot)
{
    ASSERT_TRUE(test::enableAccessibilityBus());
    TextTarget target(TextTarget::Toolkit::Gtk);
    ASSERT_TRUE(target.start());
    ASSERT_TRUE(target.focus(QStringLiteral("multi")));
    // Declared before the listener, whose callback writes into it, so that it outlives the
    // listener.
    std::vector<bool> presses;
    GlobalKeyEventListener listener(ShortcutKey::rightCommand, [&](const KeyEvent &event) {
        presses.push_back(ShortcutKey::rightCommand.isPressed(event).value_or(false));
    }, DesktopShortcuts::Action::dictation);
    // The left key goes first and would put entries ahead of the expected ones. The "a" goes last,
    // so its arrival in the field shows that the keys before it have been sent.
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Control_L"), QStringLiteral("key"),
                                                  QStringLiteral("Control_R"), QStringLiteral("key"), QStringLiteral("a")});
    ASSERT_TRUE(target.waitForText(QStringLiteral("multi"), [](const QString &now) { return now == QStringLiteral("a"); }));
    test::spinUntil([&] { return presses.size() >= 2; }, std::chrono::milliseconds(300));
    // Exactly the press and the release of the right key. An event of the left key or of "a"
    // handed to the callback would have made the list longer.
    EXPECT_EQ(presses, (std::vector<bool>{true, false}));
}

// A plain TEST, so it doesn't use the shared GTK target: the keys go into a window of the test
// process itself.
TEST(Triggers, KeysTypedIntoOurOwnWindowAreNoTriggers)
{
    test::TempDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("shared.sqlite")));
    // Under "enter" a plain Return is a trigger, as the table above shows, so silence here can
    // only come from the window being our own.
    settings.setValue(rawValue(StorageKey::autoCompleteShortcutKey), QStringLiteral("enter"));
    KeyboardEventListener listener(settings);
    QSignalSpy sent(&listener, &KeyboardEventListener::keyPressed);
    QLineEdit own;
    own.show();
    // The native window handle exists only once the widget is shown, and the window must be on
    // screen before xdotool can give it the focus.
    test::spinUntil([&] { return own.windowHandle() && own.windowHandle()->isExposed(); });
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                                  QString::number(own.winId())});
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("z"), QStringLiteral("Return")});
    // The "z" proves that the keys went to this window. Return adds nothing to a line edit, so the
    // text stays "z".
    ASSERT_TRUE(test::spinUntil([&] { return own.text() == QStringLiteral("z"); }));
    // Leaves time for a trigger that must not come.
    test::spinFor(std::chrono::milliseconds(150));
    EXPECT_EQ(sent.size(), 0);
}

} // namespace
} // namespace velmora
