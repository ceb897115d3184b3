/*
 * Passes hand-made key events straight to the listener's handle() and checks which trigger, if
 * any, its keyPressed signal carries. Nothing is injected into the desktop, so modifiers and
 * repeats can be set exactly. A test first writes the shortcut setting into a store in a temporary
 * directory, then builds the listener on it, attaches a signal spy and sends the event. The table
 * covers the stored key names and the default combination, and the last test covers a combination
 * stored as JSON.
 */
#include "Velmora/AutoCompletion/KeyboardEventListener.h"

#include "Velmora/Preferences/SettingsStore.h"
#include "support/TempDir.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Type = KeyboardEventListener::KeyboardEventType;

// An empty stored value means the setting is never written, which is different from an unknown one
// such as "garbage". An empty sent value means that the press must not trigger.
struct Press {
    const char *name;
    std::optional<QString> stored; // "autoCompleteShortcutKey"
    std::uint32_t keysym;
    KeyModifiers modifiers;
    std::optional<Type> sent;
    bool isRepeat = false;
};

class TriggerTable : public ::testing::TestWithParam<Press> {};

TEST_P(TriggerTable, ClassifiesOneKeyPress)
{
    const Press &p = GetParam();
    test::TempDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("shared.sqlite")));
    if (p.stored)
        settings.setValue(rawValue(StorageKey::autoCompleteShortcutKey), *p.stored);
    KeyboardEventListener listener(settings);
    QSignalSpy sent(&listener, &KeyboardEventListener::keyPressed);
    // The third field marks a press and the fourth an automatic repeat. The spy is read right
    // after the call without running an event loop, so handle() has to emit before it returns.
    listener.handle(KeyEvent{p.keysym, 0, true, p.isRepeat, p.modifiers});
    if (p.sent) {
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent.at(0).at(0).value<Type>(), *p.sent);
    } else {
        EXPECT_EQ(sent.size(), 0);
    }
    // Releases never trigger.
    listener.handle(KeyEvent{p.keysym, 0, false, false, p.modifiers});
    // The spy is not cleared between the two events, so the count must stay at what the press
    // produced: 1 for a trigger, 0 otherwise.
    EXPECT_EQ(sent.size(), p.sent ? 1 : 0);
}

const KeyModifiers none;
const KeyModifiers shift = KeyModifier::Shift;
const KeyModifiers ctrlAlt = KeyModifier::Control | KeyModifier::Alt;

// Under "enter" Return triggers with or without modifiers. Under any other value in the table, or
// none, it needs Shift, and an extra Ctrl does no harm. The result window needs both Ctrl and Alt
// with "k", and again tolerates an extra Shift.
INSTANTIATE_TEST_SUITE_P(
    Presses, TriggerTable,
    ::testing::Values(
        Press{"ShiftReturnByDefault", std::nullopt, Keysym::Return, shift, Type::legacy},
        Press{"ReturnAloneNotByDefault", std::nullopt, Keysym::Return, none, std::nullopt},
        Press{"EnterSettingReturn", QStringLiteral("enter"), Keysym::Return, none, Type::legacy},
        Press{"EnterSettingShiftReturn", QStringLiteral("enter"), Keysym::Return, shift, Type::legacy},
        Press{"EnterSettingCtrlReturn", QStringLiteral("enter"), Keysym::Return, KeyModifier::Control, Type::legacy},
        Press{"UnknownSettingActsAsShiftEnter", QStringLiteral("garbage"), Keysym::Return, none, std::nullopt},
        Press{"UnknownSettingShiftReturn", QStringLiteral("garbage"), Keysym::Return, shift, Type::legacy},
        Press{"CtrlShiftReturnUnderShiftEnter", QStringLiteral("shiftEnter"), Keysym::Return,
              KeyModifier::Control | KeyModifier::Shift, Type::legacy},
        Press{"KeypadEnterIsNoReturn", QStringLiteral("enter"), Keysym::KP_Enter, none, std::nullopt},
        Press{"RepeatIgnored", QStringLiteral("enter"), Keysym::Return, none, std::nullopt, true},
        Press{"ResultWindowCombination", std::nullopt, 'k', ctrlAlt, Type::floatWindow},
        Press{"ResultWindowWithShiftToo", std::nullopt, 'k', ctrlAlt | KeyModifier::Shift, Type::floatWindow},
        Press{"CtrlKAloneNothing", std::nullopt, 'k', KeyModifier::Control, std::nullopt},
        Press{"DeveloperToolsKeyIsNoDefault", std::nullopt, 'i', KeyModifier::Control | KeyModifier::Shift,
              std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(KeyboardEventListener, AStoredCombinationReplacesTheDefault)
{
    test::TempDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("shared.sqlite")));
    // The modifiers are stored as one number. 768 has to match an event with exactly Ctrl and
    // Shift held.
    settings.setValue(rawValue(StorageKey::autoCompleteFloatWindowShortcut),
                      QStringLiteral(R"({"custom":{"doubledModifiers":false,"key":"i","modifiers":768}})"));
    KeyboardEventListener listener(settings);
    QSignalSpy sent(&listener, &KeyboardEventListener::keyPressed);
    listener.handle(KeyEvent{'i', 0, true, false, KeyModifier::Control | KeyModifier::Shift});
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.at(0).at(0).value<Type>(), Type::floatWindow);
}

} // namespace
} // namespace velmora
