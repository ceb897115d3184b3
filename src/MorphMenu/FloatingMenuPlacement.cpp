/*
 * Computes a panel's rectangle in three steps: the preferred side of the label, a flip on the one
 * axis that can overflow that way, then a clamp on both axes. An empty available area skips the
 * flip and the clamp, so the preferred position stands.
 */
#include "MorphMenu/FloatingMenuPlacement.h"

#include <algorithm>

namespace velmora {

namespace {

// Keeps [start, start + length) inside [low, high) where it can; a panel
// longer than the area starts at its beginning.
qreal keepInside(qreal start, qreal length, qreal low, qreal high)
{
    if (start + length > high)
        start = high - length;
    // The low bound is applied last and so wins: length 500 in 0 to 400 gives -100, then 0.
    return std::max(start, low);
}

} // namespace

QRectF FloatingMenuPlacement::place(const QRectF &anchor, const QSizeF &size, bool submenu, const QRectF &available)
{
    const qreal w = size.width();
    const qreal h = size.height();
    qreal x;
    qreal y;
    if (!submenu) {
        x = anchor.left();
        y = anchor.bottom() + gap;
        if (!available.isEmpty() && y + h > available.bottom()) {
            const qreal above = anchor.top() - gap - h;
            const qreal roomBelow = available.bottom() - anchor.bottom();
            const qreal roomAbove = anchor.top() - available.top();
            // Anchor 700 to 720, h 300, area 0 to 800: below would end at 1024, so y becomes 700 -
            // 4 - 300 = 396.
            if (above >= available.top() || roomAbove > roomBelow)
                y = above;
        }
    } else {
        x = anchor.right() + gap;
        y = anchor.top();
        if (!available.isEmpty() && x + w > available.right()) {
            const qreal left = anchor.left() - gap - w;
            const qreal roomRight = available.right() - anchor.right();
            const qreal roomLeft = anchor.left() - available.left();
            if (left >= available.left() || roomLeft > roomRight)
                x = left;
        }
    }
    if (!available.isEmpty()) {
        x = keepInside(x, w, available.left(), available.right());
        y = keepInside(y, h, available.top(), available.bottom());
    }
    return QRectF(x, y, w, h);
}

} // namespace velmora
