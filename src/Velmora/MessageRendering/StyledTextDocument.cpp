#include "Velmora/MessageRendering/StyledTextDocument.h"

#include "Velmora/MessageRendering/CodeHighlighter.h"
#include "Velmora/MessageRendering/LatexImageCache.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

#include <algorithm>

namespace velmora {

QColor TextPalette::color(TextColor role) const
{
    switch (role) {
    case TextColor::Default: return text;
    case TextColor::Label: return label;
    case TextColor::Link: return link;
    case TextColor::Secondary: return secondary;
    default: return CodeTheme::forAppearance(dark).color(role);
    }
}

namespace {

QTextBlockFormat blockFormat(const ParagraphStyle *style)
{
    QTextBlockFormat f;
    if (!style)
        return f;
    f.setLeftMargin(style->headIndent);
    f.setTextIndent(style->firstLineHeadIndent - style->headIndent);
    if (style->lineSpacing > 0)
        f.setLineHeight(style->lineSpacing, QTextBlockFormat::LineDistanceHeight);
    if (style->paragraphSpacingBefore > 0)
        f.setTopMargin(style->paragraphSpacingBefore);
    if (!style->tabStops.isEmpty()) {
        QList<QTextOption::Tab> tabs;
        for (const TabStop &t : style->tabStops)
            tabs.append(QTextOption::Tab(t.location, t.rightAligned ? QTextOption::RightTab : QTextOption::LeftTab));
        f.setTabPositions(tabs);
    }
    if (style->alignment == TextAlignment::Center)
        f.setAlignment(Qt::AlignHCenter);
    return f;
}

class Writer {
public:
    Writer(QTextDocument &document, const MarkdownFonts &fonts, const TextPalette &palette, LatexImageCache *formulas)
        : m_document(document), m_fonts(fonts), m_palette(palette), m_formulas(formulas), m_cursor(&document)
    {
        m_cursor.movePosition(QTextCursor::End);
    }

    // The piece from its character from on (the text before it is in the
    // document already).
    void append(const AttributedString &piece, qsizetype from = 0)
    {
        const QString &s = piece.string();
        qsizetype at = from;
        while (at < s.size()) {
            const TextAttributes &first = piece.attributes(at);
            if (first.paragraph && first.paragraph->tableCell && blockIsEmpty()) {
                at = table(piece, at);
                continue;
            }
            qsizetype end = s.indexOf(u'\n', at);
            if (end < 0)
                end = s.size();
            if (blockIsEmpty())
                m_cursor.setBlockFormat(blockFormat(first.paragraph.get()));
            insertRuns(piece, at, end);
            if (end < s.size()) {
                m_cursor.insertBlock(QTextBlockFormat(), charFormat(piece.attributes(end)));
                ++end;
            }
            at = end;
        }
    }

private:
    bool blockIsEmpty() const { return m_cursor.block().length() <= 1; }

    QTextCharFormat charFormat(const TextAttributes &a) const
    {
        QTextCharFormat f;
        if (a.font)
            f.setFont(m_fonts.font(*a.font), QTextCharFormat::FontPropertiesSpecifiedOnly);
        if (a.color != TextColor::Default)
            f.setForeground(m_palette.color(a.color));
        if (a.strikethrough)
            f.setFontStrikeOut(true);
        if (!a.link.isEmpty()) {
            f.setAnchor(true);
            f.setAnchorHref(a.link);
        }
        if (a.baselineOffset > 0 && a.font) {
            // Raised small text. Qt's text nodes draw only the superscript
            // alignment: two thirds of the font's size, at the top of the
            // line. The run keeps the size of the text around it (its own
            // size is the raised size, 0.8 of that), so the line keeps its
            // height.
            f.setFont(m_fonts.font(TextFont{a.font->family, a.font->pixelSize / 0.8, a.font->bold, a.font->italic}),
                      QTextCharFormat::FontPropertiesSpecifiedOnly);
            f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        }
        return f;
    }

    void insertRuns(const AttributedString &piece, qsizetype from, qsizetype to)
    {
        qsizetype at = from;
        while (at < to) {
            qsizetype runStart = 0, runLength = 0;
            const TextAttributes &a = piece.attributes(at, &runStart, &runLength);
            const qsizetype end = std::min(to, runStart + runLength);
            if (a.attachment) {
                for (qsizetype i = at; i < end; ++i)
                    formula(*a.attachment, a.color);
            } else {
                m_cursor.insertText(piece.string().mid(at, end - at), charFormat(a));
            }
            at = end;
        }
    }

    void formula(const FormulaAttachment &f, TextColor role)
    {
        const QColor color = m_palette.color(role);
        // A name of letters and digits only: it is read back as a URL.
        const QString name = QStringLiteral("formula:")
                           + LatexImageCache::cacheKey(f.formula + QStringLiteral("|%1|%2|%3|%4")
                                                                       .arg(f.size.width())
                                                                       .arg(f.size.height())
                                                                       .arg(m_palette.devicePixelRatio)
                                                                       .arg(color.rgba()),
                                                       f.fontSize);
        // (Asking the document whether it has the image would make a text
        // view's document try to load it from the network.)
        if (m_formulas) {
            const QImage image = m_formulas->image(f.formula, f.size, m_palette.devicePixelRatio);
            if (!image.isNull())
                m_document.addResource(QTextDocument::ImageResource, QUrl(name), LatexImageCache::tinted(image, color));
        }
        QTextImageFormat image;
        image.setName(name);
        image.setWidth(f.size.width());
        image.setHeight(f.size.height());
        // Inline formulas centre on the text; displayed ones sit on the baseline.
        image.setVerticalAlignment(f.display ? QTextCharFormat::AlignNormal : QTextCharFormat::AlignMiddle);
        m_cursor.insertImage(image);
    }

    // The cells of one table, from at; returns where the text goes on.
    qsizetype table(const AttributedString &piece, qsizetype at)
    {
        const QString &s = piece.string();
        const TableCellPlacement first = *piece.attributes(at).paragraph->tableCell;
        struct Cell {
            int row;
            int column;
            qsizetype from;
            qsizetype to;
        };
        QList<Cell> cells;
        int rows = 0;
        while (at < s.size()) {
            const TextAttributes &a = piece.attributes(at);
            if (!a.paragraph || !a.paragraph->tableCell || a.paragraph->tableCell->table != first.table)
                break;
            qsizetype end = s.indexOf(u'\n', at);
            if (end < 0)
                end = s.size();
            const TableCellPlacement &place = *a.paragraph->tableCell;
            cells.append(Cell{place.row, place.column, at, end});
            rows = std::max(rows, place.row + 1);
            at = std::min(s.size(), end + 1);
        }
        QTextTableFormat format;
        format.setBorder(1);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderBrush(m_palette.tableBorder);
        format.setBorderCollapse(true);
        format.setCellSpacing(0);
        format.setCellPadding(6);
        format.setLeftMargin(first.leftMargin);
        format.setAlignment(Qt::AlignLeft);
        QTextTable *table = m_cursor.insertTable(rows, std::max(1, first.columns), format);
        for (const Cell &c : std::as_const(cells)) {
            m_cursor = table->cellAt(c.row, c.column).firstCursorPosition();
            insertRuns(piece, c.from, c.to);
        }
        m_cursor = QTextCursor(&m_document);
        m_cursor.movePosition(QTextCursor::End);
        return at;
    }

    QTextDocument &m_document;
    const MarkdownFonts &m_fonts;
    const TextPalette &m_palette;
    LatexImageCache *m_formulas;
    QTextCursor m_cursor;
};

// Qt keeps a paragraph after every table; when it is the document's last and
// empty it takes no room.
void collapseTrailingBlock(QTextDocument &document)
{
    const QTextBlock last = document.lastBlock();
    if (last.length() > 1 || !last.previous().isValid() || !QTextCursor(last.previous()).currentTable())
        return;
    QTextCursor cursor(last);
    QTextBlockFormat f;
    f.setLineHeight(0, QTextBlockFormat::FixedHeight);
    cursor.setBlockFormat(f);
}

} // namespace

qsizetype sharedStart(const AttributedString &a, const AttributedString &b)
{
    const QString &x = a.string();
    const QString &y = b.string();
    const qsizetype n = std::min(x.size(), y.size());
    const QChar *const start = x.constData();
    const qsizetype same = std::mismatch(start, start + n, y.constData()).first - start;
    // The runs side by side, once: a streamed paragraph holds thousands.
    const QList<AttributedString::Run> &runsA = a.runs();
    const QList<AttributedString::Run> &runsB = b.runs();
    qsizetype at = 0;
    for (qsizetype i = 0, j = 0; at < same && i < runsA.size() && j < runsB.size();) {
        const AttributedString::Run &ra = runsA[i];
        const AttributedString::Run &rb = runsB[j];
        if (!(ra.attributes == rb.attributes))
            return at;
        const qsizetype endA = ra.start + ra.length;
        const qsizetype endB = rb.start + rb.length;
        at = std::min(endA, endB);
        i += endA == at;
        j += endB == at;
    }
    return same;
}

StyledTextWriter::StyledTextWriter(QTextDocument &document, MarkdownFonts fonts, LatexImageCache *formulas)
    : m_document(document), m_fonts(std::move(fonts)), m_formulas(formulas)
{
    // Shown text is not edited: an undo stack would keep every streamed change.
    m_document.setUndoRedoEnabled(false);
}

void StyledTextWriter::reset()
{
    // A document nothing was written to yet needs no clearing (clearing
    // costs as much as a small write).
    if (m_touched || m_document.characterCount() > 1)
        m_document.clear();
    m_written.clear();
    m_starts.clear();
    m_breaks.clear();
    m_characters = m_document.characterCount();
}

int StyledTextWriter::position(qsizetype piece, qsizetype offset) const
{
    const QList<qsizetype> &breaks = m_breaks[piece];
    const qsizetype before = std::lower_bound(breaks.cbegin(), breaks.cend(), offset) - breaks.cbegin();
    return int(m_starts[piece] + offset + before);
}

void StyledTextWriter::setContinuesParagraph(bool continues)
{
    if (continues == m_continues)
        return;
    m_continues = continues;
    // The first paragraph's format comes from the text again.
    if (!continues)
        reset();
}

std::optional<StyledTextWriter::TextPosition> StyledTextWriter::textPosition(int position) const
{
    if (m_written.isEmpty() || position < m_starts.first() || position >= m_characters)
        return std::nullopt;
    const bool table = std::any_of(m_written.cbegin(), m_written.cend(),
                                   [](const StyledText::Piece &p) { return p->containsTextTable(); });
    if (table)
        return std::nullopt;
    const qsizetype piece = std::upper_bound(m_starts.cbegin(), m_starts.cend(), position) - m_starts.cbegin() - 1;
    qsizetype before = 0;
    for (qsizetype i = 0; i < piece; ++i)
        before += m_written[i]->length();
    // The paragraph breaks put in before position, each at its cut plus the
    // breaks before it.
    const QList<qsizetype> &breaks = m_breaks[piece];
    TextPosition at;
    qsizetype inserted = 0;
    for (qsizetype j = 0; j < breaks.size(); ++j) {
        const qsizetype separator = m_starts[piece] + breaks[j] + j;
        if (separator >= position)
            break;
        at.withinParagraph = separator == position - 1;
        ++inserted;
    }
    at.offset = before + position - m_starts[piece] - inserted;
    if (at.offset - before > m_written[piece]->length())
        return std::nullopt;
    return at;
}

void StyledTextWriter::splitLongParagraph()
{
    // Qt lays a paragraph out whole at every change of it: the one a reply
    // streams into would be laid out again at every refresh, longer each
    // time. Past m_longParagraph characters it is cut where one of its lines
    // ends (a third of that before its end), into a paragraph that keeps the
    // lines before and one that goes on with the same indents, so the lines
    // fall where they fell; the next changes lay out only the short last one. (A copy of text across the cut
    // holds a line break there.) The cuts follow the width they were made at.
    if (m_written.isEmpty() || m_document.textWidth() <= 0)
        return;
    const QTextBlock block = m_document.lastBlock();
    if (block.length() <= m_longParagraph || block.position() < m_starts.first() || QTextCursor(block).currentTable())
        return;
    m_document.documentLayout()->blockBoundingRect(block);
    const QTextLayout *layout = block.layout();
    int cut = -1;
    for (int i = layout->lineCount() - 1; i > 0; --i) {
        const QTextLine line = layout->lineAt(i);
        if (line.textStart() <= block.length() - 1 - m_longParagraph / 3) {
            cut = line.textStart();
            break;
        }
    }
    const int at = block.position() + cut;
    // The piece the cut falls in: a paragraph may run over several (a long
    // one rendered in parts, a caret's place after a streamed text); a cut
    // at a piece's very start waits for the next write.
    const qsizetype piece = std::upper_bound(m_starts.cbegin(), m_starts.cend(), at) - m_starts.cbegin() - 1;
    if (cut <= 0 || piece < 0 || at <= m_starts[piece])
        return;
    QTextCursor cursor(&m_document);
    cursor.setPosition(at);
    QTextBlockFormat rest = block.blockFormat();
    rest.setTextIndent(0);
    rest.setTopMargin(0);
    cursor.insertBlock(rest, cursor.charFormat());
    m_breaks[piece].append(at - m_starts[piece] - m_breaks[piece].size());
    for (qsizetype later = piece + 1; later < m_starts.size(); ++later)
        ++m_starts[later];
    m_splitWidth = m_document.textWidth();
}

void StyledTextWriter::setLongParagraph(int characters)
{
    m_longParagraph = std::max(300, characters);
}

void StyledTextWriter::setFonts(const MarkdownFonts &fonts)
{
    if (fonts == m_fonts)
        return;
    m_fonts = fonts;
    reset();
}

void StyledTextWriter::write(const StyledText &text, const TextPalette &palette)
{
    if (!(palette == m_palette) || m_document.characterCount() != m_characters) {
        m_palette = palette;
        reset();
    }
    // Paragraphs cut at another width are joined again.
    const bool cut = std::any_of(m_breaks.cbegin(), m_breaks.cend(), [](const auto &b) { return !b.isEmpty(); });
    if (cut && m_document.textWidth() != m_splitWidth)
        reset();
    const QList<StyledText::Piece> &pieces = text.pieces();
    qsizetype same = firstDifference(m_written, pieces);
    if (same == m_written.size() && same == pieces.size())
        return;
    // The first piece that changed keeps what it shares with its new value
    // (a paragraph being streamed into only grows), unless it holds a table,
    // which is written whole.
    qsizetype kept = 0;
    if (same < m_written.size() && same < pieces.size() && !m_written[same]->containsTextTable()
        && !pieces[same]->containsTextTable())
        kept = sharedStart(*m_written[same], *pieces[same]);
    // One edit for the whole write: the document is laid out, and a text view
    // over it measured, once, not after each run and paragraph put in.
    QTextCursor edit(&m_document);
    edit.beginEditBlock();
    if (same < m_written.size()) {
        QTextCursor cursor(&m_document);
        cursor.setPosition(position(same, kept));
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        if (cursor.block().length() <= 1)
            cursor.setBlockFormat(QTextBlockFormat());
        m_written.resize(same + (kept > 0 ? 1 : 0));
        m_starts.resize(m_written.size());
        m_breaks.resize(m_written.size());
        if (kept > 0) {
            QList<qsizetype> &breaks = m_breaks[same];
            breaks.erase(std::lower_bound(breaks.begin(), breaks.end(), kept), breaks.end());
            Writer(m_document, m_fonts, m_palette, m_formulas).append(*pieces[same], kept);
            m_written[same] = pieces[same];
            ++same;
        }
    }
    for (qsizetype i = same; i < pieces.size(); ++i) {
        QTextCursor end(&m_document);
        end.movePosition(QTextCursor::End);
        m_starts.append(end.position());
        m_breaks.append(QList<qsizetype>());
        Writer(m_document, m_fonts, m_palette, m_formulas).append(*pieces[i]);
        m_written.append(pieces[i]);
    }
    splitLongParagraph();
    collapseTrailingBlock(m_document);
    if (m_continues) {
        QTextCursor first(&m_document);
        QTextBlockFormat f = first.blockFormat();
        if (f.textIndent() != 0 || f.topMargin() != 0) {
            f.setTextIndent(0);
            f.setTopMargin(0);
            first.setBlockFormat(f);
        }
    }
    edit.endEditBlock();
    m_touched = true;
    m_characters = m_document.characterCount();
}

void writeDocument(QTextDocument &document, const StyledText &text, const MarkdownFonts &fonts,
                   const TextPalette &palette, LatexImageCache *formulas)
{
    document.clear();
    QTextCursor edit(&document);
    edit.beginEditBlock();
    Writer writer(document, fonts, palette, formulas);
    for (const StyledText::Piece &piece : text.pieces())
        writer.append(*piece);
    collapseTrailingBlock(document);
    edit.endEditBlock();
}

} // namespace velmora
