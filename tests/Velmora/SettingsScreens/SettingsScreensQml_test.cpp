// The settings screens in their real QML: the General page's pickers, switches
// and proxy field over the user's settings (a keyring that refuses the proxy's
// password is said so), the tabbed settings window switching its pages, the
// About screen's OK, and the notice laid over a page a sandbox locks.
#include "support/Await.h"
#include "support/QtPrinters.h"
#include "support/qml/QmlHarness.h"
#include "support/qml/QuickItems.h"

#include "../Preferences/PreferencesTestSupport.h"

#include "Velmora/Preferences/UserSettings.h"
#include "Velmora/Providers/ModelService.h"
#include "Velmora/SettingsScreens/GeneralSettingsModel.h"
#include "Velmora/SettingsScreens/SettingsScreenTabs.h"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace velmora {
namespace {

class GeneralPage : public ::testing::Test {
protected:
    void load(Credentials &credentials)
    {
        settings = std::make_unique<UserSettings>(*suites.standard, *suites.shared, credentials,
                                                  [] { return QStringLiteral("gpt-4o"); });
        // A Shanghai desktop: the network section shows.
        model = std::make_unique<GeneralSettingsModel>(*settings, QStringList{QStringLiteral("fr-FR")}, true,
                                                       [] { return false; });
        ASSERT_TRUE(h.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/SettingsScreens/GeneralSettingsScreen.qml")),
                           {{QStringLiteral("model"), QVariant::fromValue<QObject *>(model.get())}}, QSize(600, 900)))
            << h.errors().toStdString();
        ASSERT_TRUE(h.waitForFrame());
    }
    QQuickItem *item(const char *name) const { return h.find<QQuickItem>(QString::fromUtf8(name)); }
    // Opens a picker cell's menu and clicks the row whose option has that value.
    void choose(const char *cell, const QVariant &value)
    {
        QQuickItem *picker = item(cell)->childItems().value(0);
        ASSERT_NE(picker, nullptr);
        const QVariantList options = picker->property("options").toList();
        int row = -1;
        for (int i = 0; i < options.size(); ++i)
            if (!options.at(i).toMap().value(QStringLiteral("divider")).toBool() &&
                options.at(i).toMap().value(QStringLiteral("value")) == value)
                row = i;
        ASSERT_GE(row, 0) << value.toString().toStdString();
        h.click(picker);
        auto *menu = picker->findChild<QObject *>(QStringLiteral("pickerMenu"));
        ASSERT_TRUE(menu && menu->property("opened").toBool());
        h.waitForFrame();
        QQuickItem *entry = QmlHarness::menuItemAt(menu, row);
        h.click(entry);
        EXPECT_TRUE(test::spinUntil([&] { return !menu->property("visible").toBool(); }));
        EXPECT_EQ(picker->property("currentLabel").toString(), options.at(row).toMap().value(QStringLiteral("label")).toString());
    }

    test::TestSuites suites;
    std::unique_ptr<UserSettings> settings;
    std::unique_ptr<GeneralSettingsModel> model;
    QmlHarness h;
};

TEST_F(GeneralPage, EveryChoiceIsStoredAsItIsMade)
{
    load(*suites.credentials);
    choose("defaultChatPicker", QStringLiteral("casualChat"));
    EXPECT_EQ(settings->defaultNewChat(), DefaultNewChat::casualChat);
    choose("contextPicker", 4);
    EXPECT_EQ(settings->defaultContextMessages(), 4);
    choose("fontSizePicker", 16);
    EXPECT_EQ(settings->fontSize(), 16);
    // The preferred language first, over the divider.
    const QVariantList languages =
        item("languagePicker")->childItems().value(0)->property("options").toList();
    EXPECT_EQ(languages.value(1).toMap().value(QStringLiteral("label")).toString(), QStringLiteral("French"));
    EXPECT_TRUE(languages.value(2).toMap().value(QStringLiteral("divider")).toBool());
    choose("languagePicker", QStringLiteral("French"));
    EXPECT_EQ(settings->whisperLanguage(), QStringLiteral("French"));

    h.click(item("markdownSwitch")->childItems().value(0));
    EXPECT_FALSE(settings->renderMarkdown());
    ASSERT_TRUE(item("networkSection")->isVisible());
    h.click(item("dohSwitch")->childItems().value(0));
    EXPECT_FALSE(settings->useDoH());

    // The proxy is stored when the typing is done, as typed.
    h.click(item("proxyField"));
    h.typeText(QStringLiteral("http://proxy.example:3128"));
    EXPECT_EQ(settings->httpsProxy(), QString()) << "not while typing";
    h.keyClick(Qt::Key_Return);
    EXPECT_EQ(settings->httpsProxy(), QStringLiteral("http://proxy.example:3128"));
    EXPECT_FALSE(item("proxyError")->isVisible());
}

TEST_F(GeneralPage, AProxyPasswordTheKeyringRefusesIsSaid)
{
    test::UnreachableSecretStore keyring;
    Credentials credentials(&keyring, *suites.shared, *suites.standard);
    load(credentials);
    h.click(item("proxyField"));
    h.typeText(QStringLiteral("http://user:secret@proxy.example:3128"));
    h.keyClick(Qt::Key_Return);
    ASSERT_TRUE(item("proxyError")->isVisible());
    EXPECT_EQ(item("proxyError")->property("text").toString(), model->proxyError());
    EXPECT_FALSE(suites.shared->stringValue(QStringLiteral("httpsProxyUrl")).value_or(QString()).contains(QStringLiteral("secret")))
        << "no password in clear";
}

TEST_F(GeneralPage, TheDefaultModelMenuOffersTheProvidersModels)
{
    const QUuid provider = QUuid::createUuid();
    ModelService::shared().setProvidersModels({ProviderModels::create(provider, "Local", {"qwen2.5-7b", "llama-3.1-8b"})});
    load(*suites.credentials);
    h.click(item("defaultModelButton"));
    auto *menu = h.find<QObject>(QStringLiteral("modelMenu"));
    ASSERT_TRUE(menu && menu->property("opened").toBool());
    h.waitForFrame();
    QStringList icons;
    int llama = -1;
    for (int i = 0; i < menu->property("count").toInt(); ++i) {
        icons << QmlHarness::menuItemAt(menu, i)->property("modelIcon").toString();
        if (icons.last() == QStringLiteral("llama-3.1-8b"))
            llama = i;
    }
    ASSERT_GE(llama, 0) << icons.join(u',').toStdString();
    h.click(QmlHarness::menuItemAt(menu, llama));
    EXPECT_EQ(settings->defaultModel(), QStringLiteral("llama-3.1-8b"));
    EXPECT_EQ(settings->defaultProviderID(), provider.toString(QUuid::WithoutBraces).toUpper());
    ModelService::shared().setProvidersModels({});
}

// The tab bar switches the page shown below it; the Keyboard page reads the tab.
TEST(TabbedSettings, EachTabShowsItsPage)
{
    SettingsScreenTabs tabs(nullptr, false, false);
    QmlHarness h;
    ASSERT_TRUE(h.loadData(R"(
        import QtQuick
        import Velmora.SettingsScreens
        SettingsScreen {})",
                           {{QStringLiteral("tabs"), QVariant::fromValue(&tabs)}}, QSize(760, 640)))
        << h.errors().toStdString();
    const struct {
        const char *tab;
        const char *page;
    } cases[] = {{"Keyboard", "autoCompleteSettingScreen"}, {"Menubar", "menubarSettingsScreen"},
                 {"MCP", "mcpNavigation"}, {"General", "generalSettingsScreen"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tab);
        h.click(h.find<QQuickItem>(QStringLiteral("tab:") + QString::fromUtf8(c.tab)));
        QQuickItem *page = nullptr;
        ASSERT_TRUE(test::spinUntil([&] {
            page = h.find<QQuickItem>(QString::fromUtf8(c.page));
            return page && page->isVisible();
        }));
        if (qstrcmp(c.tab, "Keyboard") == 0) {
            EXPECT_EQ(page->property("selectedTab").toInt(), int(tabs.selectedTab()));
        }
    }
}

TEST(AboutScreen, NamesTheApplicationAndOkIsDone)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(R"(
        import QtQuick
        import Velmora.SettingsScreens
        AboutScreen { property int dones: 0; onDone: dones++ })"))
        << h.errors().toStdString();
    EXPECT_EQ(h.find<QQuickItem>(QStringLiteral("aboutName"))->property("text").toString(), QStringLiteral("Velmora"));
    h.click(h.find<QQuickItem>(QStringLiteral("aboutOK")));
    EXPECT_EQ(h.root()->property("dones").toInt(), 1);
}

// Laid over a page, the notice lets no click through and links to why.
TEST(SandboxUnavailable, ThePageBelowTakesNoInput)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(R"(
        import QtQuick
        import QtQuick.Controls
        import Velmora.SettingsScreens
        Item {
            width: 500; height: 400
            property int clicks: 0
            Button { objectName: "below"; anchors.fill: parent; onClicked: clicks++ }
            SandboxUnavailableView {}
        })"))
        << h.errors().toStdString();
    h.click(h.find<QQuickItem>(QStringLiteral("below")), Qt::LeftButton, QPointF(40, 40));
    EXPECT_EQ(h.root()->property("clicks").toInt(), 0);
    EXPECT_TRUE(h.find<QQuickItem>(QStringLiteral("seeWhy"))->property("text").toString().contains(QStringLiteral("https://")));
}

} // namespace
} // namespace velmora
