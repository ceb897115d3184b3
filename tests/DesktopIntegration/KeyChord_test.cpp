/*
 * Checks, with no desktop or display involved, how a key chord is compared with an event and
 * written as a portal trigger, and how key names and characters become X keysyms. Each test
 * compares plain values, so none depends on another.
 */
#include "DesktopIntegration/KeyChord.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(KeyChord, MatchesExactlyOrHolding)
{
    const KeyChord chord{'i', KeyModifier::Control | KeyModifier::Alt};
    KeyEvent event;
    event.keysym = 'i';
    event.modifiers = KeyModifier::Control | KeyModifier::Alt;
    EXPECT_TRUE(chord.matches(event));
    // One modifier too many breaks the exact match but not the holding one, which asks only that
    // the chord's modifiers be among those held.
    event.modifiers |= KeyModifier::Shift;
    EXPECT_FALSE(chord.matches(event));
    EXPECT_TRUE(chord.matchesHolding(event));
    event.modifiers = KeyModifier::Control;
    EXPECT_FALSE(chord.matchesHolding(event));
}

TEST(KeyChord, PortalTriggerNamesModifiersAndKey)
{
    EXPECT_EQ((KeyChord{'g', KeyModifier::Control | KeyModifier::Alt}).portalTrigger(), QStringLiteral("CTRL+ALT+g"));
    EXPECT_EQ((KeyChord{Keysym::Return, KeyModifier::Shift}).portalTrigger(), QStringLiteral("SHIFT+Return"));
}

TEST(Keysym, FromKeyNamesOfStoredCombinations)
{
    EXPECT_EQ(Keysym::fromKeyName(QStringLiteral("i")), std::uint32_t('i'));
    EXPECT_EQ(Keysym::fromKeyName(QStringLiteral("return")), Keysym::Return);
    EXPECT_EQ(Keysym::fromKeyName(QStringLiteral("keypadEnter")), Keysym::KP_Enter);
    EXPECT_EQ(Keysym::fromKeyName(QStringLiteral("f12")), 0xffc9u);
    // Zero stands for a name that is no key.
    EXPECT_EQ(Keysym::fromKeyName(QStringLiteral("nonsense")), 0u);
}

TEST(Keysym, FromUnicodeScalars)
{
    EXPECT_EQ(Keysym::fromUnicode(U'a'), std::uint32_t('a'));
    EXPECT_EQ(Keysym::fromUnicode(U'\u00e9'), 0xe9u);
    EXPECT_EQ(Keysym::fromUnicode(U'\n'), Keysym::Return);
    // Beyond Latin-1 a keysym is 0x01000000 plus the code point, so U+1F600 gives 0x0101F600.
    EXPECT_EQ(Keysym::fromUnicode(U'\U0001F600'), 0x0101F600u);
}

} // namespace
} // namespace velmora
