#pragma once

// A pattern over model ids: an exact id, or a regular expression that must
// match the whole id.

#include <QRegularExpression>
#include <QString>

#include <variant>

namespace velmora {

class ModelPattern {
public:
    struct Exact {
        QString text;
    };
    struct Regex {
        QRegularExpression expression; // anchored: matches whole ids only
        QString text;                  // what it was built from, unescaped
        QString foldedText;            // text.toCaseFolded()
    };

    static ModelPattern exact(QString text);
    // The text as a whole model id, letter case ignored: optionally after one
    // vendor segment ending in "/" ("deepseek-ai/"), optionally followed by a
    // version suffix ("-0528", "-latest", "-preview").
    static ModelPattern model(const QString &text);
    // Any id that contains the text, letter case ignored.
    static ModelPattern contains(const QString &text);

    bool matches(const QString &modelId) const;
    // The same, with the id's case-folded form already at hand (for callers
    // that test one id against many patterns).
    bool matches(const QString &modelId, const QString &foldedId) const;

    bool isRegex() const { return std::holds_alternative<Regex>(m_value); }
    const QString &text() const;

    // Same case, same text; the compiled expression is not compared.
    friend bool operator==(const ModelPattern &a, const ModelPattern &b)
    {
        return a.isRegex() == b.isRegex() && a.text() == b.text();
    }

private:
    explicit ModelPattern(std::variant<Exact, Regex> value) : m_value(std::move(value)) {}
    static ModelPattern regex(const QString &pattern, QString text);

    std::variant<Exact, Regex> m_value;
};

size_t qHash(const ModelPattern &pattern, size_t seed = 0) noexcept;

} // namespace velmora
