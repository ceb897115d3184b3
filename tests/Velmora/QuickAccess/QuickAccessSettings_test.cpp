// The quick-access settings over a suite of their own: which tabs the panel
// shows and in which order, switching tabs, unreadable stored values.

#include "Velmora/Preferences/PreferencesTestSupport.h"

#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/QuickAccess/QuickAccessSettings.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

using Tab = QuickAccessTab;

// Checks what QuickAccessSettings reports for stored tab and shortcut values, and what its setters
// write back. Each test builds its own TestSuites and gives the settings object its shared store,
// so a value can enter through the setters or straight through the store. The VisibleCase table
// covers reading: the text is stored first, then visibleTabs() is compared with the expected list.
// The other tests cover writing, by counting signals and reading the stored text back.
struct VisibleCase {
    const char *name;
    const char *order;    // stored tabOrder text, or null
    const char *disabled; // stored disabledTabs text, or null
    QList<Tab> visible;
};

class VisibleTabs : public ::testing::TestWithParam<VisibleCase> {};

TEST_P(VisibleTabs, FollowTheStoredOrderWithoutTheDisabledTabs)
{
    test::TestSuites suites;
    const VisibleCase &c = GetParam();
    // A null leaves the key unwritten, which is how the default cases differ from those that store
    // unreadable text.
    if (c.order)
        suites.shared->set(QString::fromUtf8(c.order), StorageKey::quickAccessTabOrder);
    if (c.disabled)
        suites.shared->set(QString::fromUtf8(c.disabled), StorageKey::quickAccessDisabledTabs);
    QuickAccessSettings settings(*suites.shared);
    // As vectors: Qt's own list comparison hands memcmp a null pointer when
    // one of two empty lists has never been allocated.
    const QList<Tab> visible = settings.visibleTabs();
    EXPECT_EQ(std::vector<Tab>(visible.begin(), visible.end()), std::vector<Tab>(c.visible.begin(), c.visible.end()));
}

// Tabs the stored order does not name come first in their natural order, then the named ones as
// stored: polish, ask gives translate, grammarCheck, polish, ask. Disabled tabs are then left out.
// One unknown name rejects the whole list: with chat in it, polish keeps its default third place
// instead of moving to the end.
INSTANTIATE_TEST_SUITE_P(
    Settings, VisibleTabs,
    ::testing::Values(
        VisibleCase{"Defaults", nullptr, nullptr, {Tab::ask, Tab::translate, Tab::polish, Tab::grammarCheck}},
        VisibleCase{"PartialOrderGoesLast", R"(["polish","ask"])", nullptr,
                    {Tab::translate, Tab::grammarCheck, Tab::polish, Tab::ask}},
        VisibleCase{"FullOrder", R"(["grammarCheck","polish","translate","ask"])", nullptr,
                    {Tab::grammarCheck, Tab::polish, Tab::translate, Tab::ask}},
        VisibleCase{"ATabTwiceShowsTwice", R"(["ask","ask"])", nullptr,
                    {Tab::translate, Tab::polish, Tab::grammarCheck, Tab::ask, Tab::ask}},
        VisibleCase{"DisabledLeaveTheOrder", R"(["polish","ask"])", R"(["ask","translate"])",
                    {Tab::grammarCheck, Tab::polish}},
        VisibleCase{"AllDisabled", nullptr, R"(["ask","translate","polish","grammarCheck"])", {}},
        VisibleCase{"UnreadableOrderIsTheDefault", R"(["polish","chat"])", nullptr,
                    {Tab::ask, Tab::translate, Tab::polish, Tab::grammarCheck}},
        VisibleCase{"UnreadableDisabledListIsEmpty", nullptr, "polish",
                    {Tab::ask, Tab::translate, Tab::polish, Tab::grammarCheck}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(QuickAccessSettings, SwitchingTabsKeepsOneEntryAndRemovesEveryCopy)
{
    test::TestSuites suites;
    QuickAccessSettings settings(*suites.shared);
    QSignalSpy willChange(&settings, &QuickAccessSettings::willChange);

    settings.setTab(Tab::polish, false);
    settings.setTab(Tab::polish, false); // already off: nothing written, nothing announced
    settings.setTab(Tab::ask, false);
    // Three calls but two signals, since the repeated one finds polish already off.
    EXPECT_EQ(willChange.count(), 2);
    // Tabs are appended as they are switched off, so polish stands before ask although ask comes
    // first in the natural order.
    EXPECT_EQ(suites.shared->string(StorageKey::quickAccessDisabledTabs), QStringLiteral(R"(["polish","ask"])"));
    EXPECT_FALSE(settings.isTabEnabled(Tab::polish));

    settings.setTab(Tab::translate, true); // already on
    EXPECT_EQ(willChange.count(), 2);

    // setTab does not add a tab that is already off, so the doubled polish has to be written
    // straight to the store.
    suites.shared->set(QStringLiteral(R"(["ask","polish","grammarCheck","polish"])"), StorageKey::quickAccessDisabledTabs);
    settings.setTab(Tab::polish, true);
    // Both copies of polish go, and the tabs that remain keep their order. Had one copy been left,
    // the tab would still be off after being switched on.
    EXPECT_EQ(settings.disabledTabs(), (QList<Tab>{Tab::ask, Tab::grammarCheck}));
    EXPECT_TRUE(settings.isTabEnabled(QStringLiteral("polish")));
}

TEST(QuickAccessSettings, TheShortcutIsCtrlAltSpaceUntilAReadableOneIsStored)
{
    test::TestSuites suites;
    QuickAccessSettings settings(*suites.shared);
    QSignalSpy changed(&settings, &QuickAccessSettings::changed);
    const std::optional<KeyChord> chord = settings.shortcutKey().chord();
    ASSERT_TRUE(chord.has_value());
    // 0x20 is the keysym of the space bar.
    EXPECT_EQ(chord->keysym, 0x20u);
    EXPECT_EQ(chord->modifiers, KeyModifiers(KeyModifier::Control | KeyModifier::Alt));

    settings.setShortcutKeyRawValue(QStringLiteral("rightCtrl"));
    EXPECT_EQ(settings.shortcutKey(), ShortcutKey::rightCtrl);
    EXPECT_EQ(suites.shared->string(StorageKey::quickAccessShortcutKey), QStringLiteral("rightCtrl"));
    EXPECT_EQ(changed.count(), 1);

    // Written by other code: still seen, still announced.
    suites.shared->set(QStringLiteral(R"({"custom":{"doubledModifiers":false,"key":"k","modifiers":2304}})"),
                       StorageKey::quickAccessShortcutKey);
    // No setter ran here, so the signal has to come from watching the store.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(settings.shortcutKey().kind(), ShortcutKey::Kind::custom);
    suites.shared->set(QStringLiteral("leftPinky"), StorageKey::quickAccessShortcutKey);
    // Unreadable text gives the default, not the custom chord that was readable just before.
    EXPECT_EQ(settings.shortcutKey(), QuickAccessSettings::defaultShortcutKey());
    settings.setShortcutKey(ShortcutKey::none);
    // None is a readable choice of its own and must not fall back to the default chord.
    EXPECT_EQ(settings.shortcutKey(), ShortcutKey::none);
}

} // namespace
} // namespace velmora
