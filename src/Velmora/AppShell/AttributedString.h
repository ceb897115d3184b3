#pragma once

// Text with named attributes on ranges of characters, as message rendering
// produces it: "isCode" (Boolean) and "codeLanguage" (text) mark code blocks,
// "tableCell" (Boolean) marks the characters of a table's cells, and the
// renderer adds its own (font, colour, link ...). A plain value: copies are
// cheap and independent.
//
// Runs cover the whole text in order; two neighbouring runs never carry the
// same attributes. Positions and lengths count UTF-16 code units, like QString.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <variant>

namespace velmora {

using AttributeValue = std::variant<bool, qint64, double, QString>;
using Attributes = QMap<QString, AttributeValue>;

struct MarkdownSegment;

class AttributedString {
public:
    struct Run {
        qsizetype start = 0;
        qsizetype length = 0;
        Attributes attributes;
        bool operator==(const Run &) const = default;
    };

    static inline const QString isCodeAttribute = QStringLiteral("isCode");
    static inline const QString codeLanguageAttribute = QStringLiteral("codeLanguage");
    static inline const QString tableCellAttribute = QStringLiteral("tableCell");

    AttributedString() = default;
    explicit AttributedString(QString text, Attributes attributes = {});

    const QString &string() const { return m_text; }
    qsizetype length() const { return m_text.size(); }
    bool isEmpty() const { return m_text.isEmpty(); }
    const QList<Run> &runs() const { return m_runs; }

    void append(const QString &text, const Attributes &attributes = {});
    void append(const AttributedString &other);
    // The characters [start, start + length) with their attributes.
    AttributedString mid(qsizetype start, qsizetype length = -1) const;
    void remove(qsizetype start, qsizetype length);
    void setAttribute(const QString &name, const AttributeValue &value, qsizetype start, qsizetype length);

    // The attribute at a position, and the range of the run it was found in.
    std::optional<AttributeValue> attribute(const QString &name, qsizetype at, qsizetype *runStart = nullptr,
                                            qsizetype *runLength = nullptr) const;

    // True when some character carries "isCode" = true; stops at the first one.
    bool containsCode() const;
    // "codeLanguage" at the first character when it is text, else "Code".
    QString codeLanguage() const;
    // True when some character lies in a table cell.
    bool containsTable() const;
    // The text cut into code and text segments (see the source for the rules).
    QList<MarkdownSegment> markdownSegments() const;
    // Removes leading and trailing line breaks; spaces and tabs stay.
    void trimNewlines();

    // A plain, bounds-checked encoding for the disk caches. fromCacheData
    // throws Error on bytes that are not exactly such an encoding.
    QByteArray cacheData() const;
    static AttributedString fromCacheData(QByteArrayView bytes);

    bool operator==(const AttributedString &) const = default;

private:
    void appendRun(qsizetype length, const Attributes &attributes);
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

} // namespace velmora
