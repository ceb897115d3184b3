/*
 * Paints an arc into an image and shows that image through a scene graph node. A changed property
 * or size only requests an update; updatePaintNode then works out the pixel size and asks drawn
 * for the image, which comes from a process-wide cache or is painted and added to it. The image's
 * cache key tells whether the existing node can stay.
 */
#include "Velmora/Components/ArcItem.h"

#include "Velmora/Components/ImageNode.h"

#include <QCache>
#include <QMutex>
#include <QPainter>
#include <QQuickWindow>

#include <QtMath>

#include <algorithm>

namespace velmora {

namespace {

// The arcs drawn so far, by everything that shapes them. The scene graph
// asks for them while the main thread waits (one window at a time), the
// mutex is for any other case.
struct ArcImages {
    QMutex mutex;
    // Each image is inserted at the default cost of 1, so at most 64 are kept and the least
    // recently used goes first.
    QCache<QString, QImage> images{64};
};

ArcImages &arcImages()
{
    static ArcImages cache;
    return cache;
}

} // namespace

ArcItem::ArcItem(QQuickItem *parent) : QQuickItem(parent)
{
    // Without this flag the scene graph would not call updatePaintNode.
    setFlag(ItemHasContents);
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

QImage ArcItem::drawn(const QSize &pixels, qreal dpr) const
{
    const qreal from = std::clamp(m_from, 0.0, 1.0);
    const qreal to = std::clamp(m_to, 0.0, 1.0);
    // A null image stands for nothing to draw. An arc does not wrap past 12 o'clock: from 0.9 to
    // 0.1 is empty.
    if (to <= from || m_strokeWidth <= 0 || m_color.alpha() == 0 || pixels.isEmpty())
        return {};
    const QString key = QStringLiteral("%1x%2@%3 %4-%5 %6 %7 %8")
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(dpr)
                            .arg(from)
                            .arg(to)
                            .arg(m_strokeWidth)
                            .arg(m_color.rgba64().toArgb32())
                            .arg(m_roundCap);
    ArcImages &cache = arcImages();
    QMutexLocker lock(&cache.mutex);
    // The copy is taken under the lock, as another insertion may delete the cached object. It
    // shares the pixels and the cache key.
    if (const QImage *known = cache.images.object(key))
        return *known;
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    const qreal w = pixels.width() / dpr;
    const qreal h = pixels.height() / dpr;
    const qreal side = std::min(w, h);
    const qreal half = m_strokeWidth / 2;
    // Inset by half the stroke so that its outer edge touches the centred square: a 40 by 24 item
    // with stroke 4 gives a 20 by 20 circle at (10, 2).
    const QRectF circle((w - side) / 2 + half, (h - side) / 2 + half, side - m_strokeWidth, side - m_strokeWidth);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_color, m_strokeWidth, Qt::SolidLine, m_roundCap ? Qt::RoundCap : Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    // A full turn is drawn as a closed ellipse, which has no ends to cap.
    if (to - from >= 1.0) {
        painter.drawEllipse(circle);
    } else {
        // QPainter counts 1/16 degrees counter-clockwise from 3 o'clock.
        const int start = qRound((90.0 - from * 360.0) * 16);
        // Negative means clockwise: from 0.25 to 0.5 starts at 0, which is 3 o'clock, and spans
        // -1440, a quarter turn to 6 o'clock.
        const int span = -qRound((to - from) * 360.0 * 16);
        painter.drawArc(circle, start, span);
    }
    // Painting must end before the image is copied: a copy made under an active painter is a deep
    // one with another cache key.
    painter.end();
    cache.images.insert(key, new QImage(image));
    return image;
}

void ArcItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode *ArcItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Rounded up to whole pixels, then divided back for the node's rectangle so pixels are not
    // stretched: width 15 at ratio 1.5 gives 23 pixels, shown 15.33 wide.
    const QSize pixels(qCeil(width() * dpr), qCeil(height() * dpr));
    const QImage image = window() ? drawn(pixels, dpr) : QImage();
    // A node holds the image it was made for; another arc gets a new one.
    QSGNode *node = imageNode(this, old, image, old && m_nodeImage == image.cacheKey(),
                              QRectF(0, 0, pixels.width() / dpr, pixels.height() / dpr));
    // A null image has key 0, the same as the member's initial value.
    m_nodeImage = image.cacheKey();
    return node;
}

} // namespace velmora
