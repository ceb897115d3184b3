#include "Velmora/Models/ModelPattern.h"

#include <QHashFunctions>

namespace velmora {

ModelPattern ModelPattern::exact(QString text)
{
    return ModelPattern(Exact{std::move(text)});
}

ModelPattern ModelPattern::regex(const QString &pattern, QString text)
{
    QRegularExpression expression(QRegularExpression::anchoredPattern(pattern),
                                  QRegularExpression::UseUnicodePropertiesOption);
    // Compiled at its first match, once for every copy: matches() runs the
    // expression only for ids that hold the text, so most patterns of a rule
    // table are never compiled at all (compiling all of them cost the first
    // window about 18 M instructions).
    QString folded = text.toCaseFolded();
    return ModelPattern(Regex{std::move(expression), std::move(text), std::move(folded)});
}

ModelPattern ModelPattern::model(const QString &text)
{
    return regex(QStringLiteral("(?i)(?:[\\w-]+/)?") + QRegularExpression::escape(text)
                     + QStringLiteral("(?:-(?:\\d[\\w-]*|latest|preview))?"),
                 text);
}

ModelPattern ModelPattern::contains(const QString &text)
{
    return regex(QStringLiteral("(?i).*") + QRegularExpression::escape(text) + QStringLiteral(".*"), text);
}

bool ModelPattern::matches(const QString &modelId) const
{
    return matches(modelId, isRegex() ? modelId.toCaseFolded() : QString());
}

bool ModelPattern::matches(const QString &modelId, const QString &foldedId) const
{
    if (const auto *e = std::get_if<Exact>(&m_value))
        return modelId == e->text;
    const auto &r = std::get<Regex>(m_value);
    // Every match holds the text itself, letter case aside; most ids asked
    // about lack it, and this test is far cheaper than running the expression.
    if (!foldedId.contains(r.foldedText))
        return false;
    return r.expression.match(modelId).hasMatch();
}

const QString &ModelPattern::text() const
{
    return std::visit([](const auto &v) -> const QString & { return v.text; }, m_value);
}

size_t qHash(const ModelPattern &pattern, size_t seed) noexcept
{
    return qHashMulti(seed, pattern.isRegex(), pattern.text());
}

} // namespace velmora
