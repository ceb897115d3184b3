/*
 * Keeps a horizontal offset within the content: wheel events, content width changes and resizes
 * all pass through setContentX, which alone clamps and stores it.
 */
#include "Velmora/MessageRendering/HorizontalScrollArea.h"

#include <QWheelEvent>

namespace velmora {

HorizontalScrollArea::HorizontalScrollArea(QQuickItem *parent) : QQuickItem(parent)
{
    setClip(true);
    setFlag(ItemClipsChildrenToShape);
}

void HorizontalScrollArea::setContentX(qreal x)
{
    // Content 500 wide in a 300 wide item allows 0 to 200; content that fits allows only 0.
    x = std::clamp<qreal>(x, 0, std::max<qreal>(0, m_contentWidth - width()));
    if (x == m_contentX)
        return;
    m_contentX = x;
    Q_EMIT contentXChanged();
}

void HorizontalScrollArea::setContentWidth(qreal width)
{
    if (width == m_contentWidth)
        return;
    m_contentWidth = width;
    Q_EMIT contentWidthChanged();
    // Narrower content may leave the old offset past the new end, so it is clamped again.
    setContentX(m_contentX);
}

void HorizontalScrollArea::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    setContentX(m_contentX);
}

void HorizontalScrollArea::wheelEvent(QWheelEvent *event)
{
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    // Without pixel deltas, a wheel step of 120 gives 120 / 8 = 15 degrees, which becomes 20
    // pixels.
    const QPointF delta = pixels.isNull() ? QPointF(angle) / 8.0 * (20.0 / 15.0) : QPointF(pixels);
    if (std::abs(delta.x()) <= std::abs(delta.y()) || m_contentWidth <= width()) {
        event->ignore();
        return;
    }
    setContentX(m_contentX - delta.x());
    event->accept();
}

} // namespace velmora
