#include "Velmora/MessageRendering/IncrementalMarkdownRenderer.h"

#include "Velmora/MessageRendering/LatexProcessor.h"
#include "Velmora/MessageRendering/MarkdownCuts.h"

#include <QHash>
#include <QSet>

#include <limits>

namespace velmora {

using Definition = IncrementalMarkdownRenderer::Definition;

namespace {

// Whether a definition of label is in the list. Labels with other characters
// than ASCII share one key; they are told apart as written (labels the parser
// takes for one are then both written ahead of a piece, and the parser keeps
// the first, as it does in the whole text).
bool defines(const QList<Definition> &definitions, const Definition &label)
{
    return std::any_of(definitions.cbegin(), definitions.cend(), [&](const Definition &d) {
        return d.key == label.key && (d.key != markdowncuts::anyLabel() || d.label == label.label);
    });
}

// The first definition of an ASCII key.
const Definition *find(const QList<Definition> &definitions, const QString &key)
{
    for (const Definition &d : definitions) {
        if (d.key == key)
            return &d;
    }
    return nullptr;
}

// The keys whose definition differs between the two lists.
QSet<QString> changedKeys(const QList<Definition> &before, const QList<Definition> &after)
{
    QSet<QString> keys;
    QList<Definition> otherBefore;
    QList<Definition> otherAfter;
    for (const Definition &d : before) {
        keys.insert(d.key);
        if (d.key == markdowncuts::anyLabel())
            otherBefore.append(d);
    }
    for (const Definition &d : after) {
        keys.insert(d.key);
        if (d.key == markdowncuts::anyLabel())
            otherAfter.append(d);
    }
    QSet<QString> changed;
    for (const QString &key : std::as_const(keys)) {
        if (key == markdowncuts::anyLabel()) {
            if (otherBefore != otherAfter)
                changed.insert(key);
            continue;
        }
        const Definition *a = find(before, key);
        const Definition *b = find(after, key);
        if (!a || !b || a->url != b->url || a->label != b->label)
            changed.insert(key);
    }
    return changed;
}

// The labels text may define (each once), as probes: key and label.
QList<Definition> definitionCandidates(QStringView text)
{
    QList<Definition> out;
    QSet<QString> seen;
    for (const markdowncuts::Bracketed &b : markdowncuts::bracketedTexts(text)) {
        if (!b.definition)
            continue;
        for (const QString &label : markdowncuts::labelReadings(text.mid(b.start, b.end - b.start))) {
            if (label.trimmed().isEmpty() || seen.contains(label))
                continue;
            seen.insert(label);
            out.append(Definition{markdowncuts::labelKey(label), label, {}});
        }
    }
    return out;
}

// What stands before a piece that continues a paragraph: a word for the
// line's start, and the space every such cut follows.
const QString &lineStart()
{
    static const QString text = QStringLiteral("x ");
    return text;
}
// What follows a piece that the next one continues: a word, so that the
// space the piece ends with stays inside the paragraph.
const QString &lineGoesOn()
{
    static const QString text = QStringLiteral("x");
    return text;
}

// The blocks joined, as the whole rendering joins them.
AttributedString joined(const QList<IncrementalMarkdownRenderer::Block> &blocks)
{
    AttributedString out;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        out.append(blocks[i]->text);
        if (i + 1 < blocks.size())
            out.append(blocks[i]->separator);
    }
    return out;
}

// Where in [from, to) of text a paragraph may be cut, the last such place:
// after a space that follows a character of the line that is neither white
// space nor a quote marker, before a character that is neither white space
// nor the start of a formula, on a line that holds a letter or a digit
// before the cut (so that the line can never become a setext underline, a
// table's delimiter row or a thematic break). -1 when there is none.
qsizetype paragraphCut(QStringView text, qsizetype from, qsizetype to)
{
    for (qsizetype p = to - 1; p >= from + 2; --p) {
        if (text[p - 1] != u' ')
            continue;
        const QChar before = text[p - 2];
        const QChar at = text[p];
        if (before.isSpace() || before == u'>' || at.isSpace() || at == u'$' || at == u'\\')
            continue;
        for (qsizetype i = p - 2; i >= 0 && text[i] != u'\n' && text[i] != u'\r'; --i) {
            if (text[i].isLetterOrNumber())
                return p;
        }
    }
    return -1;
}

// The first place in text where something starts that a cut inside a
// paragraph must not follow: a displayed formula, a table's pipe, an HTML tag
// or comment (the superscript pass pairs tags across lines), a link reference
// definition's line. text.size() when there is none.
qsizetype firstUncuttable(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        if (c == u'|' || (c == u'$' && next == u'$') || (c == u'\\' && next == u'['))
            return i;
        if (c == u'<' && (next.isLetter() || next == u'/' || next == u'!' || next == u'?'))
            return i;
    }
    return text.size();
}

QStringList labelKeys(QStringView text)
{
    QSet<QString> keys;
    for (const markdowncuts::Bracketed &b : markdowncuts::bracketedTexts(text)) {
        for (const QString &label : markdowncuts::labelReadings(text.mid(b.start, b.end - b.start)))
            keys.insert(markdowncuts::labelKey(label));
    }
    return QStringList(keys.cbegin(), keys.cend());
}

} // namespace

IncrementalMarkdownRenderer::IncrementalMarkdownRenderer(const MarkdownParser &parser, double fontSize,
                                                         bool isDarkMode)
    : m_parser(&parser), m_fontSize(fontSize), m_dark(isDarkMode)
{
}

IncrementalMarkdownRenderer::Rendered IncrementalMarkdownRenderer::render(const QString &preprocessed,
                                                                          const QList<Definition> &definitions,
                                                                          const QList<Definition> &probes,
                                                                          bool continues, bool goesOn) const
{
    // Ahead of the text: the definitions it is to know, which the parser
    // takes and shows nothing of, then each probed label alone in a
    // paragraph, which becomes a link exactly when the label is defined. The
    // text starts after a blank line, where it parses as it does on its own.
    QString prefix;
    for (const Definition &d : definitions)
        prefix += markdowncuts::definitionLine(d.label, d.url);
    if (!prefix.isEmpty())
        prefix += u'\n';
    QHash<int, qsizetype> probeLines;
    for (qsizetype i = 0; i < probes.size(); ++i) {
        probeLines.insert(markdowncuts::lineEndings(prefix) + 1, i);
        prefix += u'[' + probes[i].label + QStringLiteral("]\n\n");
    }
    const int prefixLines = markdowncuts::lineEndings(prefix);

    Rendered out;
    QString body = preprocessed;
    if (continues)
        body.prepend(lineStart());
    if (goesOn)
        body.append(lineGoesOn());
    const MarkdownDocument document = MarkdownDocument::parse(prefix.isEmpty() ? body : prefix + body);
    // The nodes of the prefix come first; then the text's.
    qsizetype skip = 0;
    MarkdownNode node = document.root().firstChild();
    for (; node && node.startLine() >= 1 && node.startLine() <= prefixLines; node = node.next()) {
        ++skip;
        const MarkdownNode link = node.firstChild();
        const auto probe = probeLines.constFind(node.startLine());
        if (probe != probeLines.cend() && link && link.kind() == MarkdownNode::Kind::Link)
            out.probed.append(Definition{probes[*probe].key, probes[*probe].label, link.url()});
    }
    for (; node; node = node.next())
        out.lines.append(node.startLine() - prefixLines);
    // A table made of a paragraph's last lines leaves the lines before as a
    // paragraph of their own with no line: it stands where the table starts.
    for (qsizetype i = out.lines.size() - 1; i >= 0; --i) {
        if (out.lines[i] <= 0)
            out.lines[i] = i + 1 < out.lines.size() ? out.lines[i + 1] : std::numeric_limits<int>::max();
    }
    out.blocks = m_parser->renderBlocks(document, skip, m_fontSize, m_dark);
    // The words that stood in for the rest of the paragraph go again.
    if (continues) {
        RenderedBlock *first = out.blocks.isEmpty() ? nullptr : &out.blocks.first();
        if (!first || first->kind != RenderedBlock::Kind::Paragraph || !first->text.string().startsWith(lineStart()))
            out.broken = true;
        else
            first->text.remove(0, lineStart().size());
    }
    if (goesOn && !out.broken) {
        RenderedBlock *last = out.blocks.isEmpty() ? nullptr : &out.blocks.last();
        if (!last || last->kind != RenderedBlock::Kind::Paragraph || !last->text.string().endsWith(lineGoesOn())) {
            out.broken = true;
        } else {
            last->text.remove(last->text.length() - lineGoesOn().size(), lineGoesOn().size());
            last->separator = AttributedString();
        }
    }
    return out;
}

QString IncrementalMarkdownRenderer::preprocessPiece(QStringView raw, TextContinuation &carried, bool continues) const
{
    if (!continues)
        return m_parser->preprocess(raw.toString(), carried);
    // No pass rewrites the stand-in: a cut is never followed by a formula's
    // delimiter, and the line before it holds a word.
    QString out = m_parser->preprocess(lineStart() + raw.toString(), carried);
    out.remove(0, lineStart().size());
    return out;
}

QList<IncrementalMarkdownRenderer::Block> IncrementalMarkdownRenderer::adopt(const QList<RenderedBlock> &rendered,
                                                                             const QList<Block> &previous) const
{
    QList<Block> blocks;
    blocks.reserve(rendered.size());
    for (qsizetype i = 0; i < rendered.size(); ++i) {
        // An unchanged block keeps its object, so that its views stay as they are.
        if (i < previous.size() && *previous[i] == rendered[i])
            blocks.append(previous[i]);
        else {
            // Kept as long as the message is shown: without the room its
            // text and runs grew into (up to as much again).
            RenderedBlock kept = rendered[i];
            kept.text.squeeze();
            blocks.append(std::make_shared<const RenderedBlock>(std::move(kept)));
        }
    }
    return blocks;
}

QList<Definition> IncrementalMarkdownRenderer::definitions() const
{
    return m_committedDefinitions + m_lastDefinitions;
}

void IncrementalMarkdownRenderer::rebuildBlocks()
{
    m_blocks.clear();
    for (const Piece &piece : std::as_const(m_pieces))
        m_blocks.append(piece.blocks);
}

qsizetype IncrementalMarkdownRenderer::renderTail(QStringView tail, const QList<Block> &previous)
{
    // The text passes, run between blank lines with what they carry over;
    // where each stretch starts in the preprocessed text and on which line.
    struct Boundary {
        qsizetype raw;
        qsizetype preprocessed;
        int line;
        TextContinuation before;
    };
    QList<Boundary> boundaries;
    QString preprocessed;
    TextContinuation carried = m_committedAfter;
    // The tail goes on with a paragraph that a committed piece began.
    const bool continues = m_committedContinues;
    int line = 1;
    qsizetype start = 0;
    auto stretch = [&](qsizetype end) {
        const QString part = preprocessPiece(tail.mid(start, end - start), carried, continues && start == 0);
        line += markdowncuts::lineEndings(part);
        preprocessed += part;
        start = end;
    };
    for (const qsizetype at : markdowncuts::afterBlankLines(tail)) {
        stretch(at);
        // A cut needs the line after it complete: its start alone could still
        // become a line that continues the block before.
        if (at < tail.size() && tail.indexOf(u'\n', at) >= 0)
            boundaries.append(Boundary{at, preprocessed.size(), line, carried});
    }
    stretch(tail.size());

    const QList<Definition> probes = definitionCandidates(preprocessed);
    const Rendered rendered = render(preprocessed, m_committedDefinitions, probes, continues);
    m_lastParsed += preprocessed.size();
    if (rendered.broken) {
        // A line after a cut inside the paragraph made it something else
        // (a setext heading, a table): it renders whole again.
        const qsizetype first = takeParagraphBack();
        const QList<Block> again = previous;
        const qsizetype more = renderTail(QStringView(m_text).mid(m_committedLength), again);
        return std::min(first, more);
    }
    const QList<Block> blocks = adopt(rendered.blocks, previous);

    // The boundaries the parser starts a top-level block on become cuts.
    QList<Boundary> cuts;
    {
        qsizetype b = 0;
        for (const int blockLine : rendered.lines) {
            while (b < boundaries.size() && boundaries[b].line < blockLine)
                ++b;
            if (b < boundaries.size() && boundaries[b].line == blockLine)
                cuts.append(boundaries[b]);
        }
    }

    QList<Definition> before = definitions();
    const qsizetype oldPieces = m_pieces.size();
    qsizetype block = 0;
    qsizetype pieceRaw = 0;
    qsizetype piecePre = 0;
    TextContinuation pieceBefore = m_committedAfter;
    for (const Boundary &cut : std::as_const(cuts)) {
        Piece piece;
        piece.rawLength = cut.raw - pieceRaw;
        piece.before = pieceBefore;
        piece.continues = continues && pieceRaw == 0;
        while (block < blocks.size() && rendered.lines[block] < cut.line)
            piece.blocks.append(blocks[block++]);
        piece.labels = labelKeys(QStringView(preprocessed).mid(piecePre, cut.preprocessed - piecePre));
        m_blocks.append(piece.blocks);
        m_pieces.append(std::move(piece));
        m_committedLength += cut.raw - pieceRaw;
        pieceRaw = cut.raw;
        piecePre = cut.preprocessed;
        pieceBefore = cut.before;
    }
    m_committedAfter = pieceBefore;
    if (!cuts.isEmpty()) {
        // The definitions of what was committed now, parsed on their own.
        const QString committed = preprocessed.left(piecePre);
        const QList<Definition> candidates = definitionCandidates(committed);
        if (!candidates.isEmpty()) {
            for (const Definition &d : render(committed, {}, candidates).probed) {
                if (!defines(m_committedDefinitions, d))
                    m_committedDefinitions.append(d);
            }
            m_lastParsed += committed.size();
        }
    }
    Piece last;
    last.rawLength = tail.size() - pieceRaw;
    last.before = pieceBefore;
    last.continues = continues && pieceRaw == 0;
    last.blocks = blocks.mid(block);
    m_blocks.append(last.blocks);
    m_pieces.append(std::move(last));
    m_committedContinues = m_pieces.last().continues;

    // The last piece's definitions are those its probes found and that no
    // committed piece made first.
    m_lastDefinitions.clear();
    for (const Definition &d : rendered.probed) {
        if (!defines(m_committedDefinitions, d) && !defines(m_lastDefinitions, d))
            m_lastDefinitions.append(d);
    }

    cutParagraph(preprocessed.mid(piecePre));

    // Pieces committed before this update that use a label whose definition
    // changed are rendered again.
    const QSet<QString> changed = changedKeys(before, definitions());
    if (changed.isEmpty())
        return std::numeric_limits<qsizetype>::max();
    const bool all = changed.contains(markdowncuts::anyLabel());
    qsizetype offset = 0;
    qsizetype blockIndex = 0;
    qsizetype first = std::numeric_limits<qsizetype>::max();
    for (qsizetype i = 0; i < oldPieces; ++i) {
        const Piece &piece = m_pieces[i];
        const bool uses = std::any_of(piece.labels.cbegin(), piece.labels.cend(), [&](const QString &key) {
            return (all && !key.isEmpty()) || key == markdowncuts::anyLabel() || changed.contains(key);
        });
        if (uses) {
            renderPieceAgain(i, offset);
            first = std::min(first, blockIndex);
        }
        offset += piece.rawLength;
        blockIndex += m_pieces[i].blocks.size();
    }
    if (first != std::numeric_limits<qsizetype>::max())
        rebuildBlocks();
    return first;
}

qsizetype IncrementalMarkdownRenderer::takeParagraphBack()
{
    // The committed pieces from the one that began the paragraph; their
    // pieces hold no link reference definition (a cut inside a paragraph is
    // never made after one).
    qsizetype blocks = m_blocks.size();
    while (!m_pieces.isEmpty() && m_committedContinues) {
        const Piece piece = m_pieces.takeLast();
        m_committedLength -= piece.rawLength;
        m_committedAfter = piece.before;
        m_committedContinues = piece.continues;
        blocks -= piece.blocks.size();
    }
    m_blocks.resize(blocks);
    // The paragraph is no longer one: no cut inside it until it grows again.
    m_nextParagraphCut = m_text.size() + m_paragraphCutLength;
    return blocks;
}

void IncrementalMarkdownRenderer::cutParagraph(const QString &preprocessed)
{
    Piece &last = m_pieces.last();
    const qsizetype start = m_committedLength;
    const qsizetype end = m_text.size();
    if (last.rawLength < m_paragraphCutLength || end < m_nextParagraphCut || last.blocks.isEmpty()
        || last.blocks.last()->kind != RenderedBlock::Kind::Paragraph)
        return;
    // A place that does not do is looked for again once a quarter more has come.
    m_nextParagraphCut = end + m_paragraphCutLength / 4;
    const QStringView text(m_text);
    // Not before what a cut must not follow, and not so close to the end
    // that the last word may still be growing into something.
    const qsizetype limit = start + firstUncuttable(text.mid(start, end - start));
    const qsizetype at = paragraphCut(text, start + m_paragraphCutLength / 2, std::min(limit, end - 8));
    if (at < 0)
        return;
    // No formula begun on the cut's line may still be waiting for its end.
    qsizetype lineStart = start;
    for (qsizetype i = at - 1; i >= start; --i) {
        if (text[i] == u'\n' || text[i] == u'\r') {
            lineStart = i + 1;
            break;
        }
    }
    if (LatexProcessor::leavesFormulaOpen(text.mid(lineStart, at - lineStart)))
        return;

    // The text passes give the same text cut there as whole.
    TextContinuation carried = last.before;
    const QString head = preprocessPiece(text.mid(start, at - start), carried, last.continues);
    const TextContinuation afterHead = carried;
    const QString rest = preprocessPiece(text.mid(at), carried, true);
    if (head.size() + rest.size() != preprocessed.size() || !preprocessed.startsWith(head)
        || !preprocessed.endsWith(rest) || !definitionCandidates(head).isEmpty())
        return;
    const Rendered before = render(head, m_committedDefinitions, {}, last.continues, true);
    m_lastParsed += head.size();
    if (before.broken || !closedAtEnd(head, before, last.continues))
        return;
    const Rendered after = render(rest, m_committedDefinitions, definitionCandidates(rest), true);
    m_lastParsed += rest.size();
    if (after.broken)
        return;
    // And the parser renders the two as it renders the whole.
    QList<RenderedBlock> both = before.blocks;
    both += after.blocks;
    if (!(joinedBlocks(both) == joined(last.blocks)))
        return;

    Piece first;
    first.rawLength = at - start;
    first.before = last.before;
    first.continues = last.continues;
    first.goesOn = true;
    first.blocks = adopt(before.blocks, last.blocks);
    first.labels = labelKeys(head);
    Piece second;
    second.rawLength = end - at;
    second.before = afterHead;
    second.continues = true;
    second.blocks = adopt(after.blocks, last.blocks.mid(before.blocks.size() - 1));
    m_blocks.resize(m_blocks.size() - last.blocks.size());
    m_blocks += first.blocks;
    m_blocks += second.blocks;
    m_pieces.last() = std::move(first);
    m_pieces.append(std::move(second));
    m_committedLength = at;
    m_committedAfter = afterHead;
    m_committedContinues = true;
    m_lastDefinitions.clear();
    for (const Definition &d : after.probed) {
        if (!defines(m_committedDefinitions, d) && !defines(m_lastDefinitions, d))
            m_lastDefinitions.append(d);
    }
}

bool IncrementalMarkdownRenderer::closedAtEnd(const QString &preprocessed, const Rendered &rendered,
                                              bool continues) const
{
    // Closers of everything that can stay open, each right after the text (a
    // word before it, so that it can close): when one of them closes
    // something, the text renders otherwise, and text after a cut there
    // could change what comes before it.
    QStringList closers;
    for (const QChar c : {u'*', u'_', u'~'}) {
        if (preprocessed.contains(c))
            closers << QString(c) << QString(2, c);
    }
    if (preprocessed.contains(u'\''))
        closers << QStringLiteral("'");
    if (preprocessed.contains(u'"'))
        closers << QStringLiteral("\"");
    if (preprocessed.contains(u'[') || preprocessed.contains(u']'))
        closers << QStringLiteral("](y)");
    // A code span's end is a run of as many backticks as its start.
    QList<qsizetype> runs;
    for (qsizetype i = 0; i < preprocessed.size();) {
        if (preprocessed[i] != u'`') {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < preprocessed.size() && preprocessed[j] == u'`')
            ++j;
        if (!runs.contains(j - i))
            runs.append(j - i);
        i = j;
    }
    for (const qsizetype run : std::as_const(runs))
        closers << QString(run, u'`');
    if (closers.isEmpty())
        return true;
    // As the closers render when they close nothing: quotes as closing ones.
    const QString shown = joinedBlocks(rendered.blocks).string() + lineGoesOn();
    for (const QString &closer : std::as_const(closers)) {
        const Rendered probe = render(preprocessed + lineGoesOn() + closer, m_committedDefinitions, {}, continues);
        QString literal = closer;
        literal.replace(u'\'', QChar(0x2019)).replace(u'"', QChar(0x201D));
        if (probe.broken || joinedBlocks(probe.blocks).string() != shown + literal)
            return false;
    }
    return true;
}

void IncrementalMarkdownRenderer::renderPieceAgain(qsizetype index, qsizetype offset)
{
    Piece &piece = m_pieces[index];
    TextContinuation carried = piece.before;
    const QString preprocessed =
        preprocessPiece(QStringView(m_text).mid(offset, piece.rawLength), carried, piece.continues);
    const Rendered rendered = render(preprocessed, definitions(), {}, piece.continues, piece.goesOn);
    m_lastParsed += preprocessed.size();
    piece.blocks = adopt(rendered.blocks, piece.blocks);
}

qsizetype IncrementalMarkdownRenderer::update(const QString &text, bool extendsLast)
{
    // A view made from a cached rendering passes the same text again: its
    // last piece would be parsed again for nothing.
    if (!m_pieces.isEmpty() && text.size() == m_text.size() && text == m_text)
        return m_blocks.size();
    m_lastParsed = 0;
    // Only a text that extends the committed pieces can keep them.
    const bool keeps = !m_pieces.isEmpty() && text.size() >= m_committedLength
                    && (extendsLast ? text.size() >= m_text.size()
                                    : QStringView(text).left(m_committedLength)
                                          == QStringView(m_text).left(m_committedLength));
    m_text = text;
    if (!keeps) {
        const QList<Block> previous = std::exchange(m_blocks, {});
        m_pieces.clear();
        m_committedLength = 0;
        m_committedAfter = TextContinuation{};
        m_committedContinues = false;
        m_nextParagraphCut = 0;
        m_committedDefinitions.clear();
        m_lastDefinitions.clear();
        renderTail(QStringView(m_text), previous);
        return firstDifference(previous);
    }
    const QList<Block> last = m_pieces.takeLast().blocks;
    const qsizetype committedBlocks = m_blocks.size() - last.size();
    m_blocks.resize(committedBlocks);
    const qsizetype again = renderTail(QStringView(m_text).mid(m_committedLength), last);
    qsizetype first = committedBlocks;
    while (first < m_blocks.size() && first - committedBlocks < last.size()
           && m_blocks[first] == last[first - committedBlocks])
        ++first;
    return std::min(first, again);
}

qsizetype IncrementalMarkdownRenderer::firstDifference(const QList<Block> &previous) const
{
    qsizetype first = 0;
    while (first < m_blocks.size() && first < previous.size() && m_blocks[first] == previous[first])
        ++first;
    return first;
}

qsizetype IncrementalMarkdownRenderer::formulasReady(const QStringList &formulas, bool last)
{
    m_lastParsed = 0;
    const QSet<QString> ready(formulas.cbegin(), formulas.cend());
    auto shows = [&](const Piece &piece) {
        return std::any_of(piece.blocks.cbegin(), piece.blocks.cend(), [&](const Block &b) {
            return std::any_of(b->pendingFormulas.cbegin(), b->pendingFormulas.cend(),
                               [&](const QString &f) { return ready.contains(f); });
        });
    };
    // The blocks of each piece rendered again take the place of its old ones
    // in the list of all blocks: a long reply's formulas come ready a few at
    // a time, and the list of its thousands of blocks is neither copied nor
    // built again for each batch.
    qsizetype first = std::numeric_limits<qsizetype>::max();
    qsizetype offset = 0;
    qsizetype blockIndex = 0;
    for (qsizetype i = 0; i + 1 < m_pieces.size(); ++i) {
        if (shows(m_pieces[i])) {
            const QList<Block> before = m_pieces[i].blocks;
            renderPieceAgain(i, offset);
            const QList<Block> &after = m_pieces[i].blocks;
            qsizetype same = 0;
            while (same < before.size() && same < after.size() && before[same] == after[same])
                ++same;
            if (same < before.size() || same < after.size())
                first = std::min(first, blockIndex + same);
            if (before.size() == after.size()) {
                for (qsizetype k = same; k < after.size(); ++k)
                    m_blocks[blockIndex + k] = after[k];
            } else {
                m_blocks.remove(blockIndex + same, before.size() - same);
                m_blocks.insert(blockIndex + same, after.size() - same, Block{});
                for (qsizetype k = same; k < after.size(); ++k)
                    m_blocks[blockIndex + k] = after[k];
            }
        }
        offset += m_pieces[i].rawLength;
        blockIndex += m_pieces[i].blocks.size();
    }
    if (last && !m_pieces.isEmpty() && shows(m_pieces.last())) {
        // The end may take a paragraph's pieces back: compared whole.
        const QList<Block> previous = m_blocks;
        const QList<Block> end = m_pieces.takeLast().blocks;
        m_blocks.resize(blockIndex);
        renderTail(QStringView(m_text).mid(m_committedLength), end);
        first = std::min(first, firstDifference(previous));
    }
    return std::min(first, m_blocks.size());
}

AttributedString IncrementalMarkdownRenderer::attributedString() const
{
    return m_parser->postprocess(joined(m_blocks));
}

QStringList IncrementalMarkdownRenderer::pendingFormulas() const
{
    QStringList out;
    for (const Block &block : m_blocks) {
        for (const QString &f : block->pendingFormulas) {
            if (!out.contains(f))
                out.append(f);
        }
    }
    return out;
}

bool IncrementalMarkdownRenderer::hasPendingFormulas() const
{
    return std::any_of(m_blocks.cbegin(), m_blocks.cend(), [](const Block &b) { return !b->pendingFormulas.isEmpty(); });
}

bool IncrementalMarkdownRenderer::showsPending(const QSet<QString> &formulas) const
{
    return std::any_of(m_blocks.cbegin(), m_blocks.cend(), [&](const Block &b) {
        return std::any_of(b->pendingFormulas.cbegin(), b->pendingFormulas.cend(),
                           [&](const QString &f) { return formulas.contains(f); });
    });
}

} // namespace velmora
