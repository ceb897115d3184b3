/*
 * Answers which languages can be translated, what they are called on screen, and what the user
 * picked last. Settings are read through stringArray, which treats a list of the wrong shape as
 * absent, so the callers need only one fallback. Names come from ICU in the application's current
 * locale, and the initial is cut from that name. The overloads without a store forward to the
 * shared defaults.
 */
#include "Velmora/Translation/TranslationUtils.h"

#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/SharedDefaults.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTextBoundaryFinder>

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace velmora::TranslationUtils {

namespace {

QString key(StorageKey k)
{
    return rawValue(k);
}

StorageKey languageKey(LanguageType side)
{
    return side == LanguageType::source ? StorageKey::translationSourceLanguage : StorageKey::translationTargetLanguage;
}

StorageKey recentKey(LanguageType side)
{
    return side == LanguageType::source ? StorageKey::recentSourceLanguages : StorageKey::recentTargetLanguages;
}

// A stored array whose every element is a string; none otherwise.
std::optional<QStringList> stringArray(const SettingsStore &store, StorageKey k)
{
    const auto array = store.arrayValue(key(k));
    if (!array)
        return std::nullopt;
    QStringList strings;
    strings.reserve(array->size());
    for (const QVariant &element : *array) {
        // One foreign element rejects the whole list: ["en", 3] gives none rather than ["en"].
        if (element.typeId() != QMetaType::QString)
            return std::nullopt;
        strings.append(element.toString());
    }
    return strings;
}

QString fromIcu(const icu::UnicodeString &text)
{
    // Both libraries hold UTF-16, so the buffer can be read as QChar. QString copies it, and the
    // result may outlive the ICU string.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace

const QStringList &supportedLanguages()
{
    static const QStringList languages = {
        QStringLiteral("en"), QStringLiteral("zh-Hans"), QStringLiteral("zh-Hant"), QStringLiteral("ja"),
        QStringLiteral("ko"), QStringLiteral("es"),      QStringLiteral("pt"),      QStringLiteral("fr"),
        QStringLiteral("de"), QStringLiteral("ar"),      QStringLiteral("ru"),      QStringLiteral("it"),
        QStringLiteral("nl"), QStringLiteral("pl"),      QStringLiteral("sv"),      QStringLiteral("da"),
        QStringLiteral("no"), QStringLiteral("fi"),      QStringLiteral("tr"),      QStringLiteral("th"),
        QStringLiteral("vi"), QStringLiteral("id"),      QStringLiteral("ms"),      QStringLiteral("hi"),
        QStringLiteral("bn"), QStringLiteral("uk"),      QStringLiteral("cs"),      QStringLiteral("ro"),
        QStringLiteral("el"), QStringLiteral("hu"),      QStringLiteral("he"),      QStringLiteral("fa"),
        QStringLiteral("sw"), QStringLiteral("tl"),      QStringLiteral("ca"),      QStringLiteral("hr"),
        QStringLiteral("sk"), QStringLiteral("bg"),      QStringLiteral("sr"),      QStringLiteral("lt"),
        QStringLiteral("lv"),
    };
    return languages;
}

const QStringList &defaultEnabledLanguages()
{
    // Depends on the order above: the first 11 entries run from "en" to "ru", so inserting a
    // language among them changes the default set.
    static const QStringList languages = supportedLanguages().mid(0, 11);
    return languages;
}

QStringList enabledLanguages(const SettingsStore &shared)
{
    const auto stored = stringArray(shared, StorageKey::translationEnabledLanguages);
    // The fallback looks at the stored list before filtering. A stored ["xx"] is not empty, so it
    // passes here and ends as an empty list.
    if (!stored || stored->isEmpty())
        return defaultEnabledLanguages();
    QStringList kept;
    for (const QString &language : *stored) {
        if (supportedLanguages().contains(language))
            kept.append(language);
    }
    return kept;
}

QStringList enabledLanguages()
{
    return enabledLanguages(sharedDefaults());
}

void setEnabledLanguages(SettingsStore &shared, const QStringList &languages)
{
    shared.setValue(key(StorageKey::translationEnabledLanguages), languages);
}

void setEnabledLanguages(const QStringList &languages)
{
    setEnabledLanguages(sharedDefaults(), languages);
}

QString languageName(const QString &identifier)
{
    if (identifier.isEmpty())
        return QCoreApplication::translate("TranslationUtils", "Auto Detect");
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale language = icu::Locale::forLanguageTag(identifier.toStdString(), status);
    // A tag can parse without an error and still name no language: "und" leaves the language code
    // empty.
    if (U_FAILURE(status) || language.isBogus() || !*language.getLanguage())
        return QStringLiteral("N/A");
    // The user's language as the application sees it now, not as it was at start.
    status = U_ZERO_ERROR;
    const icu::Locale display = icu::Locale::forLanguageTag(QLocale().bcp47Name().toStdString(), status);
    // An application locale that ICU cannot parse falls back to ICU's own default, so a name can
    // still be looked up.
    const icu::Locale &in = U_FAILURE(status) ? icu::Locale::getDefault() : display;
    // ICU answers the bare code when it has no name for a language.
    icu::UnicodeString languageOnly;
    // The language is tested alone because a script would hide an unknown code: the full name
    // would then hold the code plus the script's name and no longer equal the bare code.
    language.getDisplayLanguage(in, languageOnly);
    if (languageOnly.isEmpty() || fromIcu(languageOnly) == QLatin1String(language.getLanguage()))
        return QStringLiteral("N/A");
    icu::UnicodeString name;
    language.getDisplayName(in, name);
    return name.isEmpty() ? QStringLiteral("N/A") : fromIcu(name);
}

QString languageInitial(const QString &identifier)
{
    if (identifier.isEmpty())
        return QCoreApplication::translate("TranslationUtils", "Auto");
    const QString name = languageName(identifier);
    // Cutting at a grapheme boundary keeps a surrogate pair or a letter with its combining marks
    // whole, which left(1) would not. "German" gives "G".
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = finder.toNextBoundary();
    return end > 0 ? name.left(end) : QString();
}

QString storedLanguage(const SettingsStore &shared, LanguageType side)
{
    const auto stored = shared.stringValue(key(languageKey(side)));
    // A stored empty string counts as present and is returned as it is, for the target too; "en"
    // stands in only when nothing readable is stored.
    if (stored)
        return *stored;
    return side == LanguageType::target ? QStringLiteral("en") : QString();
}

QStringList storedRecentLanguages(const SettingsStore &shared, LanguageType side)
{
    return stringArray(shared, recentKey(side)).value_or(QStringList());
}

QStringList recordChosenLanguage(SettingsStore &shared, LanguageType side, const QString &identifier,
                                 QStringList recent)
{
    // setValue, not set(): an empty choice (automatic detection) is stored as the empty string.
    shared.setValue(key(languageKey(side)), identifier.isNull() ? QStringLiteral("") : identifier);
    // A language already listed keeps its place, so picking it again neither reorders nor rewrites
    // the list.
    if (identifier.isEmpty() || recent.contains(identifier))
        return recent;
    // With a limit of 3, picking "de" on ["ja", "ko", "fr"] drops "fr" and gives ["de", "ja",
    // "ko"].
    if (recent.size() == maxRecentLanguages)
        recent.removeLast();
    recent.prepend(identifier);
    shared.setValue(key(recentKey(side)), recent);
    return recent;
}

} // namespace velmora::TranslationUtils
