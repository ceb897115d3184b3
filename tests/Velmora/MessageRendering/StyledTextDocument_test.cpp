// Styled text into a QTextDocument: paragraph styles, character formats,
// tables and formula images, and appending only what changed.
#include "RenderingSupport.h"

#include "Velmora/MessageRendering/StyledTextDocument.h"

#include "support/QtPrinters.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// Parses markdown and turns the result into styled text. The parser keeps a pointer to the formula
// source, so the source is declared first: static locals are destroyed in reverse order, and the
// pointer stays valid for the parser's whole life. Both are shared by all calls, so the source's
// counters and sets carry over from one test to the next.
StyledText rendered(const QString &markdown)
{
    static FakeFormulas formulas;
    static const MarkdownParser parser(&formulas);
    return StyledText::of(parser.parse(markdown, 15, false));
}

// Walks the blocks in document order, table cells included, and returns the first whose text
// contains the given one. Without a match the block is invalid, so the text searched for should
// occur in no earlier block.
QTextBlock blockWith(QTextDocument &document, const QString &text)
{
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        if (b.text().contains(text))
            return b;
    }
    return {};
}

// The five colours differ, so a test can tell from a colour which entry was used; even the label
// colour (20, 20, 20) is not quite black.
TextPalette palette()
{
    return TextPalette{Qt::black, QColor(20, 20, 20), Qt::blue, Qt::gray, Qt::darkGray, false, 1};
}

} // namespace

TEST(StyledTextDocument, ParagraphStylesBecomeBlockFormats)
{
    QTextDocument document;
    const MarkdownFonts fonts;
    writeDocument(document, rendered(QStringLiteral("Intro\n\n- item\n\n> quoted\n\n$$x$$")), fonts, palette(), nullptr);
    // U+FFFC is the character QTextDocument holds in place of an inline object, here the formula
    // image. The item starts with a tab so that its marker is placed by the first tab stop.
    EXPECT_EQ(document.toPlainText(), QStringLiteral("Intro\n\n\t•\titem\n\nquoted\n\n\uFFFC"));

    const QTextBlockFormat intro = blockWith(document, QStringLiteral("Intro")).blockFormat();
    EXPECT_EQ(intro.lineHeightType(), int(QTextBlockFormat::LineDistanceHeight));
    EXPECT_EQ(intro.lineHeight(), 4);

    // A hanging list item: the marker at the right tab, the text at the left one.
    const QTextBlockFormat item = blockWith(document, QStringLiteral("item")).blockFormat();
    // The marker's width depends on the font, so it is taken from the first tab stop, and the
    // other distances are checked against it. With w = 6 the stops are at 21 and 29, the left
    // margin is 29 and the indent -29.
    const double w = item.tabPositions().at(0).position - 15;
    EXPECT_EQ(item.tabPositions().at(0).type, QTextOption::RightTab);
    EXPECT_EQ(item.tabPositions().at(1).position, 23 + w);
    EXPECT_EQ(item.leftMargin(), 23 + w);
    // The negative indent cancels the left margin for the first line, which starts at 0; wrapped
    // lines start at the margin, under the item's text.
    EXPECT_EQ(item.textIndent(), -(23 + w));
    EXPECT_EQ(item.topMargin(), 4);

    EXPECT_EQ(blockWith(document, QStringLiteral("quoted")).blockFormat().leftMargin(), 15);
    // Masked because an alignment can carry vertical flags as well.
    EXPECT_EQ(document.lastBlock().blockFormat().alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
}

TEST(StyledTextDocument, CharacterFormatsAndColours)
{
    QTextDocument document;
    writeDocument(document, rendered(QStringLiteral("**b** [l](https://x.test) ~~s~~ `c` n<sup>1</sup>")),
                  MarkdownFonts(), palette(), nullptr);
    QTextCursor at(&document);
    // A cursor's charFormat() is that of the character before it, hence the + 1. The shown text
    // has each letter asked for just once, since the markup and the link's address are not part of
    // it.
    auto formatAt = [&](const QString &text) {
        at.setPosition(document.toPlainText().indexOf(text) + 1);
        return at.charFormat();
    };
    EXPECT_TRUE(formatAt(QStringLiteral("b")).font().bold());
    EXPECT_EQ(formatAt(QStringLiteral("l")).anchorHref(), QStringLiteral("https://x.test"));
    EXPECT_EQ(formatAt(QStringLiteral("l")).foreground().color(), QColor(Qt::blue));
    EXPECT_TRUE(formatAt(QStringLiteral("s")).fontStrikeOut());
    EXPECT_EQ(formatAt(QStringLiteral("c")).foreground().color(), QColor(20, 20, 20)) << "code spans in the label colour";
    // Asks for the property itself, because foreground() returns a default brush when none is set.
    EXPECT_FALSE(formatAt(QStringLiteral("b")).hasProperty(QTextFormat::ForegroundBrush)) << "text keeps the view's colour";
    EXPECT_EQ(formatAt(QStringLiteral("1")).verticalAlignment(), QTextCharFormat::AlignSuperScript);
}

TEST(StyledTextDocument, TablesAndFormulas)
{
    QTextDocument document;
    writeDocument(document, rendered(QStringLiteral("| h | i |\n|---|---|\n| 1 | 2 |\n\nso $x$ is")), MarkdownFonts(),
                  palette(), nullptr);
    QTextCursor cursor(blockWith(document, QStringLiteral("h")));
    QTextTable *table = cursor.currentTable();
    ASSERT_TRUE(table);
    // The header and one body row; the dashes between them only mark the header.
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 2);
    EXPECT_EQ(table->cellAt(1, 1).firstCursorPosition().block().text(), QStringLiteral("2"));
    EXPECT_EQ(table->format().cellPadding(), 6);
    EXPECT_TRUE(table->format().borderCollapse());

    const QTextBlock formula = blockWith(document, QStringLiteral("so"));
    QTextCursor image(formula);
    // The block reads "so ", the image, " is": the image is at offset 3, so the cursor goes to 4,
    // just after it.
    image.setPosition(formula.position() + 4);
    const QTextImageFormat f = image.charFormat().toImageFormat();
    ASSERT_TRUE(f.isValid());
    EXPECT_TRUE(f.name().startsWith(QStringLiteral("formula:")));
    EXPECT_GT(f.width(), 0);
    EXPECT_EQ(f.verticalAlignment(), QTextCharFormat::AlignMiddle);
}

TEST(StyledTextDocument, WritesFromTheFirstChangedPiece)
{
    QTextDocument document;
    document.documentLayout(); // changes are announced to a document's layout
    StyledTextWriter writer(document, MarkdownFonts(), nullptr);
    auto piece = [](const QString &text) { return std::make_shared<const AttributedString>(text); };
    const StyledText::Piece first = piece(QStringLiteral("First"));
    const StyledText::Piece separator = piece(QStringLiteral("\n\n"));
    writer.write(StyledText({first, separator, piece(QStringLiteral("Sec"))}), palette());
    // Connected after the first write, so only the second one is recorded.
    QList<int> positions;
    QObject::connect(&document, &QTextDocument::contentsChange, [&](int position, int, int) { positions.append(position); });
    writer.write(StyledText({first, separator, piece(QStringLiteral("Second"))}), palette());
    EXPECT_EQ(document.toPlainText(), QStringLiteral("First\n\nSecond"));
    // With no recorded change the loop below would pass without checking anything. "First" and the
    // separator take 5 + 2 characters, so the changed piece starts at 7.
    ASSERT_FALSE(positions.isEmpty());
    for (int p : std::as_const(positions))
        EXPECT_GE(p, 7) << "nothing before the changed piece is written again";

    // A write is one change however many runs and paragraphs it puts in: a
    // text view over the document lays it out and measures it once. Shown
    // text keeps no undo history.
    positions.clear();
    int changes = 0;
    QObject::connect(&document, &QTextDocument::contentsChanged, [&] { ++changes; });
    writer.write(rendered(QStringLiteral("# Title\n\nSome **bold** and *italic* text.\n\n- one\n- two\n- three\n")),
                 palette());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(positions.size(), 1);
    EXPECT_FALSE(document.isUndoAvailable());

    // A document changed elsewhere is written again as a whole.
    QTextCursor(&document).insertText(QStringLiteral("x"));
    writer.write(StyledText({first, separator, piece(QStringLiteral("Second!"))}), palette());
    // The "x" went in at position 0, before the unchanged pieces; writing from the changed piece
    // on would have left it there.
    EXPECT_EQ(document.toPlainText(), QStringLiteral("First\n\nSecond!"));
}

// A paragraph that a reply streams into: each write lays out only its end,
// and however long it grows its lines fall where they fall in one paragraph.
TEST(StyledTextDocument, AGrowingParagraphIsLaidOutOnlyAtItsEnd)
{
    QString whole;
    for (int i = 0; whole.size() < 20'000; ++i)
        whole += QStringLiteral("Sentence %1 with some *emphasis* and a `span` in it. ").arg(i);
    QTextDocument document;
    document.setDocumentMargin(0);
    document.setTextWidth(320);
    StyledTextWriter writer(document, MarkdownFonts(), nullptr);
    int changedFrom = 0;
    QObject::connect(&document, &QTextDocument::contentsChange, [&](int position, int, int) { changedFrom = position; });
    int longest = 0;
    // Sentences are 52 to 54 characters long, so steps of 97 cut them at shifting places, also
    // inside the emphasis and code marks. A mark still open in one write can be closed in the
    // next, which changes text already shown.
    for (qsizetype at = 200; at <= whole.size(); at += 97) {
        writer.write(rendered(whole.left(at)), palette());
        // Asking for the size makes the layout finish.
        document.documentLayout()->documentSize();
        // Only the end of the paragraph changed (with the cut that keeps its
        // last piece short), not the text before.
        EXPECT_GT(changedFrom, document.characterCount() - 1500) << at;
        longest = std::max(longest, document.lastBlock().length());
    }
    // The loop's last step can stop short of the end, so the remainder is written here.
    writer.write(rendered(whole), palette());
    EXPECT_LT(longest, 4000) << "the paragraph is laid out in pieces";
    EXPECT_GT(document.blockCount(), 3);

    // The same lines as the paragraph written whole.
    QTextDocument reference;
    reference.setDocumentMargin(0);
    reference.setTextWidth(320);
    writeDocument(reference, rendered(whole), MarkdownFonts(), palette(), nullptr);
    // Collects the text of the laid out lines regardless of block. A paragraph cut at a line's end
    // gives the same list as an uncut one, while a cut within a line would add a short line.
    auto lines = [](QTextDocument &doc) {
        QStringList out;
        doc.documentLayout()->documentSize();
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            for (int i = 0; i < b.layout()->lineCount(); ++i) {
                const QTextLine line = b.layout()->lineAt(i);
                out.append(b.text().mid(line.textStart(), line.textLength()));
            }
        }
        return out;
    };
    EXPECT_EQ(lines(document), lines(reference));
    // Equal lines could still hide extra spacing where the paragraph is cut; the height would show
    // it.
    EXPECT_DOUBLE_EQ(document.documentLayout()->documentSize().height(),
                     reference.documentLayout()->documentSize().height());

    // At another width the paragraph is written whole again, and cut anew.
    document.setTextWidth(500);
    reference.setTextWidth(500);
    // The text is the same as in the last write and only the width differs. Cuts that matched line
    // ends at 320 need not do so at 500.
    writer.write(rendered(whole), palette());
    EXPECT_EQ(lines(document), lines(reference));
}
