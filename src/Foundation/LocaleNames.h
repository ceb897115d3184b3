#pragma once

// Display names of locales and their languages, in the locale's own language
// or in another one ("German" in English, "Deutsch" in German), from ICU's
// locale data. Locales are given by identifier ("de_DE", "zh-Hans", "en").

#include <QMarginsF>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// The name of the identifier in the locale's own language; absent when ICU has none.
std::optional<QString> localizedName(const QString &locale);
// The name of the identifier in the language of another locale.
std::optional<QString> localizedName(const QString &locale, const QString &inLocale);
// The language code ("de" of "de_DE"), or the whole identifier without one.
QString languageCodeOrIdentifier(const QString &locale);
// The name of the locale's language in its own language; absent without a language code.
std::optional<QString> localizedLanguageName(const QString &locale);
std::optional<QString> localizedLanguageName(const QString &locale, const QString &inLocale);

// The ISO 639 language codes ICU knows ("aa", "ab", ..., "zu"), lower case.
const QStringList &isoLanguageCodes();

// Insets with the same horizontal (leading and trailing) and vertical (top and bottom) value.
inline QMarginsF edgeInsets(qreal horizontal, qreal vertical)
{
    return QMarginsF(horizontal, vertical, horizontal, vertical);
}

} // namespace velmora
