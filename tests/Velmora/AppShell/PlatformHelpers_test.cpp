/*
 * Pins down small helpers and constants that other code relies on by exact value: time zone and
 * language checks, trimming, raw values of enums, and links. Most are pure functions fed with
 * literal input, with edge cases such as empty text or changed letter case beside the normal ones.
 * The language list is also checked as a whole, for its size, unique codes and order.
 */
#include "Velmora/AppShell/Constants.h"
#include "Velmora/AppShell/PlatformHelpers.h"
#include "Velmora/AppShell/StringHelpers.h"
#include "Velmora/AppShell/URLSchemeHost.h"
#include "Velmora/AppShell/WhisperLanguage.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace velmora;

TEST(PlatformHelpers, ChinaTimeZones)
{
    for (const char *zone : {"Asia/Shanghai", "Asia/Chongqing"})
        EXPECT_TRUE(isInChinaTimeZone(QByteArray(zone))) << zone;
    // Other zones in the region, Urumqi among them, don't match, and neither does an empty name.
    for (const char *zone : {"Asia/Hong_Kong", "Asia/Urumqi", "Asia/Taipei", "Europe/Berlin", ""})
        EXPECT_FALSE(isInChinaTimeZone(QByteArray(zone))) << zone;
}

TEST(PlatformHelpers, PrefersChineseLanguage)
{
    struct Case {
        QStringList languages;
        bool expected;
    };
    // A Chinese entry counts at any position in the list, in simplified or traditional form. The
    // match is case-sensitive, so ZH-CN doesn't count.
    const Case cases[] = {
        {{QStringLiteral("en-US"), QStringLiteral("zh-Hans-CN")}, true},
        {{QStringLiteral("zh-Hant-TW")}, true},
        {{QStringLiteral("de-DE"), QStringLiteral("zh-HK")}, true},
        {{}, false},
        {{QStringLiteral("ZH-CN"), QStringLiteral("en")}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(prefersChineseLanguage(c.languages), c.expected) << c.languages.join(u',').toStdString();
}

TEST(StringHelpers, TrimmingAndSlashes)
{
    // Text of nothing but whitespace gives no value at all, not an empty string.
    EXPECT_EQ(nonEmptyTrimmed(QStringLiteral(" \n\t \n")), std::nullopt);
    EXPECT_EQ(nonEmptyTrimmed(QStringLiteral(" a ")), QStringLiteral("a"));
    EXPECT_EQ(trimmed(QStringLiteral("\n x y \r\n")), QStringLiteral("x y"));
    // Slashes go from both ends however many there are; the one between the parts stays.
    EXPECT_EQ(trimmingSlashes(QStringLiteral("//v1/chat//")), QStringLiteral("v1/chat"));
    EXPECT_EQ(trimmingSlashes(QStringLiteral("///")), QString());
    EXPECT_EQ(localized("Insufficient Quota"), QStringLiteral("Insufficient Quota"));
}

TEST(Constants, LanguagesHostsAndLinks)
{
    // The raw value is the English name in exact case. The short code is a separate property and
    // isn't accepted in its place.
    EXPECT_EQ(whisperLanguageFromRawValue(u"Russian"), WhisperLanguage::Russian);
    EXPECT_EQ(whisperLanguageFromRawValue(u"russian"), std::nullopt);
    EXPECT_EQ(whisperLanguageFromRawValue(u"ru"), std::nullopt);
    EXPECT_EQ(code(WhisperLanguage::Romanian), QStringLiteral("ro"));
    EXPECT_EQ(code(WhisperLanguage::Afrikaans), QStringLiteral("af"));
    const auto &all = allWhisperLanguages();
    ASSERT_EQ(all.size(), 57);
    QSet<QString> codes;
    for (WhisperLanguage l : all) {
        codes.insert(code(l));
        // Each raw value must lead back to its own language, which also rules out two languages
        // sharing one.
        EXPECT_EQ(whisperLanguageFromRawValue(rawValue(l)), l);
    }
    // A set drops duplicates, so 57 entries from 57 languages means that no code occurs twice.
    EXPECT_EQ(codes.size(), 57);
    // The list isn't in strict alphabetical order: by name, Maori would come before Marathi.
    EXPECT_LT(all.indexOf(WhisperLanguage::Marathi), all.indexOf(WhisperLanguage::Maori));

    EXPECT_EQ(urlSchemeHostFromRawValue(u"conversations"), URLSchemeHost::conversations);
    EXPECT_EQ(urlSchemeHostFromRawValue(u"Conversations"), std::nullopt);
    EXPECT_EQ(urlSchemeHostFromRawValue(u"team"), std::nullopt);

    EXPECT_EQ(QString::fromUtf16(AppConstant::cloudAPIBaseURL).size(), 23);
    EXPECT_TRUE(QString::fromUtf16(AppConstant::appGroupIdentifier).startsWith(QLatin1String("group.")));
    // Taking the addresses requires the accessors to return references, and those objects must
    // outlive the loop.
    for (const QUrl *url : {&AppConstant::openAIAPIKeysURL(), &AppConstant::teamDocumentationURL(),
                            &AppConstant::documentationURLChinese(), &AppConstant::documentationURLEnglish()}) {
        EXPECT_TRUE(url->isValid());
        EXPECT_EQ(url->scheme(), QStringLiteral("https"));
    }
    EXPECT_EQ(AppConstant::documentationURLEnglish().path(), QStringLiteral("/en/doc/"));
}
