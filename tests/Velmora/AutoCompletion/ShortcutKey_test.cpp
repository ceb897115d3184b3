/*
 * Checks the shortcut value by itself, without a listener, window or settings store. A shortcut is
 * either nothing, one fixed modifier key, or a custom key combination, and its raw value is the
 * string that settings hold. The tests follow it in both directions between value and string, then
 * into the two forms used for matching: keysyms for a modifier key, and a chord of keysym and
 * modifiers for a combination. The Mac-style names are kept in the stored form and mapped to other
 * keys only when matching.
 */
#include "Velmora/AutoCompletion/ShortcutKey.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Leaves doubledModifiers at its default, which appears as false in the stored form below.
KeyCombo combo(const QString &key, int modifiers)
{
    KeyCombo c;
    c.key = key;
    c.modifiers = modifiers;
    return c;
}

TEST(ShortcutKey, RawValuesRoundTrip)
{
    for (const ShortcutKey &key : {ShortcutKey::none, ShortcutKey::rightCommand, ShortcutKey::rightShift,
                                   ShortcutKey::rightOption, ShortcutKey::rightCtrl, ShortcutKey::fn,
                                   ShortcutKey::custom(combo(QStringLiteral("k"), KeyCombo::Command | KeyCombo::Shift))}) {
        const std::optional<ShortcutKey> parsed = ShortcutKey::fromRawValue(key.rawValue());
        // Stops before the optional is dereferenced, and names the raw value that failed to parse.
        ASSERT_TRUE(parsed) << key.rawValue().toStdString();
        EXPECT_EQ(*parsed, key);
    }
    // The round trip would still pass if writing and parsing changed together. The literal pins
    // the spelling, on which values already stored depend.
    EXPECT_EQ(ShortcutKey::rightCtrl.rawValue(), QStringLiteral("rightCtrl"));
}

TEST(ShortcutKey, ACombinationIsStoredAsItsKeyComboUnderCustom)
{
    const ShortcutKey key = ShortcutKey::custom(combo(QStringLiteral("k"), KeyCombo::Command | KeyCombo::Option));
    // The exact text is pinned, with compact JSON and members in alphabetical order. 2304 is
    // Command and Option combined in one number.
    EXPECT_EQ(key.rawValue(), QStringLiteral(R"({"custom":{"doubledModifiers":false,"key":"k","modifiers":2304}})"));
    // Members in another order, and extra members beside "custom", read the same.
    const auto reordered =
        ShortcutKey::fromRawValue(QStringLiteral(R"({"other":1,"custom":{"modifiers":2304,"key":"k","doubledModifiers":false}})"));
    ASSERT_TRUE(reordered);
    EXPECT_EQ(*reordered, key);
    EXPECT_EQ(key.title(), QStringLiteral("Custom"));
}

TEST(ShortcutKey, OnlyRawValuesParse)
{
    // Parsing is strict: another letter case, the bare word "custom", an object without a "custom"
    // member and the empty string are all refused rather than read as a default.
    for (const char *text : {"Right Super", "custom", "{}", R"({"other":{}})", "", "RIGHTCTRL"})
        EXPECT_FALSE(ShortcutKey::fromRawValue(QString::fromUtf8(text))) << text;
}

TEST(ShortcutKey, EqualCombinationsAreEqualAndNeverAModifier)
{
    const ShortcutKey a = ShortcutKey::custom(combo(QStringLiteral("k"), KeyCombo::Command));
    const ShortcutKey b = ShortcutKey::custom(combo(QStringLiteral("k"), KeyCombo::Command));
    EXPECT_EQ(a, b);
    // A custom combination that holds only Command as modifier must stay distinct from the right
    // Command key, which is matched by its keysym.
    EXPECT_NE(a, ShortcutKey::rightCommand);
    EXPECT_FALSE(a.isModifierKey());
    EXPECT_FALSE(ShortcutKey::none.isModifierKey());
    // List equality also compares the order, so moving or adding a key fails here.
    EXPECT_EQ(ShortcutKey::modifierKeys(),
              (QList<ShortcutKey>{ShortcutKey::rightCommand, ShortcutKey::rightShift, ShortcutKey::rightOption,
                                  ShortcutKey::rightCtrl, ShortcutKey::fn}));
}

// Every right-hand key: the keysyms it is pressed by, and no other key of
// either hand (a left-hand one, another right-hand one) presses it.
TEST(ShortcutKey, EachModifierKeyIsPressedByItsOwnKeysymsOnly)
{
    constexpr std::uint32_t fnKeysym = 0x100811d0;
    const struct {
        ShortcutKey key;
        QList<std::uint32_t> keysyms;
    } cases[] = {
        {ShortcutKey::rightCommand, {Keysym::Control_R}},
        {ShortcutKey::rightShift, {Keysym::Shift_R}},
        {ShortcutKey::rightOption, {Keysym::Alt_R, Keysym::ISO_Level3_Shift}},
        {ShortcutKey::rightCtrl, {Keysym::Super_R}},
        {ShortcutKey::fn, {fnKeysym}},
    };
    // Contains keys that no case claims, such as the left-hand ones, Meta_R and "a", so a match
    // that is too wide shows up.
    const std::uint32_t everyKey[] = {Keysym::Control_L, Keysym::Control_R, Keysym::Shift_L, Keysym::Shift_R,
                                      Keysym::Alt_L,     Keysym::Alt_R,     Keysym::Super_L, Keysym::Super_R,
                                      Keysym::Meta_R,    Keysym::ISO_Level3_Shift, fnKeysym, 'a'};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key.rawValue().toStdString());
        EXPECT_EQ(c.key.modifierKeysyms(), c.keysyms);
        for (const std::uint32_t keysym : everyKey) {
            KeyEvent down{keysym, 0, true, false, {}};
            KeyEvent up = down;
            up.pressed = false;
            // The result is an optional, and an empty one is not equal to false. A modifier key
            // therefore has to answer each event with a definite true or false.
            EXPECT_EQ(c.key.isPressed(down), c.keysyms.contains(keysym)) << std::hex << keysym;
            EXPECT_EQ(c.key.isPressed(up), false) << std::hex << keysym;
        }
    }
    KeyEvent down{Keysym::Alt_R, 108, true, false, {}};
    // Neither "none" nor a combination is a modifier key, so the answer is empty, which callers
    // can tell from "not pressed".
    EXPECT_EQ(ShortcutKey::none.isPressed(down), std::nullopt);
    EXPECT_EQ(ShortcutKey::custom(combo(QStringLiteral("k"), 0)).isPressed(down), std::nullopt);
    EXPECT_TRUE(ShortcutKey::none.modifierKeysyms().isEmpty());
}

// The crossed names are easy to get wrong: Command becomes Ctrl, while Control becomes Super. The
// same holds for the right-hand keys, where rightCommand is Control_R and rightCtrl is Super_R.
TEST(ShortcutKey, CommandIsCtrlOptionIsAltControlIsSuper)
{
    const auto chord = chordOf(combo(QStringLiteral("g"), KeyCombo::Command | KeyCombo::Option | KeyCombo::Control));
    ASSERT_TRUE(chord);
    EXPECT_EQ(chord->keysym, std::uint32_t('g'));
    EXPECT_EQ(chord->modifiers, KeyModifier::Control | KeyModifier::Alt | KeyModifier::Super);
    EXPECT_EQ(ShortcutKey::rightCommand.modifierKeysyms(), QList<std::uint32_t>{Keysym::Control_R});
    // A combination of doubled modifiers has no key to go with them, so it can't be expressed as a
    // chord and the result is empty.
    KeyCombo doubled;
    doubled.doubledModifiers = true;
    EXPECT_FALSE(chordOf(doubled));
}

} // namespace
} // namespace velmora
