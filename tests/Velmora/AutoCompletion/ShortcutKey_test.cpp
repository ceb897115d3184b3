#include "Velmora/AutoCompletion/ShortcutKey.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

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
        ASSERT_TRUE(parsed) << key.rawValue().toStdString();
        EXPECT_EQ(*parsed, key);
    }
    EXPECT_EQ(ShortcutKey::rightCtrl.rawValue(), QStringLiteral("rightCtrl"));
}

TEST(ShortcutKey, ACombinationIsStoredAsItsKeyComboUnderCustom)
{
    const ShortcutKey key = ShortcutKey::custom(combo(QStringLiteral("k"), KeyCombo::Command | KeyCombo::Option));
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
    for (const char *text : {"Right Super", "custom", "{}", R"({"other":{}})", "", "RIGHTCTRL"})
        EXPECT_FALSE(ShortcutKey::fromRawValue(QString::fromUtf8(text))) << text;
}

TEST(ShortcutKey, EqualCombinationsAreEqualAndNeverAModifier)
{
    const ShortcutKey a = ShortcutKey::custom(combo(QStringLiteral("k"), KeyCombo::Command));
    const ShortcutKey b = ShortcutKey::custom(combo(QStringLiteral("k"), KeyCombo::Command));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, ShortcutKey::rightCommand);
    EXPECT_FALSE(a.isModifierKey());
    EXPECT_FALSE(ShortcutKey::none.isModifierKey());
    EXPECT_EQ(ShortcutKey::modifierKeys(),
              (QList<ShortcutKey>{ShortcutKey::rightCommand, ShortcutKey::rightShift, ShortcutKey::rightOption,
                                  ShortcutKey::rightCtrl, ShortcutKey::fn}));
}

TEST(ShortcutKey, APressIsTheModifierKeyGoingDown)
{
    KeyEvent down{Keysym::Alt_R, 108, true, false, {}};
    KeyEvent up = down;
    up.pressed = false;
    EXPECT_EQ(ShortcutKey::rightOption.isPressed(down), true);
    EXPECT_EQ(ShortcutKey::rightOption.isPressed(up), false);
    EXPECT_EQ(ShortcutKey::none.isPressed(down), std::nullopt);
    EXPECT_EQ(ShortcutKey::custom(combo(QStringLiteral("k"), 0)).isPressed(down), std::nullopt);
}

TEST(ShortcutKey, CommandIsCtrlOptionIsAltControlIsSuper)
{
    const auto chord = chordOf(combo(QStringLiteral("g"), KeyCombo::Command | KeyCombo::Option | KeyCombo::Control));
    ASSERT_TRUE(chord);
    EXPECT_EQ(chord->keysym, std::uint32_t('g'));
    EXPECT_EQ(chord->modifiers, KeyModifier::Control | KeyModifier::Alt | KeyModifier::Super);
    EXPECT_EQ(ShortcutKey::rightCommand.modifierKeysyms(), QList<std::uint32_t>{Keysym::Control_R});
    KeyCombo doubled;
    doubled.doubledModifiers = true;
    EXPECT_FALSE(chordOf(doubled));
}

} // namespace
} // namespace velmora
