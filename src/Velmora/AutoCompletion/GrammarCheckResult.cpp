#include "Velmora/AutoCompletion/GrammarCheckResult.h"

#include "Foundation/Json.h"

#include <QRegularExpression>

namespace velmora {

namespace {

std::optional<QString> requiredString(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

std::optional<GrammarIssue::IssueType> issueType(const QString &name)
{
    if (name == QLatin1String("grammar"))
        return GrammarIssue::IssueType::grammar;
    if (name == QLatin1String("spelling"))
        return GrammarIssue::IssueType::spelling;
    if (name == QLatin1String("punctuation"))
        return GrammarIssue::IssueType::punctuation;
    if (name == QLatin1String("style"))
        return GrammarIssue::IssueType::style;
    return std::nullopt;
}

} // namespace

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
    const qsizetype first = trimmed.indexOf(u'{');
    const qsizetype last = trimmed.lastIndexOf(u'}');
    // A "}" before the first "{" is no object: never take a reversed span.
    if (first >= 0 && last > first)
        return trimmed.mid(first, last - first + 1);
    return trimmed;
}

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
        const std::optional<GrammarIssue::IssueType> kind = type ? issueType(*type) : std::nullopt;
        if (!kind || !original || !correction || !explanation)
            return std::nullopt;
        result.issues.append(GrammarIssue{*kind, *original, *correction, *explanation});
    }
    return result;
}

} // namespace velmora
