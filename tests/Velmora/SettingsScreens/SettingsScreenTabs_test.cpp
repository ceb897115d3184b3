#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/SettingsScreens/SettingsScreenTabs.h"

#include "support/qml/QmlHarness.h"

#include <gtest/gtest.h>

#include <QQuickItem>

using namespace velmora;
using Tab = SettingsScreenTabs::SettingsTab;

namespace {

QStringList labels(const SettingsScreenTabs &tabs)
{
    QStringList out;
    for (const QVariant &row : tabs.tabs())
        out << row.toMap().value(QStringLiteral("label")).toString();
    return out;
}

QVariant tab(Tab value)
{
    return QVariant::fromValue(value);
}

} // namespace

TEST(SettingsScreenTabs, TabsSizesAndTheSandbox)
{
    SettingsScreenTabs open(nullptr, false, false);
    EXPECT_EQ(labels(open), (QStringList{"General", "Subscription", "Menubar", "Azure TTS", "Keyboard", "Providers",
                                         "MCP"}));
    EXPECT_EQ(open.selectedTab(), Tab::general);
    EXPECT_EQ(open.contentSize(), QSize(600, 480));
    EXPECT_EQ(SettingsScreenTabs(nullptr, false, true).contentSize(), QSize(600, 600));
    EXPECT_EQ(labels(SettingsScreenTabs(nullptr, true, false)),
              (QStringList{"General", "Subscription", "Menubar", "Azure TTS", "Providers", "MCP"}));

    // Providers and MCP share their icon and the wide frame.
    const QVariantList rows = open.tabs();
    EXPECT_EQ(rows[5].toMap()["icon"], rows[6].toMap()["icon"]);
    const struct {
        Tab tab;
        QSize size;
        bool top;
    } cases[] = {{Tab::integrations, {700, 600}, false}, {Tab::mcp, {700, 600}, false},
                 {Tab::autoComplete, {600, 550}, true},  {Tab::menubar, {600, 480}, false},
                 {Tab::tts, {600, 480}, false},          {Tab::subscription, {600, 480}, false}};
    for (const auto &c : cases) {
        open.setSelectedTab(c.tab);
        EXPECT_EQ(open.contentSize(), c.size) << int(c.tab);
        EXPECT_EQ(open.alignTop(), c.top) << int(c.tab);
    }
}

TEST(SettingsScreenTabs, OnlyRequestsMadeEntirelyOfItsOwnTabsSwitch)
{
    NotificationBus bus;
    SettingsScreenTabs tabs(&bus, false, false);
    int changes = 0;
    QObject::connect(&tabs, &SettingsScreenTabs::selectedTabChanged, [&] { ++changes; });

    const QVariant ignored[] = {
        QVariant(),                                                             // no details
        QVariant(QStringLiteral("mcp")),                                        // the sidebar window's page name
        QVariantMap{{"other", tab(Tab::mcp)}},                                  // no "tab"
        QVariantMap{{"tab", QStringLiteral("mcp")}},                            // a value of another type
        QVariantMap{{"tab", tab(Tab::mcp)}, {"source", QStringLiteral("menu")}}, // a foreign extra entry
    };
    for (const QVariant &details : ignored)
        Q_EMIT bus.updateSettingsTab(details);
    EXPECT_EQ(tabs.selectedTab(), Tab::general);
    EXPECT_EQ(changes, 0);

    Q_EMIT bus.updateSettingsTab(QVariantMap{{"tab", tab(Tab::mcp)}, {"also", tab(Tab::tts)}});
    EXPECT_EQ(tabs.selectedTab(), Tab::mcp);
    Q_EMIT bus.updateSettingsTab(QVariantMap{{"tab", tab(Tab::mcp)}});
    EXPECT_EQ(changes, 1); // the same tab again writes nothing
}

TEST(SettingsScreenTabs, EveryTabShowsItsIcon)
{
    SettingsScreenTabs tabs(nullptr, false, false);
    QmlHarness h;
    ASSERT_TRUE(h.loadData(R"(
        import QtQuick
        import Velmora.SettingsScreens
        SettingsScreen {})",
                           {{QStringLiteral("tabs"), QVariant::fromValue(&tabs)}}))
        << h.errors().toStdString();
    for (const QString &label : labels(tabs)) {
        auto *button = h.find<QQuickItem>(QStringLiteral("tab:") + label);
        ASSERT_TRUE(button) << label.toStdString();
        auto *icon = button->findChild<QQuickItem *>(QStringLiteral("tabSymbol"));
        ASSERT_TRUE(icon) << label.toStdString();
        EXPECT_TRUE(icon->isVisible()) << label.toStdString();
        EXPECT_EQ(icon->property("status").toInt(), 1 /* Image.Ready */) << label.toStdString();
    }
    h.saveShot(QStringLiteral("SettingsScreen-tabs"));
}
