#include "Foundation/UuidText.h"
#include "Velmora/Preferences/UserSettings.h"
#include "Velmora/SettingsScreens/GeneralSettingsModel.h"

#include "../Preferences/PreferencesTestSupport.h"

#include <gtest/gtest.h>

#include <QUuid>

using namespace velmora;

namespace {

struct Page {
    test::TestSuites suites;
    UserSettings settings{*suites.standard, *suites.shared, *suites.credentials, [] { return QStringLiteral("gpt-4o"); }};
    GeneralSettingsModel model{settings, {QStringLiteral("en-US")}, false, [] { return false; }};
};

QStringList labels(const QVariantList &options)
{
    QStringList list;
    for (const QVariant &option : options)
        list << option.toMap().value(QStringLiteral("label")).toString();
    return list;
}

} // namespace

TEST(GeneralSettings, FreshSettingsAndTheEntriesOffered)
{
    Page p;
    EXPECT_EQ(p.model.defaultNewChat(), QStringLiteral("newChat"));
    EXPECT_EQ(p.model.defaultContextMessages(), 20);
    EXPECT_EQ(p.model.fontSize(), 14);
    EXPECT_TRUE(p.model.renderMarkdown());
    EXPECT_EQ(p.model.whisperLanguage(), QString());
    EXPECT_TRUE(p.model.useDoH());
    EXPECT_EQ(p.model.httpsProxy(), QString());
    EXPECT_FALSE(p.model.showNetworkSection());
    EXPECT_FALSE(p.model.showRegionNote());

    const QStringList sizes = labels(GeneralSettingsModel::fontSizeOptions());
    ASSERT_EQ(sizes.size(), 20);
    EXPECT_EQ(sizes.first(), QStringLiteral("10 pt"));
    EXPECT_EQ(sizes.at(4), QStringLiteral("14 pt (default)"));
    EXPECT_EQ(sizes.last(), QStringLiteral("29 pt"));
    EXPECT_EQ(sizes.filter(QStringLiteral("default")).size(), 1);
    const QStringList contexts = labels(GeneralSettingsModel::contextMessageOptions());
    ASSERT_EQ(contexts.size(), 42);
    EXPECT_EQ(contexts.at(40), QStringLiteral("40"));
    EXPECT_EQ(contexts.last(), QStringLiteral("100"));
    EXPECT_EQ(labels(GeneralSettingsModel::newChatOptions()), (QStringList{"New Chat", "Casual Chat"}));

    GeneralSettingsModel shanghai(p.settings, {}, true, [] { return true; });
    EXPECT_TRUE(shanghai.showNetworkSection());
    EXPECT_TRUE(shanghai.showRegionNote());
}

TEST(GeneralSettings, PreferredRecognitionLanguagesByLanguageSubtag)
{
    struct Case {
        QStringList preferred;
        QStringList group;
    };
    const Case cases[] = {
        {{"fr-FR", "en-US"}, {"English", "French"}},
        {{"yue-Hant-HK"}, {}},
        {{"fil-PH"}, {}},
        {{"zh-Hans-CN", "zh-TW"}, {"Chinese"}},
        {{"pt_BR"}, {"Portuguese"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.preferred.join(u',').toStdString());
        const auto groups = GeneralSettingsModel::languageGroups(c.preferred);
        EXPECT_EQ(groups.preferred, c.group);
        EXPECT_EQ(groups.preferred.size() + groups.others.size(), 57);
    }
    Page p;
    const QVariantList options = GeneralSettingsModel(p.settings, {"fr-FR", "en-US"}, false, {}).languageOptions();
    ASSERT_EQ(options.size(), 1 + 2 + 1 + 55);
    EXPECT_EQ(options.at(0).toMap().value(QStringLiteral("value")).toString(), QString());
    EXPECT_TRUE(options.at(3).toMap().value(QStringLiteral("divider")).toBool());
}

TEST(GeneralSettings, ChoicesAreStoredAtOnce)
{
    Page p;
    const QUuid provider = QUuid::createUuid();
    p.model.chooseModel(provider.toString(QUuid::WithoutBraces), QStringLiteral("claude-sonnet-4-5"));
    EXPECT_EQ(p.settings.defaultModel(), QStringLiteral("claude-sonnet-4-5"));
    EXPECT_EQ(p.settings.defaultProviderID(), uuidText(provider));
    p.model.chooseModel(QString(), QStringLiteral("gpt-4o"));
    EXPECT_EQ(p.settings.defaultProviderID(), QString());

    p.model.setDefaultNewChat(QStringLiteral("casualChat"));
    p.model.setDefaultNewChat(QStringLiteral("nonsense"));
    EXPECT_EQ(p.settings.defaultNewChat(), DefaultNewChat::casualChat);
    p.model.setHttpsProxy(QStringLiteral(" http://proxy.example:3128 "));
    EXPECT_EQ(p.settings.httpsProxy(), QStringLiteral(" http://proxy.example:3128 "));
    EXPECT_EQ(p.model.proxyError(), QString());
}
