/*
 * Joins a settings page model and a service through one settings store and one notification bus,
 * with no window shown. Writing the switch through the page has to reach the service at once, and
 * the help label has to follow whatever key is stored.
 */
#include "Velmora/AutoCompletion/AutoCompleteSettingScreenModel.h"

#include "CompletionPeer.h"
#include "Velmora/AutoCompletion/AutoCompletionService.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(AutoCompleteSettingScreenModel, TheSwitchStartsAndStopsTheServiceWithoutARestart)
{
    test::CompletionPeer peer;
    NotificationBus bus;
    AutoCompletionService service(peer.environment(bus, nullptr));
    AutoCompleteSettingScreenModel page(peer.settings, bus);
    EXPECT_FALSE(service.isEnabled());
    page.setServiceEnabled(true);
    EXPECT_TRUE(service.isEnabled());
    EXPECT_EQ(peer.settings.boolValue(rawValue(StorageKey::autoCompleteServiceEnabled)), true);
    page.setServiceEnabled(false);
    EXPECT_FALSE(service.isEnabled());
}

TEST(AutoCompleteSettingScreenModel, TheHelpNamesTheStoredTriggerKey)
{
    test::CompletionPeer peer;
    NotificationBus bus;
    AutoCompleteSettingScreenModel page(peer.settings, bus);
    EXPECT_EQ(page.shortcutKey(), QStringLiteral("shiftEnter"));
    EXPECT_EQ(page.triggerLabel(), QStringLiteral("Shift + Enter"));
    page.setShortcutKey(QStringLiteral("enter"));
    EXPECT_EQ(page.triggerLabel(), QStringLiteral("Enter"));
    // Written past the page's setter, so the page meets a value it does not know: the label falls
    // back from Enter to the default, Shift + Enter.
    peer.settings.setValue(rawValue(StorageKey::autoCompleteShortcutKey), QStringLiteral("nonsense"));
    EXPECT_EQ(page.triggerLabel(), QStringLiteral("Shift + Enter"));
    EXPECT_EQ(page.triggerOptions().size(), 2);
}

} // namespace
} // namespace velmora
