#include "Velmora/MessageRendering/IncrementalMarkdownRenderer.h"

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
                                                                          const QList<Definition> &probes) const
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
    const MarkdownDocument document = MarkdownDocument::parse(prefix.isEmpty() ? preprocessed : prefix + preprocessed);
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
        else
            blocks.append(std::make_shared<const RenderedBlock>(rendered[i]));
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
    int line = 1;
    qsizetype start = 0;
    auto stretch = [&](qsizetype end) {
        const QString part = m_parser->preprocess(tail.mid(start, end - start).toString(), carried);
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
    const Rendered rendered = render(preprocessed, m_committedDefinitions, probes);
    m_lastParsed += preprocessed.size();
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
    last.blocks = blocks.mid(block);
    m_blocks.append(last.blocks);
    m_pieces.append(std::move(last));

    // The last piece's definitions are those its probes found and that no
    // committed piece made first.
    m_lastDefinitions.clear();
    for (const Definition &d : rendered.probed) {
        if (!defines(m_committedDefinitions, d) && !defines(m_lastDefinitions, d))
            m_lastDefinitions.append(d);
    }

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

void IncrementalMarkdownRenderer::renderPieceAgain(qsizetype index, qsizetype offset)
{
    Piece &piece = m_pieces[index];
    TextContinuation carried = piece.before;
    const QString preprocessed = m_parser->preprocess(m_text.mid(offset, piece.rawLength), carried);
    const Rendered rendered = render(preprocessed, definitions(), {});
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

qsizetype IncrementalMarkdownRenderer::formulaReady(const QString &formula, bool last)
{
    const QList<Block> previous = m_blocks;
    m_lastParsed = 0;
    auto shows = [&](const Piece &piece) {
        return std::any_of(piece.blocks.cbegin(), piece.blocks.cend(),
                           [&](const Block &b) { return b->pendingFormulas.contains(formula); });
    };
    qsizetype offset = 0;
    for (qsizetype i = 0; i + 1 < m_pieces.size(); ++i) {
        if (shows(m_pieces[i]))
            renderPieceAgain(i, offset);
        offset += m_pieces[i].rawLength;
    }
    if (last && !m_pieces.isEmpty() && shows(m_pieces.last())) {
        const QList<Block> last = m_pieces.takeLast().blocks;
        rebuildBlocks();
        renderTail(QStringView(m_text).mid(m_committedLength), last);
    }
    rebuildBlocks();
    return firstDifference(previous);
}

AttributedString IncrementalMarkdownRenderer::attributedString() const
{
    AttributedString out;
    for (qsizetype i = 0; i < m_blocks.size(); ++i) {
        out.append(m_blocks[i]->text);
        if (i + 1 < m_blocks.size())
            out.append(m_blocks[i]->separator);
    }
    return m_parser->postprocess(std::move(out));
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

} // namespace velmora
