// The settings window's page: opened on the one asked for, switched by the
// announcement other windows post, and never taken from the user by the late
// announcement of the request the window already opened on.
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Shell/SettingsTabs.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(SettingsTabs, TheUsersPickOutlastsTheAnnouncementOfTheOpeningRequest)
{
    NotificationBus bus;
    SettingsTabs tabs(bus, false);

    // Opened on General; the sidebar announces General a moment later, after
    // the user picked Providers.
    tabs.setSelectedTab(QStringLiteral("general"));
    tabs.choose(QStringLiteral("providers"));
    Q_EMIT bus.updateSettingsTab(QStringLiteral("general"));
    EXPECT_EQ(tabs.selectedTab(), QStringLiteral("providers"));

    // Another page announced, or the same page asked for anew, still switches.
    Q_EMIT bus.updateSettingsTab(QStringLiteral("mcp"));
    EXPECT_EQ(tabs.selectedTab(), QStringLiteral("mcp"));
    tabs.setSelectedTab(QStringLiteral("general"));
    Q_EMIT bus.updateSettingsTab(QStringLiteral("providers"));
    EXPECT_EQ(tabs.selectedTab(), QStringLiteral("providers"));

    // Without a pick in between, the announcement selects its page; unknown
    // names change nothing.
    tabs.setSelectedTab(QStringLiteral("general"));
    Q_EMIT bus.updateSettingsTab(QStringLiteral("general"));
    EXPECT_EQ(tabs.selectedTab(), QStringLiteral("general"));
    tabs.choose(QStringLiteral("no such page"));
    Q_EMIT bus.updateSettingsTab(QStringLiteral("no such page"));
    EXPECT_EQ(tabs.selectedTab(), QStringLiteral("general"));
}
