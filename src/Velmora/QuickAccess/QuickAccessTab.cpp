/*
 * Ties each tab to its stored name, label, icon and placeholder in one table, and converts tabs to
 * and from text and JSON. rawValue() reads the table by position and fromRawValue() searches it by
 * name; the JSON functions build on these two. A list goes through the same conversions entry by
 * entry, so one bad entry rejects the whole list.
 */
#include "Velmora/QuickAccess/QuickAccessTab.h"

#include "Foundation/Json.h"

#include <QCoreApplication>

namespace velmora {

namespace QuickAccessTabs {

namespace {

struct Row {
    QuickAccessTab tab;
    const char *raw;
    const char *title;
    const char *icon;
    const char *placeholder;
};

// The rows must stand in the order of the enum, because row() uses the tab's number as the
// position: polish is 2 and takes the third row. QT_TRANSLATE_NOOP only marks a text for
// translation, so these stay untranslated.
constexpr Row kRows[] = {
    {QuickAccessTab::ask, "ask", QT_TRANSLATE_NOOP("QuickAccess", "Ask"), "message",
     QT_TRANSLATE_NOOP("QuickAccess", "What do you want to talk about?")},
    {QuickAccessTab::translate, "translate", QT_TRANSLATE_NOOP("QuickAccess", "Translate"), "globe",
     QT_TRANSLATE_NOOP("QuickAccess", "Enter text to translate")},
    {QuickAccessTab::polish, "polish", QT_TRANSLATE_NOOP("QuickAccess", "Polish"), "pencil.and.outline",
     QT_TRANSLATE_NOOP("QuickAccess", "Enter text to polish...")},
    {QuickAccessTab::grammarCheck, "grammarCheck", QT_TRANSLATE_NOOP("QuickAccess", "Grammar"), "text.badge.checkmark",
     QT_TRANSLATE_NOOP("QuickAccess", "Paste text to check grammar...")},
};

const Row &row(QuickAccessTab tab)
{
    return kRows[int(tab)];
}

} // namespace

const QList<QuickAccessTab> &allCases()
{
    static const QList<QuickAccessTab> cases{QuickAccessTab::ask, QuickAccessTab::translate, QuickAccessTab::polish,
                                             QuickAccessTab::grammarCheck};
    return cases;
}

QString rawValue(QuickAccessTab tab)
{
    return QString::fromLatin1(row(tab).raw);
}

std::optional<QuickAccessTab> fromRawValue(const QString &raw)
{
    // The match is exact, case included: "ask" is found, "Ask" is not.
    for (const Row &r : kRows)
        if (raw == QLatin1String(r.raw))
            return r.tab;
    return std::nullopt;
}

const char *title(QuickAccessTab tab)
{
    return row(tab).title;
}

QString icon(QuickAccessTab tab)
{
    return QString::fromLatin1(row(tab).icon);
}

const char *placeholder(QuickAccessTab tab)
{
    return row(tab).placeholder;
}

QString listRawValue(const QList<QuickAccessTab> &tabs)
{
    Json array = Json::array();
    for (QuickAccessTab tab : tabs)
        array.push_back(rawValue(tab).toStdString());
    return QString::fromUtf8(json::dump(array));
}

std::optional<QList<QuickAccessTab>> listFromRawValue(const QString &raw)
{
    try {
        const Json array = json::parse(raw.toUtf8());
        if (!array.is_array())
            return std::nullopt;
        QList<QuickAccessTab> tabs;
        // A failing entry throws out of the loop. ["ask","polish"] gives two tabs and [] an empty
        // list, but ["ask","x"] gives std::nullopt, not a list of one. Repeated tabs are kept.
        for (const Json &item : array)
            tabs.append(json::decode<QuickAccessTab>(item));
        return tabs;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace QuickAccessTabs

void to_json(Json &json, QuickAccessTab tab)
{
    json = QuickAccessTabs::rawValue(tab).toStdString();
}

void from_json(const Json &json, QuickAccessTab &tab)
{
    if (!json.is_string())
        throw DecodingError(DecodingError::Kind::TypeMismatch, QString(), QStringLiteral("a tab is a string"));
    const QString name = QString::fromStdString(json.get<std::string>());
    const auto decoded = QuickAccessTabs::fromRawValue(name);
    if (!decoded)
        throw DecodingError(DecodingError::Kind::DataCorrupted, QString(), QStringLiteral("no tab is named ") + name);
    // Assigned only after both checks, so a throw leaves the caller's tab as it was.
    tab = *decoded;
}

} // namespace velmora
