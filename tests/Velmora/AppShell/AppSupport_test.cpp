/*
 * Tests the support mail link, the version text, the choice of documentation page and the parsing
 * of icon names. The mail cases build a mailto URL from a set of facts, then take it apart again
 * and compare the decoded address, subject and body.
 */
#include "Velmora/AppShell/AppSupport.h"
#include "Velmora/AppShell/Constants.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

using namespace velmora;

namespace {
struct Mail {
    QString to;
    QString subject;
    QString body;
};
Mail parse(const QUrl &url)
{
    // The query is taken in encoded form and decoded per item. Decoding it first would turn the
    // escaped "&" in "Open Router & Co" into a separator and cut the body short.
    QUrlQuery q(url.query(QUrl::FullyEncoded));
    return {url.path(), q.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
            q.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded)};
}
} // namespace

TEST(AppSupport, SupportMail)
{
    struct Case {
        const char *name;
        AppSupport::MailFacts facts;
        QString subject;
        QString body;
    };
    // A missing provider list and an empty one both read "none". With several providers only the
    // first is named: "Open Router & Co" appears and "OpenAI" does not.
    const Case cases[] = {
        {"nothing configured", {false, std::nullopt, false, QStringLiteral("0.0(0)"), QStringLiteral("Debian 12")},
         QStringLiteral("Velmora 0.0(0) Debian 12(Dedicated)"), QStringLiteral("\n\nService: none\nCloud: false")},
        {"empty provider list", {false, QStringList{}, false, QStringLiteral("1.2(7)"), QStringLiteral("Fedora")},
         QStringLiteral("Velmora 1.2(7) Fedora(Dedicated)"), QStringLiteral("\n\nService: none\nCloud: false")},
        {"providers, cloud, region", {true, QStringList{QStringLiteral("Open Router & Co"), QStringLiteral("OpenAI")}, true,
                                      QStringLiteral("2.4.1(512)"), QStringLiteral("Ubuntu 24.04")},
         QStringLiteral("Velmora 2.4.1(512) Ubuntu 24.04(Dedicated) CHN"),
         QStringLiteral("\n\nService: Open Router & Co\nCloud: true")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QUrl url = AppSupport::supportMailURL(c.facts);
        ASSERT_TRUE(url.isValid());
        EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
        const Mail mail = parse(url);
        EXPECT_EQ(mail.to, AppSupport::supportAddress());
        EXPECT_EQ(mail.subject, c.subject);
        EXPECT_EQ(mail.body, c.body);
    }
}

TEST(AppSupport, VersionDocumentationAndIcons)
{
    // Each missing part gets its own default, "0.0" for the version and "0" for the build.
    EXPECT_EQ(appVersionText(std::nullopt, std::nullopt), QStringLiteral("0.0(0)"));
    EXPECT_EQ(appVersionText(QStringLiteral("2.4.1"), QStringLiteral("512")), QStringLiteral("2.4.1(512)"));
    EXPECT_EQ(AppSupport::documentationURL("Asia/Shanghai"), AppConstant::documentationURLChinese());
    // The Chinese page is not chosen for every Asian time zone: Taipei gets the English one.
    EXPECT_EQ(AppSupport::documentationURL("Asia/Taipei"), AppConstant::documentationURLEnglish());
    EXPECT_EQ(AppSupport::documentationURL("America/New_York"), AppConstant::documentationURLEnglish());
    EXPECT_EQ(appIconFromRawValue(u"default"), AppIcon::default_);
    EXPECT_EQ(appIconFromRawValue(u"classic"), AppIcon::classic);
    // Raw values are matched with exact case, and an unknown one gives nullopt, not the default
    // icon.
    EXPECT_EQ(appIconFromRawValue(u"Classic"), std::nullopt);
    EXPECT_EQ(allAppIcons().size(), 2);
}
