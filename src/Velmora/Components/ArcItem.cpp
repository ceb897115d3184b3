#include "Velmora/Components/ArcItem.h"

#include <QPainter>

#include <algorithm>

namespace velmora {

ArcItem::ArcItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

#define VELMORA_ARC_SETTER(name, member, type)                                                                         \
    void ArcItem::name(type v)                                                                                         \
    {                                                                                                                  \
        if (member == v)                                                                                               \
            return;                                                                                                    \
        member = v;                                                                                                    \
        Q_EMIT arcChanged();                                                                                           \
        update();                                                                                                      \
    }
VELMORA_ARC_SETTER(setFrom, m_from, qreal)
VELMORA_ARC_SETTER(setTo, m_to, qreal)
VELMORA_ARC_SETTER(setStrokeWidth, m_strokeWidth, qreal)
VELMORA_ARC_SETTER(setColor, m_color, const QColor &)
VELMORA_ARC_SETTER(setRoundCap, m_roundCap, bool)
#undef VELMORA_ARC_SETTER

void ArcItem::paint(QPainter *painter)
{
    const qreal from = std::clamp(m_from, 0.0, 1.0);
    const qreal to = std::clamp(m_to, 0.0, 1.0);
    if (to <= from || m_strokeWidth <= 0 || m_color.alpha() == 0)
        return;
    const qreal side = std::min(width(), height());
    const qreal half = m_strokeWidth / 2;
    const QRectF circle((width() - side) / 2 + half, (height() - side) / 2 + half, side - m_strokeWidth,
                        side - m_strokeWidth);
    QPen pen(m_color, m_strokeWidth, Qt::SolidLine, m_roundCap ? Qt::RoundCap : Qt::FlatCap, Qt::MiterJoin);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    if (to - from >= 1.0) {
        painter->drawEllipse(circle);
        return;
    }
    // QPainter counts 1/16 degrees counter-clockwise from 3 o'clock.
    const int start = qRound((90.0 - from * 360.0) * 16);
    const int span = -qRound((to - from) * 360.0 * 16);
    painter->drawArc(circle, start, span);
}

} // namespace velmora
