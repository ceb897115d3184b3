#pragma once

// The answer of a grammar check: the issues a model found and the whole text
// with every correction applied, read from the JSON object the proofreading
// instruction asks for. Strict: every key is required and typed, an issue's
// type is one of the four names exactly, and one bad issue spoils the answer.
// Parse an answer once it has finished: a partial answer holds no object yet.
//
//     if (auto result = parseGrammarCheckResult(answer)) show(result->issues, result->correctedText);
//     else showAsText(answer);

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

struct GrammarIssue {
    enum class IssueType { grammar, spelling, punctuation, style };
    IssueType type = IssueType::grammar;
    QString original;
    QString correction;
    QString explanation;
    friend bool operator==(const GrammarIssue &, const GrammarIssue &) = default;

    // "spelling-teh-the": issues of one type with the same original and
    // correction share it.
    QString id() const;
    // "grammar", "spelling", "punctuation", "style".
    static QString rawValue(IssueType type);
    // The untranslated label ("Grammar", "Spelling", ...).
    static const char *displayName(IssueType type);
};

struct GrammarCheckResult {
    QList<GrammarIssue> issues;
    QString correctedText;
    friend bool operator==(const GrammarCheckResult &, const GrammarCheckResult &) = default;
};

// The JSON text in a model's answer: inside the first fenced block (three
// backticks, optionally "json"), else from the first "{" through the last "}"
// when that "}" comes after it, else the trimmed answer.
QString extractJSON(const QString &answer);
std::optional<GrammarCheckResult> parseGrammarCheckResult(const QString &answer);

} // namespace velmora
