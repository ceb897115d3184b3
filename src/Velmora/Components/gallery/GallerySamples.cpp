/*
 * Paints a landscape of sky, sun and two ranges of hills at a requested size and returns it as PNG
 * bytes. Finished images are kept in a table for the life of the process, shared by all instances,
 * so a repeated request skips both painting and encoding.
 */
#include "GallerySamples.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace velmora::gallery {

QByteArray GallerySamples::landscape(int w, int h, int variant) const
{
    // Painted and encoded once: opening a page times its components, not the samples.
    static QHash<QString, QByteArray> made;
    // Variants fold onto three palettes, so 1, 4 and -1 share one entry.
    const QString key = QStringLiteral("%1x%2/%3").arg(w).arg(h).arg(std::abs(variant) % 3);
    if (const auto found = made.constFind(key); found != made.constEnd())
        return *found;
    static const QColor skies[][2] = {{"#ffb37a", "#6a5acd"}, {"#9ad0ff", "#e8f4ff"}, {"#1d2671", "#c33764"}};
    const auto &sky = skies[std::abs(variant) % 3];
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, h);
    // The second colour of a pair is the top of the sky, the first the bottom.
    g.setColorAt(0, sky[1]);
    g.setColorAt(1, sky[0]);
    // Covers every pixel, which matters because a new QImage starts with uninitialised contents.
    p.fillRect(image.rect(), g);
    p.setBrush(QColor(255, 244, 214));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(w * 0.7, h * 0.38), w * 0.08, w * 0.08);
    QPainterPath far;
    far.moveTo(0, h * 0.7);
    far.cubicTo(w * 0.25, h * 0.45, w * 0.45, h * 0.8, w * 0.7, h * 0.55);
    far.cubicTo(w * 0.85, h * 0.45, w * 0.95, h * 0.6, w, h * 0.58);
    far.lineTo(w, h);
    far.lineTo(0, h);
    // Slightly transparent, so the sky tints the far hills; the near ones are painted over them
    // opaque.
    p.fillPath(far, QColor(60, 52, 110, 200));
    QPainterPath near;
    near.moveTo(0, h * 0.85);
    near.cubicTo(w * 0.3, h * 0.7, w * 0.6, h * 0.95, w, h * 0.78);
    near.lineTo(w, h);
    near.lineTo(0, h);
    p.fillPath(near, QColor(30, 28, 60));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    made.insert(key, bytes);
    return bytes;
}

} // namespace velmora::gallery
