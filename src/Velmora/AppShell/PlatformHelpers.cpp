/*
 * Answers questions about the system's time zone, languages and icons. The overloads without
 * arguments fetch the system value and pass it to the overload that decides, so the decision can
 * be run on given values.
 */
#include "Velmora/AppShell/PlatformHelpers.h"

#include "Velmora/AppShell/IconCatalogue.h"

#include <QLocale>
#include <QTimeZone>

namespace velmora {

bool isInChinaTimeZone(const QByteArray &timeZoneId)
{
    return timeZoneId == "Asia/Shanghai" || timeZoneId == "Asia/Chongqing";
}

bool isInChinaTimeZone()
{
    return isInChinaTimeZone(QTimeZone::systemTimeZoneId());
}

bool prefersChineseLanguage(const QStringList &languages)
{
    // Position does not matter: "en-US", "zh-CN" gives true.
    for (const QString &language : languages) {
        if (language.startsWith(QLatin1String("zh")))
            return true;
    }
    return false;
}

QStringList preferredLanguages()
{
    return QLocale::system().uiLanguages();
}

bool prefersChineseLanguage()
{
    return prefersChineseLanguage(preferredLanguages());
}

bool isSystemSymbolAvailable(const QString &name)
{
    return IconCatalogue::contains(name);
}

} // namespace velmora
