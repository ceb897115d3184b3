/*
 * Computes the rectangles, angles and brightness that the drawn components need from plain sizes
 * and ratios. The functions keep no state and do not call one another, so each result depends on
 * its arguments alone. The ring fraction and the bar ratios are clamped into range instead of
 * being rejected.
 */
#include "Velmora/Components/ShapeGeometry.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace velmora {

ProgressRingGeometry progressRingGeometry(QSizeF content, qreal strokeWidth, qreal padding,
                                          std::optional<qreal> progress)
{
    ProgressRingGeometry g;
    g.inset = strokeWidth * 0.5 + padding;
    const QSizeF area(content.width() + 2 * g.inset, content.height() + 2 * g.inset);
    const qreal diameter = std::min(area.width(), area.height());
    // The shorter side sets the diameter and the circle is centred along the longer one: content
    // 20 by 30 with an inset of 4 gives an area of 28 by 38 and a circle of 28 at (0, 5).
    g.circle = QRectF((area.width() - diameter) / 2, (area.height() - diameter) / 2, diameter, diameter);
    if (progress) {
        g.startDegrees = 0;
        g.spanDegrees = std::clamp(*progress, 0.0, 1.0) * 360.0;
    } else {
        g.startDegrees = 90;
        g.spanDegrees = 0.2 * 360.0;
    }
    return g;
}

DrawerIconBars drawerIconBars(const QRectF &rect, qreal barThicknessRatio, qreal longBarInsetRatio,
                              qreal shortBarInsetRatio, qreal barCornerRadius)
{
    const qreal w = rect.width();
    const qreal h = rect.height();
    const qreal longRatio = longBarInsetRatio <= 0 ? 0 : std::min(longBarInsetRatio, 0.45);
    // Never below the long bar's ratio, so the short bar cannot come out longer than the long one.
    const qreal shortRatio = std::min(std::max(shortBarInsetRatio, longRatio), 0.9);
    const qreal thickness = std::max(std::min(h / 3, h * barThicknessRatio), 1.0);
    // The same gap lies above, between and below the bars: height 24 and thickness 3 give a gap of
    // 6, with bars at 6 and 15.
    const qreal gap = std::max((h - 2 * thickness) / 3, 0.0);
    const qreal longInset = w * longRatio;
    const qreal shortInset = w * shortRatio;

    DrawerIconBars bars;
    bars.cornerRadius = std::min(thickness / 2, barCornerRadius);
    bars.longBar = QRectF(rect.x() + longInset, rect.y() + gap, std::max(w - 2 * longInset, 0.0), thickness);
    bars.shortBar = QRectF(rect.x() + longInset, rect.y() + 2 * gap + thickness,
                           std::max(w - longInset - shortInset, 0.0), thickness);
    return bars;
}

qreal shimmerBrightness(qreal phase, qreal width, qreal waveWidth, qreal intensity)
{
    const qreal d = waveWidth;
    const qreal mid = width / 2;
    // The first crest runs from -d at phase 0 to width + d at phase 1, so it starts and ends
    // outside the view.
    const qreal band = (width + 2 * d) * phase - d;
    qreal sum = 0;
    for (qreal centre : {band, band + 1.5 * d, band + 3 * d}) {
        const qreal t = std::abs(mid - centre);
        // A waveWidth of zero fails this test too, which keeps the division below from dividing by
        // zero.
        if (d > t)
            sum += 0.5 + 0.5 * std::cos(M_PI * t / d);
    }
    return std::min(2 * intensity, sum * intensity);
}

} // namespace velmora
