#include "Velmora/Components/GradientPaint.h"

#include "Velmora/AppShell/IconCatalogue.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QQuickWindow>

#include <cmath>

namespace velmora {

GradientText::GradientText(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    updateImplicitSize();
}

void GradientText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateImplicitSize();
    Q_EMIT textChanged();
    update();
}

void GradientText::setFont(const QFont &font)
{
    if (font == m_font)
        return;
    m_font = font;
    updateImplicitSize();
    Q_EMIT fontChanged();
    update();
}

void GradientText::setColor1(const QColor &c)
{
    if (c == m_color1)
        return;
    m_color1 = c;
    Q_EMIT colorsChanged();
    update();
}

void GradientText::setColor2(const QColor &c)
{
    if (c == m_color2)
        return;
    m_color2 = c;
    Q_EMIT colorsChanged();
    update();
}

void GradientText::updateImplicitSize()
{
    const QFontMetricsF metrics(m_font);
    setImplicitSize(std::ceil(metrics.horizontalAdvance(m_text)), std::ceil(metrics.height()));
}

void GradientText::paint(QPainter *painter)
{
    if (m_text.isEmpty())
        return;
    const QFontMetricsF metrics(m_font);
    const QString shown = metrics.elidedText(m_text, Qt::ElideRight, width());
    // The gradient spans the drawn text, not the item, so a short name still
    // runs from the first colour to the second.
    const qreal textWidth = std::min(width(), metrics.horizontalAdvance(shown));
    QLinearGradient gradient(0, 0, std::max(textWidth, 1.0), 0);
    gradient.setColorAt(0, m_color1);
    gradient.setColorAt(1, m_color2);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setFont(m_font);
    painter->setPen(QPen(QBrush(gradient), 1));
    const qreal baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    painter->drawText(QPointF(0, baseline), shown);
}

GradientSymbol::GradientSymbol(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void GradientSymbol::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    Q_EMIT nameChanged();
    update();
}

void GradientSymbol::setColor1(const QColor &c)
{
    if (c == m_color1)
        return;
    m_color1 = c;
    Q_EMIT colorsChanged();
    update();
}

void GradientSymbol::setColor2(const QColor &c)
{
    if (c == m_color2)
        return;
    m_color2 = c;
    Q_EMIT colorsChanged();
    update();
}

void GradientSymbol::paint(QPainter *painter)
{
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const qreal side = std::min(width(), height());
    if (side <= 0)
        return;
    const int pixels = std::max(1, int(std::ceil(side * dpr)));
    QImage mask = IconCatalogue::image(m_name, QSize(pixels, pixels), Qt::white);
    if (mask.isNull())
        return;
    mask = mask.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter fill(&mask);
        fill.setCompositionMode(QPainter::CompositionMode_SourceIn);
        QLinearGradient gradient(0, 0, mask.width(), mask.height());
        gradient.setColorAt(0, m_color1);
        gradient.setColorAt(1, m_color2);
        fill.fillRect(mask.rect(), gradient);
    }
    mask.setDevicePixelRatio(dpr);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF((width() - side) / 2, (height() - side) / 2, side, side), mask);
}

} // namespace velmora
