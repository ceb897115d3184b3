/*
 * Sorts model ids into titled sections in three steps: deprecated ids are set aside, section()
 * files the rest by prefix, and sectionOrder() gives the sequence in which the filled sections
 * come out. The titles in the rule tables and in the order lists have to agree letter for letter,
 * because they are matched as map keys. Within a section the ids keep their input order, and a
 * section without ids is left out.
 */
#include "Velmora/Providers/ModelGroupHelper.h"

#include "Velmora/Providers/ModelUtils.h"

#include <QMap>

#include <algorithm>

namespace velmora {

// Tries the prefixes common to both modes first, then the table for the given mode. The comparison
// is case-sensitive and starts at the first character: "gpt-5-mini" goes to "gpt-5", while
// "gpt-3.5-turbo" matches no rule and goes to "Other".
QString ModelGroupHelper::section(const QString &model, bool regionRestricted)
{
    struct Rule {
        const char16_t *prefix;
        const char *section;
    };
    static const Rule leading[] = {
        {u"gpt-5", "gpt-5"}, {u"claude", "claude"},     {u"gemini", "gemini"}, {u"gpt-4", "gpt-4"},
        {u"grok", "grok"},   {u"deepseek", "deepseek"}, {u"qwen", "qwen"},
    };
    static const Rule restricted[] = {
        {u"glm", "glm"}, {u"minimax", "minimax"}, {u"seed", "Doubao"}, {u"kimi", "kimi"}, {u"mimo", "MiMo"},
    };
    // There is no "seed" row here, so such ids are "Doubao" under the restriction and "Other"
    // without it.
    static const Rule open[] = {
        {u"minimax", "Open Models"}, {u"glm", "Open Models"}, {u"kimi", "Open Models"}, {u"mimo", "Open Models"},
    };
    for (const Rule &rule : leading) {
        if (model.startsWith(QStringView(rule.prefix)))
            return QLatin1String(rule.section);
    }
    auto matchIn = [&](const auto &rules) -> QString {
        for (const Rule &rule : rules) {
            if (model.startsWith(QStringView(rule.prefix)))
                return QLatin1String(rule.section);
        }
        // A null string means that no rule matched; the isNull() test below turns it into "Other".
        return QString();
    };
    const QString regional = regionRestricted ? matchIn(restricted) : matchIn(open);
    return regional.isNull() ? QStringLiteral("Other") : regional;
}

const QStringList &ModelGroupHelper::sectionOrder(bool regionRestricted)
{
    static const QStringList withFlag{
        QStringLiteral("gpt-5"),   QStringLiteral("claude"), QStringLiteral("gemini"), QStringLiteral("gpt-4"),
        QStringLiteral("grok"),    QStringLiteral("deepseek"), QStringLiteral("qwen"), QStringLiteral("glm"),
        QStringLiteral("minimax"), QStringLiteral("Doubao"), QStringLiteral("MiMo"),   QStringLiteral("kimi"),
        QStringLiteral("Other"),
    };
    static const QStringList withoutFlag{
        QStringLiteral("gpt-5"), QStringLiteral("claude"),   QStringLiteral("gemini"),
        QStringLiteral("Open Models"), QStringLiteral("gpt-4"), QStringLiteral("grok"),
        QStringLiteral("deepseek"), QStringLiteral("qwen"), QStringLiteral("Other"),
    };
    return regionRestricted ? withFlag : withoutFlag;
}

QList<GroupedModels> ModelGroupHelper::group(const QStringList &models, bool regionRestricted)
{
    QMap<QString, QStringList> sections;
    QStringList deprecated;
    for (const QString &model : models) {
        if (ModelUtils::isDeprecated(model))
            deprecated.append(model);
        else
            sections[section(model, regionRestricted)].append(model);
    }
    QList<GroupedModels> result;
    const QStringList &order = sectionOrder(regionRestricted);
    for (const QString &title : order) {
        auto it = sections.find(title);
        if (it != sections.end()) {
            result.append({title, *it});
            // Removing the sections already written leaves just the titles the order does not
            // know, which the loop after this one relies on.
            sections.erase(it);
        }
    }
    // Keys outside the order cannot arise from the rules; should one, it goes
    // last, in ascending order (the map's order).
    for (auto it = sections.cbegin(); it != sections.cend(); ++it)
        result.append({it.key(), it.value()});
    if (!deprecated.isEmpty())
        result.append({QStringLiteral("Deprecated"), deprecated});
    return result;
}

} // namespace velmora
