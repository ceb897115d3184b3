/*
 * Decides which translation target languages are offered and what they are called.
 * enabledLanguages filters the stored setting through supportedCodes; languageName turns a code
 * into text for the user's locale, and languageInitial cuts its result from that name. Nothing but
 * constant lists is kept between calls, so the setting is read afresh each time.
 */
#include "Velmora/AutoCompletion/TranslationLanguages.h"

#include "Foundation/LocaleNames.h"
#include "Velmora/Preferences/SettingsStore.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTextBoundaryFinder>

namespace velmora::TranslationLanguages {

const QStringList &supportedCodes()
{
    static const QStringList codes = {
        "en", "zh-Hans", "zh-Hant", "ja", "ko", "es", "pt", "fr", "de", "ar", "ru", "it", "nl", "pl",
        "sv", "da",      "no",      "fi", "tr", "th", "vi", "id", "ms", "hi", "bn", "uk", "cs", "ro",
        "el", "hu",      "he",      "fa", "sw", "tl", "ca", "hr", "sk", "bg", "sr", "lt", "lv",
    };
    return codes;
}

QStringList enabledLanguages(const SettingsStore &sharedDefaults)
{
    static const QStringList defaults = {"en", "zh-Hans", "zh-Hant", "ja", "ko", "es", "pt", "fr", "de", "ar", "ru"};
    const std::optional<QVariantList> stored =
        sharedDefaults.arrayValue(rawValue(StorageKey::translationEnabledLanguages));
    if (!stored || stored->isEmpty())
        return defaults;
    QStringList codes;
    // One entry that is not a string discards the whole list for the defaults, while an
    // unsupported string is only skipped: "fr", "xx", "ja" gives "fr", "ja".
    for (const QVariant &value : *stored) {
        if (value.typeId() != QMetaType::QString)
            return defaults;
        if (supportedCodes().contains(value.toString()))
            codes.append(value.toString());
    }
    return codes;
}

QString languageName(const QString &code)
{
    if (code.isEmpty())
        return QCoreApplication::translate("TranslationLanguages", "Auto Detect");
    // The name lookup is given underscores: "zh-Hans" becomes "zh_Hans".
    QString locale = code;
    locale.replace(u'-', u'_');
    return localizedName(locale, QLocale().name()).value_or(QStringLiteral("N/A"));
}

QString languageInitial(const QString &code)
{
    if (code.isEmpty())
        return QCoreApplication::translate("TranslationLanguages", "Auto");
    const QString name = languageName(code);
    if (name.isEmpty())
        return {};
    // Cuts at a grapheme boundary, not after one QChar, so a letter with combining marks or a
    // surrogate pair stays whole. A code without a name yields "N", from "N/A".
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = finder.toNextBoundary();
    return name.first(end < 0 ? name.size() : end);
}

} // namespace velmora::TranslationLanguages
