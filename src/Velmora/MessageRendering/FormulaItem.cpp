/*
 * A setter that gets a new value emits its signal and schedules a repaint; paint then asks the
 * shared image cache for the formula at the item's current size and tints the result.
 */
#include "Velmora/MessageRendering/FormulaItem.h"

#include "Velmora/MessageRendering/LatexImageCache.h"

#include <QPainter>
#include <QQuickWindow>

namespace velmora {

FormulaItem::FormulaItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void FormulaItem::setFormula(const QString &formula)
{
    if (formula == m_formula)
        return;
    m_formula = formula;
    Q_EMIT formulaChanged();
    update();
}

void FormulaItem::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    update();
}

void FormulaItem::paint(QPainter *painter)
{
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1;
    const QImage image = LatexImageCache::shared().image(m_formula, size(), dpr);
    // With a null image nothing is drawn, and the item stays blank for this paint.
    if (!image.isNull())
        painter->drawImage(QRectF(QPointF(0, 0), size()), LatexImageCache::tinted(image, m_color));
}

} // namespace velmora
