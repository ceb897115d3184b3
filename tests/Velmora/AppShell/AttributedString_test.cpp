#include "Velmora/AppShell/AttributedString.h"

#include "Foundation/Error.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

const Attributes kBold{{QStringLiteral("bold"), true}};

Attributes code(std::optional<QString> language)
{
    Attributes a{{AttributedString::isCodeAttribute, true}};
    if (language)
        a.insert(AttributedString::codeLanguageAttribute, *language);
    return a;
}

std::optional<QString> languageOf(const MarkdownSegment &s)
{
    if (auto *c = std::get_if<MarkdownCode>(&s.type))
        return c->language;
    return std::nullopt;
}

} // namespace

TEST(AttributedString, RunsStayMinimalAndCoverTheText)
{
    AttributedString s(QStringLiteral("Hello"), kBold);
    s.append(QStringLiteral(" world"), kBold); // same attributes: one run
    EXPECT_EQ(s.runs().size(), 1);
    s.setAttribute(QStringLiteral("link"), QStringLiteral("https://example.test"), 6, 5);
    ASSERT_EQ(s.runs().size(), 2);
    EXPECT_EQ(s.runs()[1].start, 6);
    qsizetype start = 0, length = 0;
    EXPECT_EQ(s.attribute(QStringLiteral("link"), 8, &start, &length), AttributeValue(QStringLiteral("https://example.test")));
    EXPECT_EQ(start, 6);
    EXPECT_EQ(length, 5);
    EXPECT_FALSE(s.attribute(QStringLiteral("link"), 2));

    AttributedString cut = s.mid(4, 4);
    EXPECT_EQ(cut.string(), QStringLiteral("o wo"));
    EXPECT_EQ(cut.runs().size(), 2);
    s.remove(0, 6);
    EXPECT_EQ(s.string(), QStringLiteral("world"));
    EXPECT_EQ(s.runs().size(), 1);
}

TEST(AttributedString, TrimNewlinesKeepsSpacesAndAttributes)
{
    AttributedString s(QStringLiteral("\n\n  a  \n"), kBold);
    s.trimNewlines();
    EXPECT_EQ(s.string(), QStringLiteral("  a  "));
    EXPECT_EQ(s.runs().first().attributes, kBold);
    AttributedString only(QStringLiteral("\n\u2028\r\n"));
    only.trimNewlines();
    EXPECT_TRUE(only.isEmpty());
    EXPECT_TRUE(only.runs().isEmpty());
}

TEST(AttributedString, CodeLanguageAndTables)
{
    EXPECT_EQ(AttributedString().codeLanguage(), QStringLiteral("Code"));
    EXPECT_EQ(AttributedString(QStringLiteral("x"), code(std::nullopt)).codeLanguage(), QStringLiteral("Code"));
    AttributedString wrongType(QStringLiteral("x"), {{AttributedString::codeLanguageAttribute, qint64(3)}});
    EXPECT_EQ(wrongType.codeLanguage(), QStringLiteral("Code"));
    EXPECT_EQ(AttributedString(QStringLiteral("x"), code(QStringLiteral("swift"))).codeLanguage(), QStringLiteral("swift"));

    EXPECT_FALSE(AttributedString().containsTable());
    AttributedString table(QStringLiteral("a b"));
    table.setAttribute(AttributedString::tableCellAttribute, true, 2, 1);
    EXPECT_TRUE(table.containsTable());
    EXPECT_FALSE(table.containsCode());
}

TEST(AttributedString, MarkdownSegments)
{
    // Without code: one text segment numbered 1.
    AttributedString plain(QStringLiteral("just text\n"));
    auto segments = plain.markdownSegments();
    ASSERT_EQ(segments.size(), 1);
    EXPECT_EQ(segments[0].segmentId, 1);
    EXPECT_EQ(segments[0].attributedString.string(), QStringLiteral("just text\n"));

    AttributedString mixed(QStringLiteral("Intro\n\n"));
    mixed.append(QStringLiteral("let x = 1\n"), code(QStringLiteral("swift")));
    mixed.append(QStringLiteral("\nOutro"));
    mixed.append(QStringLiteral("\n\n"), code(std::nullopt)); // only line breaks: still a segment, empty
    segments = mixed.markdownSegments();
    ASSERT_EQ(segments.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(segments[i].segmentId, i);
    EXPECT_EQ(segments[0].attributedString.string(), QStringLiteral("Intro"));
    EXPECT_EQ(languageOf(segments[0]), std::nullopt);
    EXPECT_EQ(segments[1].attributedString.string(), QStringLiteral("let x = 1"));
    EXPECT_EQ(languageOf(segments[1]), QStringLiteral("swift"));
    EXPECT_EQ(segments[2].attributedString.string(), QStringLiteral("Outro"));
    EXPECT_TRUE(segments[3].attributedString.isEmpty());
    EXPECT_EQ(languageOf(segments[3]), QStringLiteral("Code"));
}

TEST(AttributedString, CacheDataRoundTripsAndRejectsAnythingElse)
{
    AttributedString s(QStringLiteral("Grüße "), {{QStringLiteral("size"), 14.5}, {QStringLiteral("level"), qint64(2)}});
    s.append(QStringLiteral("code"), code(QStringLiteral("c++")));
    const QByteArray data = s.cacheData();
    EXPECT_EQ(AttributedString::fromCacheData(data), s);
    EXPECT_EQ(AttributedString::fromCacheData(AttributedString().cacheData()), AttributedString());

    QByteArray runPastEnd = data;
    runPastEnd[4 + 4 + 13 + 4 + 3] = char(0x7f); // first run's length beyond the text
    const QByteArray bad[] = {QByteArray(), "VAS1", data.left(data.size() - 1), data + "x", "XXXX" + data.mid(4), runPastEnd};
    for (const QByteArray &b : bad)
        EXPECT_THROW(AttributedString::fromCacheData(b), Error) << b.toHex().toStdString();
}
