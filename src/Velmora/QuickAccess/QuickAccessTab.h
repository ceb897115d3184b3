#pragma once

// The four tabs of the quick-access panel, in their natural order, with the
// label, symbol and input placeholder of each. A tab is stored and coded as
// its raw value ("ask", "translate", "polish", "grammarCheck"); any other
// text names no tab.

#include "Foundation/JsonFwd.h"
#include "Velmora/Preferences/SettingsStorable.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

enum class QuickAccessTab { ask, translate, polish, grammarCheck };

namespace QuickAccessTabs {

const QList<QuickAccessTab> &allCases();
QString rawValue(QuickAccessTab tab);
std::optional<QuickAccessTab> fromRawValue(const QString &raw);
// The untranslated label ("Ask", "Translate", "Polish", "Grammar").
const char *title(QuickAccessTab tab);
// The symbol of the icon catalogue.
QString icon(QuickAccessTab tab);
// The untranslated placeholder of the input field.
const char *placeholder(QuickAccessTab tab);

// A list as stored in settings: the JSON array text of the raw values ("[]"
// when empty); reading gives none when the text is not such an array or one
// of its entries names no tab.
QString listRawValue(const QList<QuickAccessTab> &tabs);
std::optional<QList<QuickAccessTab>> listFromRawValue(const QString &raw);

} // namespace QuickAccessTabs

void to_json(Json &json, QuickAccessTab tab);
void from_json(const Json &json, QuickAccessTab &tab);

template<>
struct StorableRawValue<QuickAccessTab> {
    using Raw = QString;
    static QString rawValue(QuickAccessTab tab) { return QuickAccessTabs::rawValue(tab); }
    static std::optional<QuickAccessTab> fromRawValue(const QString &raw) { return QuickAccessTabs::fromRawValue(raw); }
};

} // namespace velmora
