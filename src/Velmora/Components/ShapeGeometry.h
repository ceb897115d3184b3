#pragma once

// Geometry of the kit's drawn shapes and effects, as plain functions so that
// the numbers are tested without a window: the progress ring around a symbol,
// the two-bar drawer icon, and the brightness of the shimmer's travelling crests.

#include <QRectF>
#include <QSizeF>

#include <optional>

namespace velmora {

struct ProgressRingGeometry {
    // Space added on every side of the content.
    qreal inset = 0;
    // The circle the stroke is centred on, in the padded area's coordinates.
    QRectF circle;
    // Where the arc starts and how far it runs, in degrees clockwise from 12
    // o'clock. Without a fraction: one fifth of the circle from 3 o'clock
    // (the spinner, turned by its rotation).
    qreal startDegrees = 0;
    qreal spanDegrees = 0;
};

// content: the size of what the ring surrounds. The stroke is centred on the
// circle's outline, so it ends `padding` away from the content.
ProgressRingGeometry progressRingGeometry(QSizeF content, qreal strokeWidth, qreal padding,
                                          std::optional<qreal> progress);

struct DrawerIconBars {
    QRectF longBar;
    QRectF shortBar;
    qreal cornerRadius = 0;
};

// Two rounded bars in rect: a long one and, below it, a shorter one starting
// at the same left edge. Ratios are clamped as the icon's design allows.
DrawerIconBars drawerIconBars(const QRectF &rect, qreal barThicknessRatio, qreal longBarInsetRatio,
                              qreal shortBarInsetRatio, qreal barCornerRadius);

// The brightness the shimmer adds to a view of the given width at a phase of
// its cycle (0..1): three crests of half-width waveWidth travel across the
// view; each adds up to intensity when it passes the view's midpoint.
qreal shimmerBrightness(qreal phase, qreal width, qreal waveWidth, qreal intensity);

} // namespace velmora
