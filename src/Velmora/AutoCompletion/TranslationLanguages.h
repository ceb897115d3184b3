#pragma once

// The target languages the translation features offer, as the result
// window's translate menu lists them: the enabled list stored under
// "translationEnabledLanguages", kept to the 41 supported codes, and each
// language's name and initial in the user's language.

#include <QString>
#include <QStringList>

namespace velmora {

class SettingsStore;

namespace TranslationLanguages {

const QStringList &supportedCodes();
// The stored list (in its order, supported codes only); the eleven defaults
// when nothing, no list or an empty list is stored.
QStringList enabledLanguages(const SettingsStore &sharedDefaults);
// "Auto Detect" for the empty code, "N/A" for a code without a name.
QString languageName(const QString &code);
// The first character of the name; "Auto" for the empty code.
QString languageInitial(const QString &code);

} // namespace TranslationLanguages

} // namespace velmora
