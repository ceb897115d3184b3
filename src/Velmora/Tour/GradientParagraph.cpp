/*
 * Draws wrapped, centred text with a gradient as its pen and reports the size that the text needs.
 * Measuring and painting use the same flags and font, so the implicit height fits the lines that
 * are drawn. The setters that affect layout measure again before they signal and repaint; a change
 * of width measures the height again.
 */
#include "Velmora/Tour/GradientParagraph.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace velmora::tour {

namespace {
constexpr int kFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
} // namespace

GradientParagraph::GradientParagraph(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void GradientParagraph::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    updateImplicitSize();
    Q_EMIT changed();
    update();
}

void GradientParagraph::setFont(const QFont &font)
{
    if (m_font == font)
        return;
    m_font = font;
    updateImplicitSize();
    Q_EMIT changed();
    update();
}

void GradientParagraph::setColors(const QList<QColor> &colors)
{
    if (m_colors == colors)
        return;
    m_colors = colors;
    Q_EMIT changed();
    update();
}

QRectF GradientParagraph::textBounds(qreal width) const
{
    // The height of 1e6 leaves room for any number of lines, and the width is kept at 1 or more
    // for an item not laid out yet.
    return QFontMetricsF(m_font).boundingRect(QRectF(0, 0, std::max(width, 1.0), 1e6), kFlags, m_text);
}

void GradientParagraph::updateImplicitSize()
{
    // At this width practically only explicit line breaks split the text, which gives its natural
    // width.
    const QRectF unwrapped = textBounds(1e6);
    setImplicitWidth(std::ceil(unwrapped.width()));
    setImplicitHeight(std::ceil(textBounds(width() > 0 ? width() : unwrapped.width()).height()));
}

void GradientParagraph::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width())
        setImplicitHeight(std::ceil(textBounds(newGeometry.width()).height()));
}

void GradientParagraph::paint(QPainter *painter)
{
    if (m_text.isEmpty())
        return;
    QLinearGradient gradient(boundingRect().topLeft(), boundingRect().bottomRight());
    const QList<QColor> colors = m_colors.isEmpty() ? QList<QColor>{Qt::black} : m_colors;
    // Stops are spread evenly: three colours sit at 0, 0.5 and 1. A single colour is handled
    // apart, as the division would be 0 by 0.
    for (qsizetype i = 0; i < colors.size(); ++i)
        gradient.setColorAt(colors.size() == 1 ? 0 : qreal(i) / qreal(colors.size() - 1), colors.at(i));
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setFont(m_font);
    painter->setPen(QPen(QBrush(gradient), 1));
    painter->drawText(boundingRect(), kFlags, m_text);
}

} // namespace velmora::tour
