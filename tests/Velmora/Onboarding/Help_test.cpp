/*
 * Covers the help screen from its data to its display. The first test picks the item list by
 * preferred languages, the second checks how the small inline markdown becomes HTML, and the third
 * loads the real QML and counts its blocks against the same list function.
 */
#include "Velmora/AppShell/Constants.h"
#include "Velmora/Onboarding/HelpScreenModel.h"

#include "support/qml/QmlHarness.h"

#include <gtest/gtest.h>

#include <QQuickItem>

using namespace velmora;

TEST(HelpScreen, TheChineseListForAnyChinesePreferenceElseTheEnglishOne)
{
    struct Case {
        QStringList languages;
        size_t items;
    };
    // One Chinese entry anywhere in the list is enough, even behind English. With no languages at
    // all the English list of one item is used.
    const Case cases[] = {
        {{"en-US", "zh-Hans-CN"}, 3},
        {{"zh-Hant-TW"}, 3},
        {{"en-US", "fr-FR"}, 1},
        {{}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.languages.join(u',').toStdString());
        const std::vector<HelpItem> &items = helpItems(c.languages);
        ASSERT_EQ(items.size(), c.items);
        EXPECT_EQ(items.front().title, QStringLiteral("URL Scheme"));
    }
    const QString keysPage = AppConstant::openAIAPIKeysURL().toString();
    // The second Chinese item ends in the address of the keys page, which must become a link
    // showing its own address.
    const QString answer = inlineMarkdownToHtml(helpItems({"zh-CN"}).at(1).content, QStringLiteral("mono"));
    EXPECT_TRUE(answer.endsWith(QStringLiteral("<a href=\"%1\">%1</a>").arg(keysPage))) << answer.toStdString();
}

TEST(HelpScreen, InlineMarkdownKeepsCodeLiteralAndOnlyWebLinksActive)
{
    struct Case {
        const char *markdown;
        const char *html;
    };
    // A link that is not accepted stays as the literal text that was typed: one has a space in its
    // address, the other a scheme that is not for the web. Special characters are escaped in plain
    // text, in code and in the href, where & becomes &amp;.
    const Case cases[] = {
        {"Quick Chat:\n`velmora://conversations?message=Hello`",
         "Quick Chat:<br><code style=\"font-family: 'mono'\">velmora://conversations?message=Hello</code>"},
        {"Click **Create new secret key**", "Click <b>Create new secret key</b>"},
        {"[site](https://example.org/a b)", "[site](https://example.org/a b)"},
        {"[x](javascript:alert(1))", "[x](javascript:alert(1))"},
        {"[x](https://example.org/?a=1&b=2)", "<a href=\"https://example.org/?a=1&amp;b=2\">x</a>"},
        {"<img src=file:///etc/passwd> & `<b>`", "&lt;img src=file:///etc/passwd&gt; &amp; <code style=\"font-family: "
                                                 "'mono'\">&lt;b&gt;</code>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.markdown);
        EXPECT_EQ(inlineMarkdownToHtml(QString::fromUtf8(c.markdown), QStringLiteral("mono")), QString::fromUtf8(c.html));
    }
}

TEST(HelpScreen, ShowsOneBlockPerItem)
{
    QmlHarness h;
    ASSERT_TRUE(h.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/Onboarding/HelpScreen.qml")), {}, QSize(560, 560)))
        << h.errors().toStdString();
    h.settle();
    const auto *model = h.root()->property("model").value<HelpScreenModel *>();
    ASSERT_NE(model, nullptr);
    // The count comes from the model's own languages, because the machine running the test decides
    // which list is shown.
    const int items = int(helpItems(model->preferredLanguages()).size());
    // Blocks are numbered from 0, so with three items helpItem2 exists and helpItem3 does not.
    EXPECT_NE(h.find<QQuickItem>(QStringLiteral("helpItem%1").arg(items - 1)), nullptr);
    EXPECT_EQ(h.find<QQuickItem>(QStringLiteral("helpItem%1").arg(items)), nullptr);
}
