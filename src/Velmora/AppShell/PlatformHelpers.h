#pragma once

#include <QByteArray>
#include <QStringList>

namespace velmora {

// True for the time zones "Asia/Shanghai" and "Asia/Chongqing" only.
bool isInChinaTimeZone(const QByteArray &timeZoneId);
bool isInChinaTimeZone(); // the system's time zone

// True when one of the preferred languages begins with "zh" (case-sensitive).
bool prefersChineseLanguage(const QStringList &preferredLanguages);
bool prefersChineseLanguage(); // the user's languages, BCP 47 form

// The user's preferred languages in order, as BCP 47 tags ("zh-CN", "en-US").
QStringList preferredLanguages();

// True when the icon catalogue can draw the system symbol of that name.
bool isSystemSymbolAvailable(const QString &name);

} // namespace velmora
