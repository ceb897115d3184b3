#pragma once

// Styled text into a QTextDocument, the form the text views draw and measure:
// paragraph styles become block formats (indents, tab stops, line spacing,
// centring), runs become character formats with their colour role resolved
// in the given palette, table cells a bordered QTextTable, and formulas
// images from LatexImageCache tinted in the text colour.
//
// StyledTextWriter keeps what it has written so that a longer value of the
// same text appends to the document: it removes only from the first piece
// that changed, which for a growing reply is its last one, and of that piece
// only what it does not share with the new one. A long paragraph is laid out
// in pieces, so that a paragraph that grows is not laid out whole again.
//
// Main thread (documents and formula images).

#include "Velmora/MessageRendering/MarkdownFonts.h"
#include "Velmora/MessageRendering/StyledText.h"

#include <QColor>
#include <QList>

#include <optional>

class QTextDocument;

namespace velmora {

class LatexImageCache;

struct TextPalette {
    QColor text;      // runs without a colour of their own
    QColor label;
    QColor link;
    QColor secondary;
    QColor tableBorder;
    bool dark = false; // picks the code theme
    qreal devicePixelRatio = 1;

    QColor color(TextColor role) const;
    bool operator==(const TextPalette &) const = default;
};

class StyledTextWriter {
public:
    // formulas may be null: formulas are then left blank.
    StyledTextWriter(QTextDocument &document, MarkdownFonts fonts, LatexImageCache *formulas);

    // Brings the document to text, from the first piece that differs from
    // what it shows; the palette or fonts changing rewrite everything, and so
    // does a document that was changed elsewhere since the last write.
    void write(const StyledText &text, const TextPalette &palette);
    // Forgets what was written (the document was changed elsewhere).
    void reset();

    const MarkdownFonts &fonts() const { return m_fonts; }
    void setFonts(const MarkdownFonts &fonts);

    // Past this many characters (3000 unless set) the last paragraph is cut
    // at the end of a line a third of that before its end; the next cut
    // comes when it is that long again.
    void setLongParagraph(int characters);

    // The text goes on from a paragraph shown elsewhere (the view above):
    // its first paragraph starts without the first line's indent and the
    // space before a paragraph.
    void setContinuesParagraph(bool continues);

    // Where the document's paragraph that starts at position starts in the
    // text last written: its offset in the joined pieces, and whether the
    // paragraph goes on from the one before (a long paragraph cut at one of
    // its line ends) or starts after a line break of the text. Nothing when
    // position is not in the written text or the text holds a table.
    struct TextPosition {
        qsizetype offset = 0;
        bool withinParagraph = false;
    };
    std::optional<TextPosition> textPosition(int position) const;

private:
    // The document position of a written piece's character.
    int position(qsizetype piece, qsizetype offset) const;
    void splitLongParagraph();

    QTextDocument &m_document;
    MarkdownFonts m_fonts;
    LatexImageCache *m_formulas;
    TextPalette m_palette;
    QList<StyledText::Piece> m_written;
    QList<int> m_starts; // document position where each written piece starts
    // Per written piece, the characters before which a long paragraph was
    // cut (an extra paragraph break in the document), in order.
    QList<QList<qsizetype>> m_breaks;
    qreal m_splitWidth = 0; // the width the cuts were made at
    int m_longParagraph = 3000;
    int m_characters = 1; // the document's length after the last write
    bool m_touched = false; // written to since it was made
    bool m_continues = false;
};

// How many characters a and b share from their start, with the same
// attributes.
qsizetype sharedStart(const AttributedString &a, const AttributedString &b);

// A whole document of text, for measuring; laid out at width.
void writeDocument(QTextDocument &document, const StyledText &text, const MarkdownFonts &fonts,
                   const TextPalette &palette, LatexImageCache *formulas);

} // namespace velmora
