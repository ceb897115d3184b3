/*
 * Sets up the window of one menu level to have a transparent surround, and finds the content's
 * screen rectangle by taking the margin off the window's.
 */
#include "MorphMenu/FloatingMenuPanel.h"

#include <QQmlComponent>
#include <QSurfaceFormat>

namespace velmora {

FloatingMenuPanel::FloatingMenuPanel(QString menuId, QString parentMenuId, int depth)
    : m_menuId(std::move(menuId)), m_parentMenuId(std::move(parentMenuId)), m_depth(depth)
{
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint);
    QSurfaceFormat format = requestedFormat();
    format.setAlphaBufferSize(8);
    setFormat(format);
    setColor(Qt::transparent);
    setTitle(QStringLiteral("Menu"));
}

QRect FloatingMenuPanel::contentGeometry() const
{
    // A window at (100, 50) of 224 by 124 with margin 12 gives content at (112, 62) of 200 by 100.
    return geometry().marginsRemoved(QMargins(m_margin, m_margin, m_margin, m_margin));
}

} // namespace velmora
