/*
 * Answers questions about locale names by turning Qt identifiers into ICU locales and ICU's
 * strings back into QString. The one-argument lookups pass the locale as its own display language.
 * An empty name from ICU becomes an absent value, so callers need not test for empty text.
 */
#include "Foundation/LocaleNames.h"

#include <unicode/locid.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>

namespace velmora {

namespace {

icu::Locale icuLocale(const QString &identifier)
{
    return icu::Locale::createCanonical(identifier.toUtf8().constData());
}

QString text(const icu::UnicodeString &string)
{
    // The length is passed because ICU's buffer need not end in a null; the characters are copied,
    // so the result outlives the ICU string.
    return QString(reinterpret_cast<const QChar *>(string.getBuffer()), string.length());
}

std::optional<QString> present(const QString &name)
{
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

} // namespace

std::optional<QString> localizedName(const QString &locale)
{
    return localizedName(locale, locale);
}

std::optional<QString> localizedName(const QString &locale, const QString &inLocale)
{
    if (locale.isEmpty())
        return std::nullopt;
    icu::UnicodeString name;
    icuLocale(locale).getDisplayName(icuLocale(inLocale), name);
    return present(text(name));
}

QString languageCodeOrIdentifier(const QString &locale)
{
    const QString language = QString::fromLatin1(icuLocale(locale).getLanguage());
    // "de_DE" gives "de"; an identifier without a language, such as "_DE", comes back unchanged.
    return language.isEmpty() ? locale : language;
}

std::optional<QString> localizedLanguageName(const QString &locale)
{
    return localizedLanguageName(locale, locale);
}

std::optional<QString> localizedLanguageName(const QString &locale, const QString &inLocale)
{
    const icu::Locale source = icuLocale(locale);
    if (*source.getLanguage() == '\0')
        return std::nullopt;
    icu::UnicodeString name;
    source.getDisplayLanguage(icuLocale(inLocale), name);
    return present(text(name));
}

const QStringList &isoLanguageCodes()
{
    // Built on the first call and shared by later ones, so the returned reference stays valid.
    // ICU's array ends with a null pointer.
    static const QStringList codes = [] {
        QStringList list;
        for (const char *const *code = uloc_getISOLanguages(); code && *code; ++code)
            list.append(QString::fromLatin1(*code));
        return list;
    }();
    return codes;
}

} // namespace velmora
