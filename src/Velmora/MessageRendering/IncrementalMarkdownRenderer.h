#pragma once

// The rendering of one message that keeps what it has rendered while the
// message grows. The text is cut into pieces at lines where a new top-level
// block starts and that no text after them can change (MarkdownCuts); the
// pieces before the last cut keep their rendered blocks, and an update renders
// only the last piece again. When the text stops extending what was rendered
// (rewritten, or a font size change), everything is rendered afresh.
//
// The result is the same as MarkdownParser::parse of the whole text: the
// blocks joined with their separators.
//
// A formula whose image is still being made renders as code; formulaReady
// renders again the pieces that show it.
//
// A plain value: a copy continues on its own from where the original was.

#include "Velmora/MessageRendering/MarkdownParser.h"

#include <memory>

namespace velmora {

class IncrementalMarkdownRenderer {
public:
    using Block = std::shared_ptr<const RenderedBlock>;

    IncrementalMarkdownRenderer(const MarkdownParser &parser, double fontSize, bool isDarkMode);

    double fontSize() const { return m_fontSize; }
    bool isDarkMode() const { return m_dark; }
    const QString &text() const { return m_text; }

    // Brings the rendering up to text. Returns the index of the first block
    // that is not the same object as before (blocks().size() when none).
    qsizetype update(const QString &text);
    // Renders again the pieces that show formula as code; returns as update.
    qsizetype formulaReady(const QString &formula);

    // The top-level blocks; each but the last is followed by its separator.
    const QList<Block> &blocks() const { return m_blocks; }
    // The whole rendering, as MarkdownParser::parse gives it.
    AttributedString attributedString() const;
    // Formulas shown as code until their image is ready.
    QStringList pendingFormulas() const;
    // How many pieces the text is cut into (for tests and benchmarks).
    qsizetype pieceCount() const { return m_pieces.size(); }

private:
    struct Piece {
        qsizetype rawLength = 0;
        QString preprocessed;
        TextContinuation before;
        TextContinuation after;
        QList<Block> blocks;
    };

    // Blocks equal to those of reuse (by position) keep their objects.
    Piece renderPiece(QStringView raw, const TextContinuation &before, const QList<Block> &reuse) const;
    void renderPiece(Piece &piece) const;
    qsizetype rebuildBlocks(const QList<Block> &previous);

    const MarkdownParser *m_parser;
    double m_fontSize;
    bool m_dark;
    QString m_text;
    bool m_cutting = true;
    // Committed pieces, then the last piece (the one that may still change).
    QList<Piece> m_pieces;
    QList<Block> m_blocks;
};

} // namespace velmora
