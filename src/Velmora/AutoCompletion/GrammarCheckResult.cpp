/*
 * Turns a model's free-form answer into a checked grammar result. extractJSON() cuts the likely
 * JSON out of the surrounding prose or code fence, and parseGrammarCheckResult() parses it and
 * verifies each field it uses. The check is all or nothing: one malformed issue discards the whole
 * answer, so callers get a complete result or none.
 */
#include "Velmora/AutoCompletion/GrammarCheckResult.h"

#include "Foundation/Json.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace velmora {

namespace {

// A missing key, a null and a value of another type all give no value; an empty string is
// accepted.
std::optional<QString> requiredString(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// issueType() searches this list, so a type left out of it would make answers that use it fail to
// parse.
constexpr GrammarIssue::IssueType kTypes[] = {GrammarIssue::IssueType::grammar, GrammarIssue::IssueType::spelling,
                                              GrammarIssue::IssueType::punctuation, GrammarIssue::IssueType::style};

std::optional<GrammarIssue::IssueType> issueType(const QString &name)
{
    for (GrammarIssue::IssueType type : kTypes)
        if (name == GrammarIssue::rawValue(type))
            return type;
    return std::nullopt;
}

} // namespace

// Built from content, for example "spelling-teh-the". The explanation plays no part, so two issues
// with the same type, original and correction share an id.
QString GrammarIssue::id() const
{
    return rawValue(type) + QLatin1Char('-') + original + QLatin1Char('-') + correction;
}

QString GrammarIssue::rawValue(IssueType type)
{
    switch (type) {
    case IssueType::grammar:
        return QStringLiteral("grammar");
    case IssueType::spelling:
        return QStringLiteral("spelling");
    case IssueType::punctuation:
        return QStringLiteral("punctuation");
    case IssueType::style:
        return QStringLiteral("style");
    }
    return {};
}

// QT_TRANSLATE_NOOP only marks the text for translation. The returned literal is still English,
// and the caller has to translate it in the context "GrammarIssue".
const char *GrammarIssue::displayName(IssueType type)
{
    switch (type) {
    case IssueType::grammar:
        return QT_TRANSLATE_NOOP("GrammarIssue", "Grammar");
    case IssueType::spelling:
        return QT_TRANSLATE_NOOP("GrammarIssue", "Spelling");
    case IssueType::punctuation:
        return QT_TRANSLATE_NOOP("GrammarIssue", "Punctuation");
    case IssueType::style:
        return QT_TRANSLATE_NOOP("GrammarIssue", "Style");
    }
    return "";
}

// Tries a fenced block first, then the outermost braces, then the whole text. In
// "```json\n{}\n```" the opening match ends at 8 and the closing fence is at 11, so the three
// characters between them trim to "{}". A fence that is never closed, as in a truncated answer,
// falls through to the braces.
QString extractJSON(const QString &answer)
{
    const QString trimmed = answer.trimmed();
    static const QRegularExpression opening(QStringLiteral("```(?:json)?\\s*"));
    const QRegularExpressionMatch open = opening.match(trimmed);
    if (open.hasMatch()) {
        const qsizetype start = open.capturedEnd();
        const qsizetype close = trimmed.indexOf(QLatin1String("```"), start);
        if (close >= 0)
            return trimmed.mid(start, close - start).trimmed();
    }
    // First "{" to last "}" keeps nested objects whole: in `Sure: {"a":1} ok` they are at 6 and
    // 12, and the 7 characters from 6 are the object.
    const qsizetype first = trimmed.indexOf(u'{');
    const qsizetype last = trimmed.lastIndexOf(u'}');
    // A "}" before the first "{" is no object: never take a reversed span.
    if (first >= 0 && last > first)
        return trimmed.mid(first, last - first + 1);
    // Nothing recognisable was found; the parser is left to reject the text.
    return trimmed;
}

// Extra keys are ignored. An empty issues array is valid and gives a result with only the
// corrected text.
std::optional<GrammarCheckResult> parseGrammarCheckResult(const QString &answer)
{
    const QByteArray bytes = extractJSON(answer).toUtf8();
    Json root;
    try {
        root = json::parse(bytes);
    } catch (const std::exception &) {
        return std::nullopt;
    }
    if (!root.is_object())
        return std::nullopt;
    const auto issues = root.find("issues");
    const std::optional<QString> corrected = requiredString(root, "correctedText");
    if (issues == root.end() || !issues->is_array() || !corrected)
        return std::nullopt;
    GrammarCheckResult result;
    result.correctedText = *corrected;
    for (const Json &item : *issues) {
        if (!item.is_object())
            return std::nullopt;
        const std::optional<QString> type = requiredString(item, "type");
        const std::optional<QString> original = requiredString(item, "original");
        const std::optional<QString> correction = requiredString(item, "correction");
        const std::optional<QString> explanation = requiredString(item, "explanation");
        // The name must match a raw value exactly, so "Grammar" or an invented type such as "tone"
        // rejects the whole answer.
        const std::optional<GrammarIssue::IssueType> kind = type ? issueType(*type) : std::nullopt;
        if (!kind || !original || !correction || !explanation)
            return std::nullopt;
        result.issues.append(GrammarIssue{*kind, *original, *correction, *explanation});
    }
    return result;
}

} // namespace velmora
