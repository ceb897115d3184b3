/*
 * Draws a tooltip bubble as one filled path. The setters emit shapeChanged() just for a real
 * change, and the constructor connects that signal to update(), so a new value leads to a repaint.
 * paint() passes the item's size and the stored values to outline(), which depends on nothing but
 * its arguments.
 */
#include "Velmora/ChatInputBar/TooltipShape.h"

#include <QPainter>

namespace velmora {

TooltipShape::TooltipShape(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &TooltipShape::shapeChanged, this, [this] { update(); });
}

// Takes the arrow's height off the body on the chosen side and puts the tip on the rectangle's own
// edge, so the bubble never needs room outside it. For a 100 by 40 rectangle at the origin,
// Bottom, width 12 and height 8, the body ends at y 32 and the arrow runs (44,32), (50,40),
// (56,32).
QPainterPath TooltipShape::outline(const QRectF &r, int edge, qreal aw, qreal ah, qreal radius)
{
    QRectF body = r;
    switch (edge) {
    case Top:
        body.setTop(r.top() + ah);
        break;
    case Bottom:
        body.setBottom(r.bottom() - ah);
        break;
    case Leading:
        body.setLeft(r.left() + ah);
        break;
    case Trailing:
        body.setRight(r.right() - ah);
        break;
    default:
        edge = None;
        break;
    }
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(body, radius, radius);
    const QPointF mid = r.center();
    QPolygonF arrow;
    switch (edge) {
    case Bottom:
        arrow << QPointF(mid.x() - aw / 2, body.bottom()) << QPointF(mid.x(), r.bottom())
              << QPointF(mid.x() + aw / 2, body.bottom());
        break;
    case Top:
        arrow << QPointF(mid.x() - aw / 2, body.top()) << QPointF(mid.x(), r.top())
              << QPointF(mid.x() + aw / 2, body.top());
        break;
    case Leading:
        // On the side edges the arrow's width is measured vertically and its height horizontally.
        arrow << QPointF(body.left(), mid.y() - aw / 2) << QPointF(r.left(), mid.y())
              << QPointF(body.left(), mid.y() + aw / 2);
        break;
    case Trailing:
        arrow << QPointF(body.right(), mid.y() - aw / 2) << QPointF(r.right(), mid.y())
              << QPointF(body.right(), mid.y() + aw / 2);
        break;
    default:
        return path;
    }
    path.addPolygon(arrow);
    // addPolygon() leaves its subpath open; this adds the side that lies along the body.
    path.closeSubpath();
    return path;
}

void TooltipShape::setArrowEdge(int edge)
{
    if (m_arrowEdge != edge) {
        m_arrowEdge = edge;
        Q_EMIT shapeChanged();
    }
}

void TooltipShape::setArrowWidth(qreal width)
{
    if (m_arrowWidth != width) {
        m_arrowWidth = width;
        Q_EMIT shapeChanged();
    }
}

void TooltipShape::setArrowHeight(qreal height)
{
    if (m_arrowHeight != height) {
        m_arrowHeight = height;
        Q_EMIT shapeChanged();
    }
}

void TooltipShape::setCornerRadius(qreal radius)
{
    if (m_cornerRadius != radius) {
        m_cornerRadius = radius;
        Q_EMIT shapeChanged();
    }
}

void TooltipShape::setColor(const QColor &color)
{
    if (m_color != color) {
        m_color = color;
        Q_EMIT shapeChanged();
    }
}

void TooltipShape::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    // The path reaches the item's edges, so half of any pen stroke there would fall outside the
    // item.
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_color);
    painter->drawPath(outline(QRectF(0, 0, width(), height()), m_arrowEdge, m_arrowWidth, m_arrowHeight,
                              m_cornerRadius));
}

} // namespace velmora
