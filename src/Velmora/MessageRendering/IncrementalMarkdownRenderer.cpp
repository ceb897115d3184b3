#include "Velmora/MessageRendering/IncrementalMarkdownRenderer.h"

#include "Velmora/MessageRendering/MarkdownCuts.h"

namespace velmora {

IncrementalMarkdownRenderer::IncrementalMarkdownRenderer(const MarkdownParser &parser, double fontSize,
                                                         bool isDarkMode)
    : m_parser(&parser), m_fontSize(fontSize), m_dark(isDarkMode)
{
}

IncrementalMarkdownRenderer::Piece IncrementalMarkdownRenderer::renderPiece(QStringView raw,
                                                                            const TextContinuation &before,
                                                                            const QList<Block> &reuse) const
{
    Piece piece;
    piece.rawLength = raw.size();
    piece.before = before;
    piece.after = before;
    piece.after.open = false;
    piece.preprocessed = m_parser->preprocess(raw.toString(), piece.after);
    piece.blocks = reuse;
    renderPiece(piece);
    return piece;
}

void IncrementalMarkdownRenderer::renderPiece(Piece &piece) const
{
    const QList<RenderedBlock> rendered = m_parser->renderBlocks(piece.preprocessed, m_fontSize, m_dark);
    QList<Block> blocks;
    blocks.reserve(rendered.size());
    for (qsizetype i = 0; i < rendered.size(); ++i) {
        // An unchanged block keeps its object, so that its views stay as they are.
        if (i < piece.blocks.size() && *piece.blocks[i] == rendered[i])
            blocks.append(piece.blocks[i]);
        else
            blocks.append(std::make_shared<const RenderedBlock>(rendered[i]));
    }
    piece.blocks = std::move(blocks);
}

qsizetype IncrementalMarkdownRenderer::rebuildBlocks(const QList<Block> &previous)
{
    m_blocks.clear();
    for (const Piece &piece : std::as_const(m_pieces))
        m_blocks.append(piece.blocks);
    qsizetype first = 0;
    while (first < m_blocks.size() && first < previous.size() && m_blocks[first] == previous[first])
        ++first;
    return first;
}

qsizetype IncrementalMarkdownRenderer::update(const QString &text)
{
    // A view made from a cached rendering passes the same text again: its
    // last piece would be parsed again for nothing.
    if (!m_pieces.isEmpty() && text == m_text)
        return m_blocks.size();
    const QList<Block> previous = m_blocks;
    qsizetype committed = 0;
    for (qsizetype i = 0; i + 1 < m_pieces.size(); ++i)
        committed += m_pieces[i].rawLength;
    // Only a text that extends the committed pieces can keep them.
    if (m_pieces.isEmpty() || text.size() < committed
        || QStringView(text).left(committed) != QStringView(m_text).left(committed)) {
        m_pieces.clear();
        m_cutting = true;
        committed = 0;
    }
    m_text = text;

    const Piece last = m_pieces.isEmpty() ? Piece{} : m_pieces.takeLast();
    const QStringView tail = QStringView(text).mid(committed);
    QList<Block> reuse = last.blocks;

    // A link reference definition changes links anywhere in the text: such a
    // text is rendered as one piece from then on.
    if (m_cutting && markdowncuts::mayDefineLinkReference(tail)) {
        m_cutting = false;
        reuse.clear();
        for (const Piece &piece : std::as_const(m_pieces))
            reuse.append(piece.blocks);
        reuse.append(last.blocks);
        m_pieces.clear();
        m_pieces.append(renderPiece(QStringView(text), TextContinuation{}, reuse));
        return rebuildBlocks(previous);
    }

    // Walk the lines where a block may start. Between two of them the text
    // is preprocessed on its own (unless a construct is left open, which
    // joins it to what follows); a piece is closed at the first of them where
    // no fenced code or HTML block is open.
    qsizetype pieceStart = 0;
    qsizetype subStart = 0;
    TextContinuation pieceBefore = last.before;
    TextContinuation carried = last.before;
    QString processed;
    markdowncuts::OpenBlocks open;
    const QList<qsizetype> cuts = m_cutting ? markdowncuts::candidates(tail) : QList<qsizetype>();
    for (const qsizetype cut : cuts) {
        TextContinuation continuation = carried;
        continuation.open = false;
        const QString part = m_parser->preprocess(tail.mid(subStart, cut - subStart).toString(), continuation);
        if (continuation.open)
            continue;
        processed += part;
        carried = continuation;
        markdowncuts::scan(part, open);
        subStart = cut;
        if (!open.none())
            continue;
        Piece piece;
        piece.rawLength = cut - pieceStart;
        piece.preprocessed = std::move(processed);
        piece.before = pieceBefore;
        piece.after = carried;
        piece.blocks = reuse;
        renderPiece(piece);
        reuse = reuse.mid(std::min(reuse.size(), piece.blocks.size()));
        m_pieces.append(std::move(piece));
        processed.clear();
        pieceStart = cut;
        pieceBefore = carried;
    }

    Piece rest;
    rest.rawLength = tail.size() - pieceStart;
    rest.before = pieceBefore;
    rest.after = carried;
    rest.after.open = false;
    rest.preprocessed = processed + m_parser->preprocess(tail.mid(subStart).toString(), rest.after);
    rest.blocks = reuse;
    renderPiece(rest);
    m_pieces.append(std::move(rest));
    return rebuildBlocks(previous);
}

qsizetype IncrementalMarkdownRenderer::formulaReady(const QString &formula)
{
    const QList<Block> previous = m_blocks;
    for (Piece &piece : m_pieces) {
        const bool shows = std::any_of(piece.blocks.cbegin(), piece.blocks.cend(),
                                       [&](const Block &b) { return b->pendingFormulas.contains(formula); });
        if (shows)
            renderPiece(piece);
    }
    return rebuildBlocks(previous);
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
