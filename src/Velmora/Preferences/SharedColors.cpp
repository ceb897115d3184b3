/*
 * Looks the palette up afresh at every call, so callers must ask again after an appearance change
 * instead of keeping a colour.
 */
#include "Velmora/Preferences/SharedColors.h"

#include <QGuiApplication>
#include <QPalette>

namespace velmora::Color {

namespace {

QPalette palette()
{
    // The cast gives null when there is no application or only a non-GUI one; a default palette
    // serves then.
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::palette() : QPalette();
}

bool isDark()
{
    return palette().color(QPalette::Window).lightness() < 128;
}

} // namespace

QColor textBackground()
{
    return palette().color(QPalette::Base);
}

QColor separatorColor()
{
    return palette().color(QPalette::Mid);
}

QColor controlBackground()
{
    return palette().color(QPalette::Button);
}

QColor panelBackground()
{
    return palette().color(QPalette::Base);
}

QColor askMessage()
{
    static const QColor light(0xE3, 0xEE, 0xFF);
    static const QColor dark(0x2B, 0x3A, 0x52);
    return isDark() ? dark : light;
}

} // namespace velmora::Color
