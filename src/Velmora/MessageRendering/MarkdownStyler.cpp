/*
 * Turns a parsed Markdown tree into attributed text by recursive descent: visit picks the rule for
 * a node, and container rules gather their children's runs first and then change the attributes of
 * the result. Styling therefore builds from the inside out, and each rule leaves alone what it
 * does not set. renderBlocks drives the top level and resets m_pending, m_mathFormula and m_tables
 * before every block; the formula, code block and table rules write them during the visit, and
 * renderBlocks reads the first two afterwards. Nested blocks append their own line breaks when a
 * sibling follows, while top-level ones get a separate separator. Indents all come from one scheme
 * of 15 plus 20 per nesting level.
 */
#include "Velmora/MessageRendering/MarkdownStyler.h"

#include "Velmora/MessageRendering/FormulaSource.h"
#include "Velmora/MessageRendering/LatexProcessor.h"

#include <QUrl>

#include <cmath>

namespace velmora {

using Kind = MarkdownNode::Kind;

namespace {

bool isList(MarkdownNode node)
{
    const Kind k = node.kind();
    return k == Kind::BulletList || k == Kind::OrderedList;
}

// A copy of the run's paragraph style (a fresh default one when it has none),
// changed by change.
template<typename Change>
std::shared_ptr<const ParagraphStyle> changedStyle(const TextAttributes &a, Change &&change)
{
    // Runs share their styles through pointers to const (default text runs all point at
    // m_textParagraph), so a change goes into a copy. Fields that change does not touch, such as
    // line spacing, alignment or a table cell's placement, survive.
    auto style = a.paragraph ? std::make_shared<ParagraphStyle>(*a.paragraph) : std::make_shared<ParagraphStyle>();
    change(*style);
    return style;
}

void setIndent(AttributedString &text, double indent)
{
    // Sets both indents to the same value, so first and wrapped lines start at one edge. It
    // replaces what was there rather than adding to it, which makes a second call with the same
    // indent harmless.
    text.modifyAttributes([indent](TextAttributes &a) {
        a.paragraph = changedStyle(a, [indent](ParagraphStyle &s) {
            s.headIndent = indent;
            s.firstLineHeadIndent = indent;
        });
    });
}

} // namespace

bool isInsideList(MarkdownNode node)
{
    // Starts at the parent, so a list does not count as inside itself: an outermost list gives
    // false, a list within one of its items gives true.
    for (MarkdownNode p = node.parent(); p; p = p.parent()) {
        if (isList(p))
            return true;
    }
    return false;
}

bool isInsideBulletList(MarkdownNode node)
{
    // A bullet list at any level above counts, even when the nearest list is an ordered one.
    for (MarkdownNode p = node.parent(); p; p = p.parent()) {
        if (p.kind() == Kind::BulletList)
            return true;
    }
    return false;
}

int listNestingDepth(MarkdownNode list)
{
    // The outermost list has depth 0, a list in one of its items depth 1. Ordered and bullet lists
    // count alike; block quotes in between do not count.
    int depth = 0;
    for (MarkdownNode p = list.parent(); p; p = p.parent())
        depth += isList(p) ? 1 : 0;
    return depth;
}

int quoteNestingDepth(MarkdownNode quote)
{
    // Counted like list depth: 0 for a quote that stands in no other quote. Lists in between are
    // ignored.
    int depth = 0;
    for (MarkdownNode p = quote.parent(); p; p = p.parent())
        depth += p.kind() == Kind::BlockQuote ? 1 : 0;
    return depth;
}

MarkdownStyler::MarkdownStyler(double baseFontSize, bool darkMode, MarkdownFonts fonts, FormulaSource *formulas)
    : m_base(baseFontSize), m_darkMode(darkMode), m_fonts(std::move(fonts)), m_formulas(formulas)
{
    // One style object serves all default text of this styler, which is why nothing may change it
    // after construction.
    auto style = std::make_shared<ParagraphStyle>();
    style->lineSpacing = 4;
    m_textParagraph = std::move(style);
}

TextAttributes MarkdownStyler::defaultAttributes() const
{
    TextAttributes a;
    a.font = TextFont{FontFamily::Body, m_base, false, false};
    a.paragraph = m_textParagraph;
    return a;
}

TextAttributes MarkdownStyler::plainAttributes() const
{
    // No paragraph style, unlike defaultAttributes: rules that only adjust an existing style, such
    // as the list case in blockQuote, pass over these runs.
    TextAttributes a;
    a.font = TextFont{FontFamily::Body, m_base, false, false};
    return a;
}

AttributedString MarkdownStyler::plain(const QString &text) const
{
    return AttributedString(text, plainAttributes());
}

// Top-level blocks are rendered without their separator: renderBlocks and
// render add it between blocks.
bool MarkdownStyler::followed(MarkdownNode node) const
{
    // The root has no parent, so parent has to be tested before its kind is asked.
    const MarkdownNode parent = node.parent();
    if (parent && parent.kind() == Kind::Document)
        return false;
    return node.hasFollowingSibling();
}

AttributedString joinedBlocks(const QList<RenderedBlock> &blocks)
{
    AttributedString out;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        out.append(blocks[i].text);
        // The last block's separator is left out here but stays in its RenderedBlock, so a caller
        // can use it once another block arrives.
        if (i + 1 < blocks.size())
            out.append(blocks[i].separator);
    }
    return out;
}

AttributedString MarkdownStyler::render(const MarkdownDocument &document)
{
    return joinedBlocks(renderBlocks(document));
}

QList<RenderedBlock> MarkdownStyler::renderBlocks(const MarkdownDocument &document, qsizetype skip)
{
    QList<RenderedBlock> blocks;
    MarkdownNode node = document.root().firstChild();
    // When skip reaches past the last block, node becomes null and the result is an empty list.
    for (; node && skip > 0; --skip)
        node = node.next();
    for (; node; node = node.next()) {
        // These three members describe one block at a time. Without the reset, a block would
        // report the formulas of the blocks before it, and a code block after a formula would be
        // classed as a formula.
        m_pending.clear();
        m_mathFormula = false;
        m_tables = 0; // numbered per block: a block renders the same wherever it stands
        RenderedBlock block;
        block.text = visit(node);
        switch (node.kind()) {
        case Kind::Paragraph:
            block.kind = RenderedBlock::Kind::Paragraph;
            block.separator = plain(QStringLiteral("\n\n"));
            break;
        case Kind::Heading:
            block.kind = RenderedBlock::Kind::Heading;
            block.separator = plain(QStringLiteral("\n\n"));
            break;
        case Kind::BlockQuote:
            block.kind = RenderedBlock::Kind::Quote;
            block.separator = plain(QStringLiteral("\n\n"));
            break;
        case Kind::BulletList:
        case Kind::OrderedList:
            block.kind = RenderedBlock::Kind::List;
            block.separator = plain(QStringLiteral("\n\n"));
            break;
        case Kind::CodeBlock:
            // m_mathFormula is set by codeBlock during the visit above, so the kind can only be
            // chosen after it. A math block whose image is not ready counts as Code.
            block.kind = m_mathFormula ? RenderedBlock::Kind::Formula : RenderedBlock::Kind::Code;
            // One line feed is enough after code, since the literal of a non-empty code block
            // already ends with one.
            block.separator = plain(QStringLiteral("\n"));
            break;
        // No separator: table() closes its own text with a line feed.
        case Kind::Table: block.kind = RenderedBlock::Kind::Table; break;
        case Kind::ThematicBreak:
        case Kind::HtmlBlock: block.kind = RenderedBlock::Kind::Empty; break;
        default: block.kind = RenderedBlock::Kind::Other; break;
        }
        // Taken after the visit, and so includes formulas found at any depth within the block, in
        // a list or a quote for example.
        block.pendingFormulas = m_pending;
        blocks.append(std::move(block));
    }
    m_pending.clear();
    return blocks;
}

AttributedString MarkdownStyler::children(MarkdownNode node)
{
    AttributedString out;
    for (MarkdownNode c = node.firstChild(); c; c = c.next())
        out.append(visit(c));
    return out;
}

AttributedString MarkdownStyler::visit(MarkdownNode node)
{
    // HTML nodes give empty text, so tags vanish while the text between inline tags, which is held
    // in nodes of its own, still shows.
    switch (node.kind()) {
    case Kind::Paragraph: return paragraph(node);
    case Kind::Heading: return heading(node);
    case Kind::BlockQuote: return blockQuote(node);
    case Kind::BulletList: return bulletList(node);
    case Kind::OrderedList: return orderedList(node);
    case Kind::ListItem: return listItem(node);
    case Kind::CodeBlock: return codeBlock(node);
    case Kind::ThematicBreak:
    case Kind::HtmlBlock:
    case Kind::HtmlInline: return {};
    case Kind::Text: return AttributedString(node.literal(), defaultAttributes());
    case Kind::Emphasis: return emphasis(node, false);
    case Kind::Strong: return emphasis(node, true);
    case Kind::Strikethrough: return strikethrough(node);
    case Kind::Code: return code(node);
    case Kind::Link: return link(node);
    // A soft break joins two lines with a space, as CommonMark renders it.
    case Kind::SoftBreak: return AttributedString(QStringLiteral(" "), defaultAttributes());
    case Kind::LineBreak: return plain(QStringLiteral("\n"));
    case Kind::Table: return table(node);
    default: return children(node); // document, image (its alt text), anything else
    }
}

double MarkdownStyler::bulletWidth() const
{
    // Rounded up so that the marker fits in its column. Both the tab stops of bullet lists and the
    // indent of list content are computed from this width.
    return std::ceil(m_fonts.width(QStringLiteral("•"), TextFont{FontFamily::Body, m_base, false, false}));
}

double MarkdownStyler::listContentIndent(MarkdownNode node) const
{
    // Counts the lists around the node, with the bullet width taken off once if any of them is a
    // bullet list. With a bullet 6 wide, content of a single bullet list gets 15 + 20 - 6 = 29,
    // and content of a single ordered list 35. Zero means the node is in no list, and callers then
    // set no indent.
    int lists = 0;
    bool bullet = false;
    for (MarkdownNode p = node.parent(); p; p = p.parent()) {
        if (isList(p)) {
            ++lists;
            bullet = bullet || p.kind() == Kind::BulletList;
        }
    }
    if (lists == 0)
        return 0;
    return 15 + 20 * lists - (bullet ? bulletWidth() : 0);
}

AttributedString MarkdownStyler::paragraph(MarkdownNode node)
{
    AttributedString out = children(node);
    // Blocks within a list sit one line apart; elsewhere a blank line separates them.
    if (followed(node))
        out.append(plain(isInsideList(node) ? QStringLiteral("\n") : QStringLiteral("\n\n")));
    const double x = listContentIndent(node);
    // Done after the line break is appended, so the break carries the same indent as the text it
    // ends. The marker is not in out yet; the list prepends it later with a style of its own.
    if (x > 0)
        setIndent(out, x);
    return out;
}

AttributedString MarkdownStyler::heading(MarkdownNode node)
{
    AttributedString out = children(node);
    // Levels 1 to 3 give factors of 1.6, 1.4 and 1.2, and levels 4 to 6 give 1. With a base size
    // of 15, a level 1 heading is 24.
    const double scale = 1 + 0.2 * std::max(0, 4 - node.headingLevel());
    out.modifyAttributes([scale](TextAttributes &a) {
        // Multiplying keeps the proportions between runs, so a smaller superscript stays smaller.
        // Formula attachments have no font and keep the size they were made with.
        if (a.font) {
            a.font->bold = true;
            a.font->pixelSize *= scale;
        }
    });
    if (followed(node))
        out.append(plain(QStringLiteral("\n\n")));
    return out;
}

AttributedString MarkdownStyler::blockQuote(MarkdownNode node)
{
    const double indent = 15 + 20 * quoteNestingDepth(node);
    AttributedString out;
    for (MarkdownNode child = node.firstChild(); child; child = child.next()) {
        AttributedString part = visit(child);
        if (isList(child)) {
            // A list brings its own tab stops and hanging indents, so they are shifted rather than
            // replaced. In an outermost quote the indent is 15: stops at 21 and 29 move to 36 and
            // 44, and the hanging indent of 29 to 44.
            part.modifyAttributes([indent](TextAttributes &a) {
                a.color = TextColor::Label;
                if (!a.paragraph)
                    return;
                a.paragraph = changedStyle(a, [indent](ParagraphStyle &s) {
                    for (TabStop &tab : s.tabStops)
                        tab.location += indent;
                    s.headIndent += indent;
                    // A marker line starts at 0 and reaches its place by tabs, which have just
                    // moved; shifting its start as well is not needed. Indented paragraphs within
                    // the list have a positive value and do move.
                    if (s.firstLineHeadIndent > 0)
                        s.firstLineHeadIndent += indent;
                });
            });
        } else {
            // Other blocks get the quote's indent outright, including runs that had no paragraph
            // style, such as line breaks between nested blocks.
            part.modifyAttributes([indent](TextAttributes &a) {
                a.color = TextColor::Label;
                a.paragraph = changedStyle(a, [indent](ParagraphStyle &s) {
                    s.firstLineHeadIndent = indent;
                    s.headIndent = indent;
                    s.tabStops = {TabStop{indent, false}};
                });
            });
        }
        out.append(part);
    }
    if (followed(node))
        out.append(plain(QStringLiteral("\n\n")));
    return out;
}

// The attributes of a list's markers: a right tab stop at margin + w for the
// marker, a left one 8 further for the text, which also hangs there.
TextAttributes MarkdownStyler::markerAttributes(MarkdownNode list, double w) const
{
    const int depth = listNestingDepth(list);
    // With a marker 6 wide in a list at depth 1, margin is 35: the marker ends at 41, the text
    // begins at 49, and wrapped lines hang at 49 too.
    const double margin = 15 + 20 * depth;
    TextAttributes marker = defaultAttributes();
    auto style = std::make_shared<ParagraphStyle>();
    style->lineSpacing = 4;
    style->paragraphSpacingBefore = 4;
    style->tabStops = {TabStop{margin + w, true}, TabStop{margin + w + 8, false}};
    style->headIndent = margin + w + 8;
    marker.paragraph = std::move(style);
    marker.listDepth = depth;
    return marker;
}

AttributedString MarkdownStyler::bulletList(MarkdownNode node)
{
    const TextAttributes marker = markerAttributes(node, bulletWidth());
    AttributedString out;
    for (MarkdownNode item = node.firstChild(); item; item = item.next()) {
        AttributedString part = visit(item);
        // Prepended after the item is rendered, so the paragraph indent set within the item does
        // not overwrite the marker's tab stops. The first tab leads to the right-aligned stop, the
        // second to the text. An empty item still shows its bullet.
        part.prepend(QStringLiteral("\t•\t"), marker);
        out.append(part);
    }
    if (followed(node))
        out.append(plain(QStringLiteral("\n\n")));
    return out;
}

AttributedString MarkdownStyler::orderedList(MarkdownNode node)
{
    // The items are counted first because all markers of the list share one column width, measured
    // from the count: 12 items measure "12.". The right-aligned stop then lines up the full stops.
    int count = 0;
    for (MarkdownNode item = node.firstChild(); item; item = item.next())
        ++count;
    // Qt has no monospaced-digit variant of a font; the digits of the common
    // interface fonts are tabular already.
    const TextFont numberFont{FontFamily::Body, m_base, false, false};
    TextAttributes marker = markerAttributes(node, std::ceil(m_fonts.width(QString::number(count) + u'.', numberFont)));
    marker.font = numberFont;

    AttributedString out;
    int i = 0;
    for (MarkdownNode item = node.firstChild(); item; item = item.next(), ++i) {
        AttributedString part = visit(item);
        // Numbers run on from the list's start, whatever the source says for later items: a list
        // that starts at 3 shows 3, 4, 5.
        part.prepend(QLatin1Char('\t') + QString::number(node.listStart() + i) + QStringLiteral(".\t"), marker);
        out.append(part);
    }
    if (followed(node))
        out.append(plain(isInsideList(node) ? QStringLiteral("\n") : QStringLiteral("\n\n")));
    return out;
}

AttributedString MarkdownStyler::listItem(MarkdownNode node)
{
    AttributedString out = children(node);
    // The last child of an item adds no break of its own, so this one is what separates two items.
    if (followed(node))
        out.append(plain(QStringLiteral("\n")));
    return out;
}

AttributedString MarkdownStyler::codeBlock(MarkdownNode node)
{
    const QString language = node.fenceInfo();
    if (language == u"math") {
        // The whole info string has to be exactly "math". Without a ready image the block falls
        // through and shows as code with "math" as its language; formulaAttachment has by then
        // noted a pending one.
        if (auto formula = formulaAttachment(LatexProcessor::stripDelimiters(node.literal()), true)) {
            if (followed(node))
                formula->append(plain(QStringLiteral("\n")));
            m_mathFormula = true;
            // Returns before the list indent below, which leaves the attachment its centred style
            // unchanged.
            return *formula;
        }
    }
    TextAttributes a;
    a.font = TextFont{FontFamily::Monospace, m_base, false, false};
    a.color = TextColor::Label;
    // A fresh style, so code does not take over the line spacing of 4 that body text has.
    a.paragraph = std::make_shared<ParagraphStyle>();
    a.isCode = true;
    if (!language.isEmpty())
        a.codeLanguage = language;
    AttributedString out(node.literal(), a);
    const double x = listContentIndent(node);
    if (x > 0)
        setIndent(out, x);
    if (followed(node))
        out.append(plain(QStringLiteral("\n")));
    return out;
}

AttributedString MarkdownStyler::emphasis(MarkdownNode node, bool strong)
{
    AttributedString out = children(node);
    out.modifyAttributes([strong](TextAttributes &a) {
        // Sets one flag and leaves the other, so strong text within emphasis ends up bold and
        // italic. Attachments have no font and are skipped.
        if (a.font)
            (strong ? a.font->bold : a.font->italic) = true;
    });
    return out;
}

AttributedString MarkdownStyler::strikethrough(MarkdownNode node)
{
    AttributedString out = children(node);
    out.modifyAttributes([](TextAttributes &a) { a.strikethrough = true; });
    return out;
}

AttributedString MarkdownStyler::code(MarkdownNode node)
{
    const QString text = node.literal();
    // Delimiters are stripped for the lookup only; when there is no image, the literal appears as
    // code with them still in place.
    if (LatexProcessor::isInlineFormula(text)) {
        if (auto formula = formulaAttachment(LatexProcessor::stripDelimiters(text), false))
            return *formula;
    }
    TextAttributes a;
    a.font = TextFont{FontFamily::Monospace, m_base, false, false};
    a.color = TextColor::Label;
    return AttributedString(text, a);
}

AttributedString MarkdownStyler::link(MarkdownNode node)
{
    const QString destination = node.url();
    // This destination marks a superscript, not a link to open. With a base of 15 the text is 12
    // in size and raised by 6. Only the characters of the children are used; their own styling is
    // dropped.
    if (destination == u"//ref") {
        TextAttributes a;
        a.font = TextFont{FontFamily::Body, 0.8 * m_base, false, false};
        a.baselineOffset = 0.4 * m_base;
        AttributedString out;
        for (MarkdownNode c = node.firstChild(); c; c = c.next())
            out.append(visit(c).string(), a);
        return out;
    }
    AttributedString out = children(node);
    const QUrl url(destination, QUrl::StrictMode);
    // An empty or malformed destination still gets the link colour, but no target is attached.
    const bool valid = !destination.isEmpty() && url.isValid();
    out.modifyAttributes([&](TextAttributes &a) {
        a.color = TextColor::Link;
        if (valid)
            a.link = destination;
    });
    return out;
}

// A cell's plain text: its styling is dropped, but code keeps its code font
// (a command or a name in a table reads as code, as it does in a paragraph).
AttributedString MarkdownStyler::cellText(MarkdownNode cell, bool header) const
{
    TextAttributes text;
    text.font = TextFont{FontFamily::Body, m_base, header, false};
    TextAttributes code;
    code.font = TextFont{FontFamily::Monospace, m_base, header, false};
    code.color = TextColor::Label;
    AttributedString out;
    QString plain;
    // Text collects in plain until code interrupts it; flushing first keeps the two in source
    // order. Nothing is appended when no text has gathered.
    const auto flush = [&] {
        if (!plain.isEmpty())
            out.append(plain, text);
        plain.clear();
    };
    // A lambda cannot name itself, so it receives itself as an argument in order to recurse. Code
    // is copied as it stands, without a formula lookup, and inline HTML shows as literal text
    // here, whereas visit drops it.
    const auto walk = [&](const auto &self, MarkdownNode node) -> void {
        for (MarkdownNode c = node.firstChild(); c; c = c.next()) {
            if (c.kind() == Kind::Code) {
                flush();
                out.append(c.literal(), code);
            } else if (c.firstChild()) {
                self(self, c);
            } else {
                plain += c.plainText();
            }
        }
    };
    walk(walk, cell);
    // Text after the last code span is still waiting in plain.
    flush();
    return out;
}

AttributedString MarkdownStyler::table(MarkdownNode node)
{
    QList<AttributedString> cells;
    int columns = 0;
    for (MarkdownNode row = node.firstChild(); row; row = row.next()) {
        const bool header = row.isTableHeaderRow();
        int inRow = 0;
        for (MarkdownNode cell = row.firstChild(); cell; cell = cell.next(), ++inRow)
            cells.append(cellText(cell, header));
        columns = std::max(columns, inRow);
    }
    // Keeps the divisions below from ever having a zero divisor.
    columns = std::max(columns, 1);
    const int table = ++m_tables;
    const double margin = listContentIndent(node);

    AttributedString out;
    for (qsizetype k = 0; k < cells.size(); ++k) {
        auto style = std::make_shared<ParagraphStyle>();
        // The place follows from the flat index: with 3 columns, cell 4 is in row 1, column 1.
        // This holds as long as all rows have the same number of cells, which GitHub's table
        // syntax ensures by padding short rows and dropping extra cells.
        style->tableCell = TableCellPlacement{table, int(k / columns), int(k % columns), columns, margin};
        AttributedString cell = cells[k];
        // Added before the style is applied, so that even an empty cell has a run to carry its
        // placement.
        cell.append(QStringLiteral("\n"));
        cell.modifyAttributes([&style](TextAttributes &a) { a.paragraph = style; });
        out.append(cell);
    }
    // A run without a cell placement ends the table. It is added whether or not anything follows.
    out.append(plain(QStringLiteral("\n")));
    return out;
}

std::optional<AttributedString> MarkdownStyler::formulaAttachment(const QString &formula, bool display)
{
    if (!m_formulas)
        return std::nullopt;
    // Three outcomes: a ready image is used, a pending one is noted in m_pending so that the block
    // can be rendered again later, and with any other status the caller shows code and nothing is
    // noted.
    const FormulaSource::Lookup found = m_formulas->lookup(formula);
    if (found.status == FormulaSource::Status::Pending)
        m_pending.append(formula);
    if (found.status != FormulaSource::Status::Ready)
        return std::nullopt;
    const double xHeight = m_fonts.xHeight(m_base);
    auto attachment = std::make_shared<FormulaAttachment>();
    attachment->formula = formula;
    attachment->fontSize = m_base;
    attachment->display = display;
    // The geometry is in multiples of the font's x-height, so the image scales with the text
    // around it: a width of 10 at an x-height of 7 becomes 70.
    attachment->size = QSizeF(found.geometry.width * xHeight, found.geometry.height * xHeight);
    // Centres an inline image on the capital letters: a height of 20 against a capital height of
    // 10 gives an offset of -5. A display formula keeps the default offset.
    if (!display)
        attachment->offsetY = -(attachment->size.height() - m_fonts.capHeight(m_base)) / 2;
    auto centred = std::make_shared<ParagraphStyle>();
    centred->alignment = TextAlignment::Center;
    TextAttributes a;
    a.attachment = std::move(attachment);
    a.paragraph = std::move(centred);
    return AttributedString(QString(AttributedString::attachmentCharacter), a);
}

} // namespace velmora
