/*
 * Tests a text type that stores its attributes as runs over character ranges. Edits such as
 * append, modify, remove and prepend must keep the runs minimal, so neighbours with equal
 * attributes merge. On top of the runs, the tests cover trimming, the lookup of code languages and
 * tables, and the split into text and code segments.
 */
#include "Velmora/AppShell/AttributedString.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

TextAttributes bold()
{
    TextAttributes a;
    a.font = TextFont{FontFamily::Body, 14, true, false};
    return a;
}

TextAttributes code(std::optional<QString> language)
{
    TextAttributes a;
    a.isCode = true;
    a.codeLanguage = std::move(language);
    return a;
}

// Returns nullopt for a text segment, which lets one comparison check both the kind of a segment
// and its language.
std::optional<QString> languageOf(const MarkdownSegment &s)
{
    if (auto *c = std::get_if<MarkdownCode>(&s.type))
        return c->language;
    return std::nullopt;
}

} // namespace

TEST(AttributedString, RunsStayMinimalAndCoverTheText)
{
    AttributedString s(QStringLiteral("Hello"), bold());
    s.append(QStringLiteral(" world"), bold()); // equal attributes: one run
    EXPECT_EQ(s.runs().size(), 1);
    // The numbers are start and length. "Hello world" has 11 characters, so 6 and 5 select "world"
    // and split the single run at offset 6.
    s.modifyAttributes([](TextAttributes &a) { a.link = QStringLiteral("https://example.test"); }, 6, 5);
    ASSERT_EQ(s.runs().size(), 2);
    EXPECT_EQ(s.runs()[1].start, 6);
    qsizetype start = 0, length = 0;
    EXPECT_EQ(s.attributes(8, &start, &length).link, QStringLiteral("https://example.test"));
    EXPECT_EQ(start, 6);
    EXPECT_EQ(length, 5);
    EXPECT_TRUE(s.attributes(2).link.isEmpty());
    // A position past the end gives default attributes instead of failing.
    EXPECT_EQ(s.attributes(99), TextAttributes());

    // Equal paragraph styles in different objects still merge.
    AttributedString p(QStringLiteral("a"), TextAttributes{.paragraph = std::make_shared<ParagraphStyle>()});
    p.append(QStringLiteral("b"), TextAttributes{.paragraph = std::make_shared<ParagraphStyle>()});
    EXPECT_EQ(p.runs().size(), 1);

    // Characters 4 to 7 straddle the run boundary at 6, so the copy keeps two runs: "o " without
    // the link and "wo" with it.
    AttributedString cut = s.mid(4, 4);
    EXPECT_EQ(cut.string(), QStringLiteral("o wo"));
    EXPECT_EQ(cut.runs().size(), 2);
    // Removes exactly the unlinked run, and no empty run may stay behind.
    s.remove(0, 6);
    EXPECT_EQ(s.string(), QStringLiteral("world"));
    EXPECT_EQ(s.runs().size(), 1);
    s.prepend(QStringLiteral("\t•\t"), TextAttributes{.listDepth = 0});
    EXPECT_EQ(s.string(), QStringLiteral("\t•\tworld"));
    EXPECT_EQ(s.attributes(0).listDepth, 0);
    // Changing a run back to its neighbour's attributes merges them again.
    s.modifyAttributes([](TextAttributes &a) { a = bold(); });
    EXPECT_EQ(s.runs().size(), 1);
}

TEST(AttributedString, TrimNewlinesKeepsSpacesAndAttributes)
{
    AttributedString s(QStringLiteral("\n\n  a  \n"), bold());
    s.trimNewlines();
    EXPECT_EQ(s.string(), QStringLiteral("  a  "));
    EXPECT_EQ(s.runs().first().attributes, bold());
    // Line and form separators count as newlines too. When nothing is left, the run list must be
    // empty as well.
    AttributedString only(QStringLiteral("\n\u2028\r\n\u0085\f\v"));
    only.trimNewlines();
    EXPECT_TRUE(only.isEmpty());
    EXPECT_TRUE(only.runs().isEmpty());
}

TEST(AttributedString, CodeLanguageAndTables)
{
    EXPECT_EQ(AttributedString().codeLanguage(), QStringLiteral("Code"));
    EXPECT_EQ(AttributedString(QStringLiteral("x"), code(std::nullopt)).codeLanguage(), QStringLiteral("Code"));
    EXPECT_EQ(AttributedString(QStringLiteral("x"), code(QStringLiteral("swift"))).codeLanguage(), QStringLiteral("swift"));

    EXPECT_FALSE(AttributedString().containsTextTable());
    AttributedString table(QStringLiteral("a b"));
    auto cell = std::make_shared<ParagraphStyle>();
    cell->tableCell = TableCellPlacement{};
    // Marks only the "b"; a single character in a table cell is enough for the whole text to count
    // as containing a table.
    table.modifyAttributes([&](TextAttributes &a) { a.paragraph = cell; }, 2, 1);
    EXPECT_TRUE(table.containsTextTable());
    EXPECT_FALSE(table.containsCode());
}

TEST(AttributedString, MarkdownSegments)
{
    // Without code: one text segment numbered 1, not trimmed.
    AttributedString plain(QStringLiteral("\njust text\n"));
    auto segments = plain.markdownSegments();
    ASSERT_EQ(segments.size(), 1);
    EXPECT_EQ(segments[0].segmentId, 1);
    EXPECT_EQ(segments[0].attributedString.string(), QStringLiteral("\njust text\n"));
    // Empty text still gives one segment, so the result is not an empty list.
    EXPECT_EQ(AttributedString().markdownSegments().size(), 1);

    AttributedString mixed(QStringLiteral("Intro\n\n"));
    mixed.append(QStringLiteral("let x = 1\n"), code(QStringLiteral("swift")));
    mixed.append(QStringLiteral("\nOutro"));
    mixed.append(QStringLiteral("y\n"), code(std::nullopt));
    mixed.append(QStringLiteral("\n\n")); // only line breaks between two code blocks: an empty segment
    mixed.append(QStringLiteral("z\n"), code(QStringLiteral("c")));
    segments = mixed.markdownSegments();
    // Each change between text and code starts a segment, and line breaks at the edges are
    // trimmed. Numbering starts at 0 here, unlike the single segment of a text without code, which
    // gets 1.
    ASSERT_EQ(segments.size(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(segments[i].segmentId, i);
    EXPECT_EQ(segments[0].attributedString.string(), QStringLiteral("Intro"));
    EXPECT_EQ(languageOf(segments[0]), std::nullopt);
    EXPECT_EQ(segments[1].attributedString.string(), QStringLiteral("let x = 1"));
    EXPECT_EQ(languageOf(segments[1]), QStringLiteral("swift"));
    EXPECT_EQ(segments[2].attributedString.string(), QStringLiteral("Outro"));
    // A code block without a language reports the fallback name "Code", so it still differs from a
    // text segment.
    EXPECT_EQ(languageOf(segments[3]), QStringLiteral("Code"));
    // The empty segment is kept, so text and code go on alternating.
    EXPECT_TRUE(segments[4].attributedString.isEmpty());
    EXPECT_EQ(languageOf(segments[4]), std::nullopt);
    EXPECT_EQ(languageOf(segments[5]), QStringLiteral("c"));
}
