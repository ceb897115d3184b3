#pragma once

// The rendering of one message that keeps what it has rendered while the
// message grows. The text is cut into pieces at lines where a new top-level
// block starts that no text after it can change; the pieces before the last
// cut keep their rendered blocks, and an update renders only the last piece
// again. When the text stops extending what was rendered (rewritten, or a
// font size change), everything is rendered afresh.
//
// The result is the same as MarkdownParser::parse of the whole text: the
// blocks joined with their separators.
//
// Where to cut is learnt from the parse of the last piece itself: a line that
// follows a blank line and that the parser starts a top-level block on, once
// it is complete, starts that block whatever follows (the parser's block
// structure depends only on the lines before and the line itself, and the text
// passes never rewrite across a blank line).
//
// Link reference definitions hold for the whole text wherever they stand:
// each piece is parsed with the definitions of the other pieces written ahead
// of it, and a piece that uses a label whose definition changed is rendered
// again.
//
// A paragraph that goes on and on would be parsed whole at every update: once
// the last piece is longer than paragraphCutLength, it is also cut inside its
// last paragraph, after a space of a line that holds a word before it, where
// nothing that text after the cut could still close is open (an emphasis, a
// code span, a link, a quotation, a formula; the parser itself is asked, with
// each of these closed right after the cut) and where the text passes cut as
// well. The piece before such a cut is parsed as the paragraph's start (a
// word stands in for what follows it), the piece after as its continuation (a
// word stands in for the line before it), and each renders a block of its own
// that the paragraph's next piece continues (no separator). A line after the
// cut that makes the paragraph something else (a setext underline, a table's
// delimiter row) takes the cuts back, and the paragraph renders whole again.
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

    // Renders with another parser from now on (one of the same fonts and
    // formulas, on another thread).
    void setParser(const MarkdownParser &parser) { m_parser = &parser; }

    // How long the last piece grows before its last paragraph is cut.
    static constexpr qsizetype kParagraphCutLength = 2048;
    void setParagraphCutLength(qsizetype length) { m_paragraphCutLength = length; }

    double fontSize() const { return m_fontSize; }
    bool isDarkMode() const { return m_dark; }
    const QString &text() const { return m_text; }

    // Brings the rendering up to text. Returns the index of the first block
    // that is not the same object as before (blocks().size() when none).
    // extendsLast: the caller knows that text starts with the last text, which
    // then need not be compared.
    qsizetype update(const QString &text, bool extendsLast = false);
    // Renders again the pieces that show one of formulas as code (the last
    // one too unless last is false), each once; returns as update.
    qsizetype formulasReady(const QStringList &formulas, bool last = true);
    qsizetype formulaReady(const QString &formula, bool last = true) { return formulasReady({formula}, last); }

    // The top-level blocks; each but the last is followed by its separator.
    const QList<Block> &blocks() const { return m_blocks; }
    // The whole rendering, as MarkdownParser::parse gives it.
    AttributedString attributedString() const;
    // Formulas shown as code until their image is ready.
    QStringList pendingFormulas() const;
    // How many pieces the text is cut into (for tests and benchmarks).
    qsizetype pieceCount() const { return m_pieces.size(); }
    // The length of the text before the last piece, which an update keeps.
    qsizetype committedLength() const { return m_committedLength; }
    // How many characters of the text the last update parsed (the last piece,
    // and any piece it rendered again).
    qsizetype lastParsed() const { return m_lastParsed; }

    // A link reference definition: its label as written and its destination.
    struct Definition {
        QString key; // the label as the parser compares it (see labelKey)
        QString label;
        QString url;
        bool operator==(const Definition &) const = default;
    };

private:
    struct Piece {
        qsizetype rawLength = 0;
        TextContinuation before;
        QList<Block> blocks;
        // The keys of the bracketed texts it holds: the labels its links may use.
        QStringList labels;
        // It starts inside a paragraph that the piece before began.
        bool continues = false;
        // It ends inside a paragraph that the next piece goes on with.
        bool goesOn = false;
    };
    struct Rendered {
        QList<RenderedBlock> blocks;
        QList<int> lines; // each block's first line in the preprocessed text
        QList<Definition> probed; // the probed labels that are defined
        // The text was to start or end inside a paragraph, and does not.
        bool broken = false;
    };

    // continues: the text starts inside a paragraph; goesOn: it ends inside
    // one (its last block then has no separator).
    Rendered render(const QString &preprocessed, const QList<Definition> &definitions,
                    const QList<Definition> &probes, bool continues = false, bool goesOn = false) const;
    // The text passes over a piece's text, as they run over the whole text.
    QString preprocessPiece(QStringView raw, TextContinuation &carried, bool continues) const;
    // Cuts the last piece inside its last paragraph, when it is long enough
    // and a place for the cut is found. preprocessed: the last piece's
    // preprocessed text.
    void cutParagraph(const QString &preprocessed);
    // Whether nothing in the rendered text stays open that text after it
    // could close.
    bool closedAtEnd(const QString &preprocessed, const Rendered &rendered, bool continues) const;
    // Joins the pieces from the last one that does not go on: the cuts inside
    // the last paragraph are taken back. Returns the index of the first block
    // of the joined piece.
    qsizetype takeParagraphBack();
    QList<Block> adopt(const QList<RenderedBlock> &rendered, const QList<Block> &previous) const;
    // Renders the text after the committed pieces, commits the pieces it can,
    // and appends their blocks; returns the index of the first block of an
    // earlier piece that it rendered again (a definition changed), if any.
    qsizetype renderTail(QStringView tail, const QList<Block> &previous);
    void renderPieceAgain(qsizetype index, qsizetype offset);
    QList<Definition> definitions() const;
    void rebuildBlocks();
    qsizetype firstDifference(const QList<Block> &previous) const;

    const MarkdownParser *m_parser;
    double m_fontSize;
    bool m_dark;
    QString m_text;
    // Committed pieces, then the last piece (the one that may still change).
    QList<Piece> m_pieces;
    qsizetype m_committedLength = 0;
    TextContinuation m_committedAfter;
    // The last piece continues a paragraph of the committed ones.
    bool m_committedContinues = false;
    qsizetype m_paragraphCutLength = kParagraphCutLength;
    // The text's length from which a cut inside a paragraph is looked for again.
    qsizetype m_nextParagraphCut = 0;
    // The definitions of the committed pieces (the first of a label holds),
    // then those of the last piece.
    QList<Definition> m_committedDefinitions;
    QList<Definition> m_lastDefinitions;
    QList<Block> m_blocks;
    qsizetype m_lastParsed = 0;
};

} // namespace velmora
