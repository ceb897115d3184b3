#pragma once

// The language of the interface. Texts are written in English in the code
// (qsTr, tr, QT_TRANSLATE_NOOP) and translated through Qt's catalogues
// (translations/velmora_<name>.ts, compiled into the program). The first of
// the user's interface languages (LANGUAGE, else LC_ALL, LC_MESSAGES, LANG)
// that has a catalogue wins; English when none has.

#include <QString>
#include <QStringList>

namespace velmora {

// The catalogue for interface languages in order of preference ("en" or
// "zh_CN"); Chinese in traditional script has none of its own.
QString interfaceCatalogue(const QStringList &uiLanguages);

// Installs on the application the catalogue for the given languages, or for
// the system's (QLocale::system().uiLanguages()), in place of the one
// installed before (English removes it); returns its name. Installed before
// the first window is made, every text is looked up in it.
QString installInterfaceLanguage();
QString installInterfaceLanguage(const QStringList &uiLanguages);

} // namespace velmora
