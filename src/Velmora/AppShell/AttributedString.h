#pragma once

// Styled text as message rendering produces it: a text and the runs of
// attributes that cover it. A plain value, independent of any view: copies are
// cheap and independent, it can be built and read on any thread, and the views
// turn it into what they draw only at display time.
//
// Runs cover the whole text in order; two neighbouring runs never carry equal
// attributes. Positions and lengths count UTF-16 code units, like QString.
//
// Colours are roles (TextColor), resolved when the text is drawn, so that one
// rendering serves the light and the dark appearance. Sizes are in
// device-independent pixels.

#include <QList>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

namespace velmora {

// The colour of a run, resolved by the view when it draws.
enum class TextColor : quint8 {
    Default, // no colour of its own: the view's text colour
    Label,   // the label colour, set explicitly (code, quotes)
    Link,
    Secondary,
    // The nine token kinds of highlighted code, and its plain text.
    CodePlain,
    CodeKeyword,
    CodeString,
    CodeType,
    CodeCall,
    CodeNumber,
    CodeComment,
    CodeProperty,
    CodeDotAccess,
    CodePreprocessing,
};

enum class FontFamily : quint8 { Body, Monospace };

struct TextFont {
    FontFamily family = FontFamily::Body;
    double pixelSize = 14;
    bool bold = false;
    bool italic = false;
    bool operator==(const TextFont &) const = default;
};

struct TabStop {
    double location = 0;
    bool rightAligned = false;
    bool operator==(const TabStop &) const = default;
};

enum class TextAlignment : quint8 { Natural, Center };

// The cell of a text table that a paragraph lies in. Cells of one table share
// the table number; two tables that follow each other have different numbers.
struct TableCellPlacement {
    int table = 0;
    int row = 0;
    int column = 0;
    int columns = 1;
    double leftMargin = 0; // of the whole table
    bool operator==(const TableCellPlacement &) const = default;
};

struct ParagraphStyle {
    double lineSpacing = 0;
    double paragraphSpacingBefore = 0;
    double headIndent = 0;
    double firstLineHeadIndent = 0;
    QList<TabStop> tabStops;
    TextAlignment alignment = TextAlignment::Natural;
    std::optional<TableCellPlacement> tableCell;
    bool operator==(const ParagraphStyle &) const = default;
};

// A formula drawn as an image in the text, on the object replacement character
// U+FFFC. The image itself is looked up by the view (formula and size).
struct FormulaAttachment {
    QString formula; // TeX, without delimiters
    double fontSize = 14;
    bool display = false;
    QSizeF size;        // device-independent pixels
    double offsetY = 0; // the image's bottom relative to the baseline; negative is below
    bool operator==(const FormulaAttachment &) const = default;
};

struct TextAttributes {
    std::optional<TextFont> font;
    TextColor color = TextColor::Default;
    bool strikethrough = false;
    QString link;              // empty: none
    double baselineOffset = 0; // raises the run
    std::shared_ptr<const ParagraphStyle> paragraph;
    std::shared_ptr<const FormulaAttachment> attachment;
    // "isCode": the text of an ordinary code block.
    bool isCode = false;
    // "codeLanguage": the language of a code block that names one.
    std::optional<QString> codeLanguage;
    // "ListDepth": on list markers, the nesting depth of their list.
    std::optional<int> listDepth;

    // Paragraph styles and attachments compare by value.
    bool operator==(const TextAttributes &other) const;
};

struct MarkdownSegment;

class AttributedString {
public:
    struct Run {
        qsizetype start = 0;
        qsizetype length = 0;
        TextAttributes attributes;
        bool operator==(const Run &) const = default;
    };

    static constexpr QChar attachmentCharacter = QChar(0xFFFC);

    AttributedString() = default;
    explicit AttributedString(QString text, const TextAttributes &attributes = {});

    const QString &string() const { return m_text; }
    qsizetype length() const { return m_text.size(); }
    bool isEmpty() const { return m_text.isEmpty(); }
    const QList<Run> &runs() const { return m_runs; }

    // Room for more text and runs, when their number is known beforehand.
    void reserve(qsizetype characters, qsizetype runs);
    // Gives back the room beyond the text and runs it holds (a text built
    // piece by piece, about to be kept).
    void squeeze();
    void append(const QString &text, const TextAttributes &attributes = {});
    void append(const AttributedString &other);
    void prepend(const QString &text, const TextAttributes &attributes);
    // The characters [start, start + length) with their attributes.
    AttributedString mid(qsizetype start, qsizetype length = -1) const;
    void remove(qsizetype start, qsizetype length);

    // Calls change(TextAttributes &) for the attributes of every run that
    // overlaps [start, start + length) (the whole text by default); runs are
    // split at the range's ends first.
    template<typename Change>
    void modifyAttributes(Change &&change, qsizetype start = 0, qsizetype length = -1)
    {
        splitAt(start);
        const qsizetype end = length < 0 ? m_text.size() : std::min(m_text.size(), start + length);
        splitAt(end);
        for (Run &r : m_runs) {
            if (r.start >= start && r.start + r.length <= end)
                change(r.attributes);
        }
        normalize();
    }

    // The attributes at a position (default attributes outside the text), and
    // the range of the run they were found in.
    const TextAttributes &attributes(qsizetype at, qsizetype *runStart = nullptr,
                                     qsizetype *runLength = nullptr) const;

    // True when some character carries "isCode" = true.
    bool containsCode() const;
    // "codeLanguage" at the first character, else "Code".
    QString codeLanguage() const;
    // True when some paragraph lies in a text table.
    bool containsTextTable() const;
    // The text cut into code and text segments (see the source for the rules).
    QList<MarkdownSegment> markdownSegments() const;
    // Removes leading and trailing line breaks; spaces and tabs stay.
    void trimNewlines();

    bool operator==(const AttributedString &) const = default;

private:
    void appendRun(qsizetype length, const TextAttributes &attributes);
    void splitAt(qsizetype position);
    void normalize();

    QString m_text;
    QList<Run> m_runs;
};

struct MarkdownCode {
    QString language;
    bool operator==(const MarkdownCode &) const = default;
};
struct MarkdownText {
    bool operator==(const MarkdownText &) const = default;
};
using MarkdownContentType = std::variant<MarkdownCode, MarkdownText>;

struct MarkdownSegment {
    int segmentId = 0;
    AttributedString attributedString;
    MarkdownContentType type;
    bool operator==(const MarkdownSegment &) const = default;
};

// Newline characters as the trimming of segments knows them: line feed,
// vertical tab, form feed, carriage return, next line, line and paragraph
// separators.
bool isNewlineCharacter(QChar c);

} // namespace velmora

// Runs move in memory as bytes (their members hold no pointers into
// themselves), so that a growing run list is not copied element by element.
Q_DECLARE_TYPEINFO(velmora::AttributedString::Run, Q_RELOCATABLE_TYPE);
