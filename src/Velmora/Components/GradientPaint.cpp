#include "Velmora/Components/GradientPaint.h"

#include "Velmora/AppShell/IconCatalogue.h"

#include <QCache>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMutex>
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

namespace {

// The symbol drawn in its gradient at one pixel size. Every reply's row shows
// one, and a row made anew (a chat opened, the list scrolled) paints it
// again: reading and drawing the SVG each time cost more than the rest of the
// row's icon. A handful of sizes and colour pairs are in use at a time.
QImage gradientSymbolImage(const QString &name, int pixels, const QColor &color1, const QColor &color2)
{
    // Painted items of windows with a render thread each paint on their own thread.
    static QMutex mutex;
    static QCache<QString, QImage> cache(64);
    const QString key = name + u'|' + QString::number(pixels) + u'|' + QString::number(color1.rgba(), 16) + u'|'
        + QString::number(color2.rgba(), 16);
    {
        const QMutexLocker lock(&mutex);
        if (const QImage *cached = cache.object(key))
            return *cached;
    }
    QImage mask = IconCatalogue::image(name, QSize(pixels, pixels), Qt::white);
    if (mask.isNull())
        return mask;
    mask = mask.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter fill(&mask);
        fill.setCompositionMode(QPainter::CompositionMode_SourceIn);
        QLinearGradient gradient(0, 0, mask.width(), mask.height());
        gradient.setColorAt(0, color1);
        gradient.setColorAt(1, color2);
        fill.fillRect(mask.rect(), gradient);
    }
    // Without the painter the fill leaves on it (see IconCatalogue::image).
    mask = mask.copy();
    const QMutexLocker lock(&mutex);
    cache.insert(key, new QImage(mask));
    return mask;
}

} // namespace

void GradientSymbol::paint(QPainter *painter)
{
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const qreal side = std::min(width(), height());
    if (side <= 0)
        return;
    const int pixels = std::max(1, int(std::ceil(side * dpr)));
    // Drawn into a rectangle of its own, the image's pixels fill it whatever
    // its pixel ratio: the kept image is drawn as it is, not copied to set one.
    const QImage image = gradientSymbolImage(m_name, pixels, m_color1, m_color2);
    if (image.isNull())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF((width() - side) / 2, (height() - side) / 2, side, side), image);
}

} // namespace velmora
