#pragma once

// The translation features' shared vocabulary: the languages they support,
// which of them the user has enabled, how a language is named and abbreviated
// on screen, and the recent-language lists of the two pickers. Language
// identifiers are BCP 47 tags as the pickers store them ("en", "zh-Hans");
// the empty identifier stands for automatic detection of the source.

#include <QString>
#include <QStringList>
#include <QStringView>

namespace velmora {

class SettingsStore;

// The side of a translation a language picker edits.
enum class LanguageType { source, target };

namespace TranslationUtils {

inline constexpr int maxRecentLanguages = 3;

// The 41 supported identifiers in their fixed order; the first 11 are the
// default set of enabled languages.
const QStringList &supportedLanguages();
const QStringList &defaultEnabledLanguages();

// The stored enabled list (translationEnabledLanguages) without unsupported
// entries, in stored order, duplicates kept. Nothing stored, a value that is
// not a list of strings, or an empty list give the default set; a list of
// unsupported entries only gives an empty list.
QStringList enabledLanguages(const SettingsStore &shared);
QStringList enabledLanguages();
// Stores the list as given (no filtering, no ordering).
void setEnabledLanguages(SettingsStore &shared, const QStringList &languages);
void setEnabledLanguages(const QStringList &languages);

// The language's name in the user's current language ("Auto Detect" for the
// empty identifier, "N/A" for one that has no name). Computed on every call.
QString languageName(const QString &identifier);
// The first user-perceived character of languageName ("Auto" for the empty identifier).
QString languageInitial(const QString &identifier);

// The stored choice and recent list of a side, as the pickers read them: a
// value of the wrong kind counts as absent (target: "en"; source: automatic).
QString storedLanguage(const SettingsStore &shared, LanguageType side);
QStringList storedRecentLanguages(const SettingsStore &shared, LanguageType side);

// The rule of a pick on one side: the identifier is stored as the side's
// choice; unless it is empty or already listed, it goes to the front of the
// recent list (dropping the last entry of a full list) and the list is stored.
// Returns the recent list as it is afterwards.
QStringList recordChosenLanguage(SettingsStore &shared, LanguageType side, const QString &identifier,
                                 QStringList recent);

} // namespace TranslationUtils

} // namespace velmora
