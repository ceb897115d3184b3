// Markdown to styled text: the parsing pipeline, block rules, inline rules
// and tables, checked on the styled-text value.
#include "RenderingSupport.h"

#include "support/QtPrinters.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>

using namespace velmora;
using namespace velmora::test;

namespace {

class MarkdownTest : public ::testing::Test {
protected:
    AttributedString render(const QString &text, double size = 15) { return parser.parse(text, size, false); }

    double bulletWidth(double size = 15) const
    {
        const QFont font = fonts.font(TextFont{FontFamily::Body, size, false, false});
        return std::ceil(QFontMetricsF(font).horizontalAdvance(QStringLiteral("•")));
    }

    MarkdownFonts fonts;
    FakeFormulas formulas;
    MarkdownParser parser{&formulas, fonts};
};

TextFont body(double size, bool bold = false, bool italic = false)
{
    return TextFont{FontFamily::Body, size, bold, italic};
}

TextFont mono(double size, bool bold = false, bool italic = false)
{
    return TextFont{FontFamily::Monospace, size, bold, italic};
}

} // namespace

TEST_F(MarkdownTest, PipelineBasics)
{
    EXPECT_TRUE(render(QString()).isEmpty());

    // Superscripts become raised small text without a link or colour.
    AttributedString s = render(QStringLiteral("E = mc<sup>2</sup> ok"));
    EXPECT_EQ(s.string(), QStringLiteral("E = mc2  ok"));
    const TextAttributes &sup = at(s, QStringLiteral("2 "));
    EXPECT_EQ(sup.font, body(12));
    EXPECT_DOUBLE_EQ(sup.baselineOffset, 6);
    EXPECT_TRUE(sup.link.isEmpty());
    EXPECT_EQ(sup.color, TextColor::Default);
    EXPECT_EQ(runsOf(s, QStringLiteral("2 ")).size(), 1);

    // No autolink extension: a bare address is text; angle brackets make a link.
    s = render(QStringLiteral("see https://example.com and <https://example.org>"));
    EXPECT_TRUE(at(s, QStringLiteral("https://example.com")).link.isEmpty());
    EXPECT_EQ(at(s, QStringLiteral("https://example.org")).link, QStringLiteral("https://example.org"));
    EXPECT_EQ(at(s, QStringLiteral("https://example.org")).color, TextColor::Link);

    // Smart punctuation outside code only.
    s = render(QStringLiteral("\"hi\" -- wait... `\"x\" --`"));
    EXPECT_TRUE(s.string().startsWith(QStringLiteral("\u201chi\u201d \u2013 wait\u2026 ")));
    EXPECT_TRUE(s.string().endsWith(QStringLiteral("\"x\" --")));

    // A superscript pair inside a code block shows the rewritten link text.
    s = render(QStringLiteral("```\nx<sup>1</sup>\n```"));
    EXPECT_EQ(s.string(), QStringLiteral("x[1 ](//ref)\n"));
    EXPECT_TRUE(s.attributes(0).isCode);

    // Unmatched and foreign tags: raw inline HTML vanishes, its text stays.
    EXPECT_EQ(render(QStringLiteral("H<sub>2</sub>O <sup>1")).string(), QStringLiteral("H2O 1"));
}

TEST_F(MarkdownTest, ParagraphsAndHeadings)
{
    AttributedString s = render(QStringLiteral("one\ntwo\n\nthree"));
    // A soft break renders as a space.
    EXPECT_EQ(s.string(), QStringLiteral("one two\n\nthree"));
    const TextAttributes &text = at(s, QStringLiteral("one"));
    EXPECT_EQ(text.font, body(15));
    ASSERT_TRUE(text.paragraph);
    EXPECT_EQ(text.paragraph->lineSpacing, 4);
    // The separator is a plain run: a font and nothing else.
    const TextAttributes &separator = s.attributes(7);
    EXPECT_EQ(separator.font, body(15));
    EXPECT_FALSE(separator.paragraph);

    s = render(QStringLiteral("# a\n## b\n### c\n#### d\n##### e\n###### f\nend"));
    EXPECT_EQ(s.string(), QStringLiteral("a\n\nb\n\nc\n\nd\n\ne\n\nf\n\nend"));
    const std::pair<const char *, double> sizes[] = {{"a", 24}, {"b", 21}, {"c", 18}, {"d", 15}, {"e", 15}, {"f", 15}};
    for (auto [text, size] : sizes)
        EXPECT_EQ(at(s, QString::fromLatin1(text)).font, body(size, true)) << text;
    EXPECT_EQ(s.attributes(1).font, body(15)) << "the separator after a heading is not bold";

    // A code span in a heading keeps its proportions and family.
    s = render(QStringLiteral("# run `x`"));
    EXPECT_EQ(at(s, QStringLiteral("x")).font, mono(24, true));

    // A thematic break and an HTML block leave only the paragraph's separator.
    EXPECT_EQ(render(QStringLiteral("a\n\n---\n\nb")).string(), QStringLiteral("a\n\nb"));
    EXPECT_EQ(render(QStringLiteral("a\n\n<div>\nhidden\n</div>\n\nb")).string(), QStringLiteral("a\n\nb"));
}

TEST_F(MarkdownTest, BulletListsMarkersAndTabStops)
{
    const double w = bulletWidth();
    AttributedString s = render(QStringLiteral("- one\n  - inner\n- two"));
    EXPECT_EQ(s.string(), QStringLiteral("\t•\tone\n\t•\tinner\n\t•\ttwo"));
    const TextAttributes &outer = s.attributes(0);
    ASSERT_TRUE(outer.paragraph);
    EXPECT_EQ(outer.listDepth, 0);
    EXPECT_EQ(outer.paragraph->tabStops,
              (QList<TabStop>{TabStop{15 + w, true}, TabStop{23 + w, false}}));
    EXPECT_DOUBLE_EQ(outer.paragraph->headIndent, 23 + w);
    EXPECT_DOUBLE_EQ(outer.paragraph->firstLineHeadIndent, 0);
    EXPECT_DOUBLE_EQ(outer.paragraph->paragraphSpacingBefore, 4);
    EXPECT_DOUBLE_EQ(outer.paragraph->lineSpacing, 4);

    const TextAttributes &inner = s.attributes(s.string().indexOf(QStringLiteral("\t•\tinner")));
    EXPECT_EQ(inner.listDepth, 1);
    EXPECT_EQ(inner.paragraph->tabStops, (QList<TabStop>{TabStop{35 + w, true}, TabStop{43 + w, false}}));

    // Paragraph text in a top-level bullet item is indented by 35 - w; in an ordered one by 35.
    const TextAttributes &one = at(s, QStringLiteral("one"));
    EXPECT_DOUBLE_EQ(one.paragraph->headIndent, 35 - w);
    EXPECT_DOUBLE_EQ(one.paragraph->firstLineHeadIndent, 35 - w);
    AttributedString ordered = render(QStringLiteral("1. one"));
    EXPECT_DOUBLE_EQ(at(ordered, QStringLiteral("one")).paragraph->headIndent, 35);

    // A task item renders as a bullet item without a box.
    EXPECT_EQ(render(QStringLiteral("- [ ] todo\n- [x] done")).string(), QStringLiteral("\t•\ttodo\n\t•\tdone"));
}

TEST_F(MarkdownTest, OrderedListsAndSeparators)
{
    AttributedString s = render(QStringLiteral("3. a\n4. b"));
    EXPECT_EQ(s.string(), QStringLiteral("\t3.\ta\n\t4.\tb"));
    const double w = std::ceil(QFontMetricsF(fonts.font(body(15))).horizontalAdvance(QStringLiteral("2.")));
    EXPECT_EQ(s.attributes(0).paragraph->tabStops, (QList<TabStop>{TabStop{15 + w, true}, TabStop{23 + w, false}}));

    const struct {
        const char *markdown;
        const char16_t *text;
    } cases[] = {
        {"- a\n- b\n- c", u"\t•\ta\n\t•\tb\n\t•\tc"},
        {"- a\n\nafter", u"\t•\ta\n\nafter"},
        // A nested bullet list followed by another block of its item: two line breaks.
        {"- a\n  - b\n\n  more", u"\t•\ta\n\t•\tb\n\nmore"},
        // A nested ordered list in the same place: one.
        {"- a\n  1. b\n\n  more", u"\t•\ta\n\t1.\tb\nmore"},
        {"1. a\n\n   second\n2. b", u"\t1.\ta\nsecond\n\t2.\tb"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(render(QString::fromLatin1(c.markdown)).string(), QString::fromUtf16(c.text)) << c.markdown;
}

TEST_F(MarkdownTest, CodeBlocksAndMath)
{
    AttributedString s = render(QStringLiteral("```python\nprint(1)\n```\nafter"));
    EXPECT_EQ(s.string(), QStringLiteral("print(1)\n\nafter"));
    for (int i = 0; i < 9; ++i) {
        EXPECT_TRUE(s.attributes(i).isCode) << i;
        EXPECT_EQ(s.attributes(i).codeLanguage, QStringLiteral("python")) << i;
    }
    EXPECT_EQ(s.attributes(0).font, mono(15));
    EXPECT_EQ(s.attributes(0).color, TextColor::Label);
    EXPECT_FALSE(s.attributes(9).isCode) << "the separator is not code";
    EXPECT_FALSE(s.attributes(9).codeLanguage);

    s = render(QStringLiteral("```\nx\n```"));
    EXPECT_TRUE(s.attributes(0).isCode);
    EXPECT_FALSE(s.attributes(0).codeLanguage);
    s = render(QStringLiteral("    indented"));
    EXPECT_TRUE(s.attributes(0).isCode);

    // A code block in a list keeps the list's content indent.
    s = render(QStringLiteral("- item\n\n  ```\n  code\n  ```"));
    EXPECT_DOUBLE_EQ(at(s, QStringLiteral("code")).paragraph->headIndent, 35 - bulletWidth());

    // Display math: one centred attachment without isCode, followed by one
    // line break; code when it does not render.
    s = render(QStringLiteral("$$a+b$$\n\nnext"));
    EXPECT_EQ(s.string(), QString(AttributedString::attachmentCharacter) + QStringLiteral("\nnext"));
    const TextAttributes &formula = s.attributes(0);
    ASSERT_TRUE(formula.attachment);
    EXPECT_TRUE(formula.attachment->display);
    EXPECT_EQ(formula.attachment->formula, QStringLiteral("a+b\n")) << "the block's text, its delimiters removed";
    EXPECT_EQ(formula.paragraph->alignment, TextAlignment::Center);
    EXPECT_FALSE(formula.isCode);
    const double xh = fonts.xHeight(15);
    EXPECT_DOUBLE_EQ(formula.attachment->size.width(), 8 * xh);
    EXPECT_DOUBLE_EQ(formula.attachment->offsetY, 0);

    s = render(QStringLiteral("$$bad$$"));
    EXPECT_EQ(s.string(), QStringLiteral("$$bad$$\n"));
    EXPECT_TRUE(s.attributes(0).isCode);
    EXPECT_EQ(s.attributes(0).codeLanguage, QStringLiteral("math"));

    // A displayed formula inside a sentence leaves what follows it as text.
    s = render(QStringLiteral("So \\[x\\] holds.\n\nNext paragraph."));
    EXPECT_FALSE(at(s, QStringLiteral("holds")).isCode);
    EXPECT_FALSE(at(s, QStringLiteral("Next")).isCode);
    EXPECT_TRUE(s.string().contains(AttributedString::attachmentCharacter));
}

TEST_F(MarkdownTest, Quotes)
{
    AttributedString s = render(QStringLiteral("> outer [link](https://a.test)\n>\n> > inner\n\nafter"));
    EXPECT_EQ(s.string(), QStringLiteral("outer link\n\ninner\n\nafter"));
    EXPECT_DOUBLE_EQ(at(s, QStringLiteral("outer")).paragraph->headIndent, 15);
    EXPECT_DOUBLE_EQ(at(s, QStringLiteral("inner")).paragraph->headIndent, 15);
    EXPECT_EQ(at(s, QStringLiteral("inner")).paragraph->tabStops, (QList<TabStop>{TabStop{15, false}}));
    EXPECT_EQ(at(s, QStringLiteral("link")).color, TextColor::Label) << "quotes colour their links too";
    EXPECT_EQ(at(s, QStringLiteral("link")).link, QStringLiteral("https://a.test"));
    EXPECT_EQ(at(s, QStringLiteral("after")).color, TextColor::Default);

    const double w = bulletWidth();
    s = render(QStringLiteral("> - item"));
    const TextAttributes &marker = s.attributes(0);
    EXPECT_EQ(marker.paragraph->tabStops, (QList<TabStop>{TabStop{30 + w, true}, TabStop{38 + w, false}}));
    EXPECT_DOUBLE_EQ(marker.paragraph->headIndent, 38 + w);
    EXPECT_DOUBLE_EQ(marker.paragraph->firstLineHeadIndent, 0);
    EXPECT_DOUBLE_EQ(at(s, QStringLiteral("item")).paragraph->firstLineHeadIndent, 50 - w);
}

TEST_F(MarkdownTest, InlineStyles)
{
    AttributedString s = render(QStringLiteral("*it **both** `c`* **`bc`** ~~gone *x*~~"));
    EXPECT_EQ(at(s, QStringLiteral("it")).font, body(15, false, true));
    EXPECT_EQ(at(s, QStringLiteral("both")).font, body(15, true, true));
    EXPECT_EQ(at(s, QStringLiteral("c ")).font, mono(15, false, true));
    EXPECT_EQ(at(s, QStringLiteral("bc")).font, mono(15, true));
    EXPECT_TRUE(at(s, QStringLiteral("gone")).strikethrough);
    EXPECT_EQ(at(s, QStringLiteral("x")).font, body(15, false, true));
    EXPECT_TRUE(at(s, QStringLiteral("x")).strikethrough);

    // A code span is monospaced in the label colour and is not code to the views.
    s = render(QStringLiteral("a `code` b"));
    EXPECT_EQ(at(s, QStringLiteral("code")).color, TextColor::Label);
    EXPECT_FALSE(s.containsCode());
    EXPECT_FALSE(at(s, QStringLiteral("code")).paragraph);

    // Links: blue with the address; blue without one when it is no address.
    s = render(QStringLiteral("[ok](https://x.test/a) [no](<a b>)"));
    EXPECT_EQ(at(s, QStringLiteral("ok")).link, QStringLiteral("https://x.test/a"));
    EXPECT_EQ(at(s, QStringLiteral("no")).color, TextColor::Link);
    EXPECT_TRUE(at(s, QStringLiteral("no")).link.isEmpty());

    // Images show their alt text only; a hard break is a line break.
    EXPECT_EQ(render(QStringLiteral("![alt *x*](i.png) ![](j.png)end")).string(), QStringLiteral("alt x end"));
    EXPECT_EQ(render(QStringLiteral("a  \nb\\\nc")).string(), QStringLiteral("a\nb\nc"));
}

TEST_F(MarkdownTest, InlineFormulas)
{
    AttributedString s = render(QStringLiteral("so $x^2$ rises"));
    EXPECT_EQ(s.string(), QStringLiteral("so ") + AttributedString::attachmentCharacter + QStringLiteral(" rises"));
    const TextAttributes &f = s.attributes(3);
    ASSERT_TRUE(f.attachment);
    EXPECT_FALSE(f.attachment->display);
    const double h = 3 * fonts.xHeight(15);
    EXPECT_DOUBLE_EQ(f.attachment->size.height(), h);
    EXPECT_DOUBLE_EQ(f.attachment->offsetY, -(h - fonts.capHeight(15)) / 2);
    EXPECT_EQ(f.paragraph->alignment, TextAlignment::Center);

    // Not rendered: the code span with its delimiters; a formula among other text is code.
    EXPECT_EQ(render(QStringLiteral("so $bad$ x")).string(), QStringLiteral("so $bad$ x"));
    s = render(QStringLiteral("`a $x$ b`"));
    EXPECT_EQ(s.string(), QStringLiteral("a $x$ b"));
    EXPECT_EQ(s.attributes(0).font, mono(15));

    // A pending formula shows as code and is reported.
    QStringList pending;
    s = parser.parse(QStringLiteral("\\(later\\)"), 15, false, &pending);
    EXPECT_EQ(s.string(), QStringLiteral("\\(later\\)"));
    EXPECT_EQ(pending, QStringList{QStringLiteral("later")});
}

TEST_F(MarkdownTest, Tables)
{
    AttributedString s = render(QStringLiteral("| h1 | h2 |\n|:-:|--:|\n| a | b |\n| c |"));
    // Six cell paragraphs (a short row is padded), then one plain line break.
    EXPECT_EQ(s.string(), QStringLiteral("h1\nh2\na\nb\nc\n\n\n"));
    EXPECT_TRUE(s.containsTextTable());
    const TextAttributes &h1 = at(s, QStringLiteral("h1"));
    EXPECT_EQ(h1.font, body(15, true));
    ASSERT_TRUE(h1.paragraph && h1.paragraph->tableCell);
    EXPECT_EQ(h1.paragraph->alignment, TextAlignment::Natural) << "column alignments are not used";
    EXPECT_EQ(at(s, QStringLiteral("a")).font, body(15));
    const std::pair<const char *, std::pair<int, int>> places[] = {
        {"h1", {0, 0}}, {"h2", {0, 1}}, {"a", {1, 0}}, {"b", {1, 1}}};
    for (auto [text, place] : places) {
        const TableCellPlacement cell = *at(s, QString::fromLatin1(text)).paragraph->tableCell;
        EXPECT_EQ(std::make_pair(cell.row, cell.column), place) << text;
        EXPECT_EQ(cell.columns, 2);
        EXPECT_EQ(cell.table, h1.paragraph->tableCell->table);
        EXPECT_DOUBLE_EQ(cell.leftMargin, 0);
    }
    // The line break ending a cell has only the cell's paragraph style.
    const TextAttributes &end = s.attributes(2);
    EXPECT_FALSE(end.font);
    EXPECT_TRUE(end.paragraph && end.paragraph->tableCell);
    EXPECT_FALSE(s.attributes(s.length() - 1).paragraph) << "the final line break is plain";

    // Only the cells' plain text is kept, but code keeps its code font.
    s = render(QStringLiteral("| **b** [l](https://x.test) `c` |\n|---|\n| x `y` |"));
    EXPECT_EQ(s.string(), QStringLiteral("b l c\nx y\n\n"));
    EXPECT_TRUE(s.attributes(2).link.isEmpty());
    EXPECT_EQ(s.attributes(0).font, body(15, true));
    EXPECT_EQ(at(s, QStringLiteral("c")).font, mono(15, true)) << "a header cell's code";
    EXPECT_EQ(at(s, QStringLiteral("y")).font, mono(15));
    EXPECT_EQ(at(s, QStringLiteral("y")).color, TextColor::Label);
    EXPECT_EQ(at(s, QStringLiteral("x")).font, body(15));
    EXPECT_TRUE(at(s, QStringLiteral("y")).paragraph && at(s, QStringLiteral("y")).paragraph->tableCell);

    // In a bullet list the table moves right by the list's content indent.
    s = render(QStringLiteral("- item\n\n  | a |\n  |---|\n  | 1 |"));
    EXPECT_DOUBLE_EQ(at(s, QStringLiteral("1")).paragraph->tableCell->leftMargin, 35 - bulletWidth());
}

TEST_F(MarkdownTest, RenderedTextIsTheSameForBothAppearances)
{
    const QString text = QStringLiteral("# T\n\n| a |\n|---|\n| 1 |\n\n> q\n\n```c\nint x;\n```");
    EXPECT_EQ(parser.parse(text, 14, false), parser.parse(text, 14, true));
}
