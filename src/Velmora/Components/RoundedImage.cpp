/*
 * Decodes an image on a worker thread and paints it with rounded corners. A change of source, fill
 * mode or source size runs load, which drops the old image, starts decode and takes the result
 * back on the application's thread; a change of radius only repaints. m_generation numbers the
 * loads, so a late result can't replace a newer one.
 */
#include "Velmora/Components/RoundedImage.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QQuickWindow>
#include <QtConcurrent/QtConcurrentRun>

namespace velmora {

RoundedImage::RoundedImage(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void RoundedImage::setSource(const QUrl &source)
{
    if (source == m_source)
        return;
    m_source = source;
    Q_EMIT sourceChanged();
    load();
}

void RoundedImage::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    Q_EMIT radiusChanged();
    update();
}

void RoundedImage::setFillMode(FillMode mode)
{
    if (mode == m_fillMode)
        return;
    m_fillMode = mode;
    Q_EMIT fillModeChanged();
    load();
}

void RoundedImage::setSourceSize(const QSize &size)
{
    if (size == m_sourceSize)
        return;
    m_sourceSize = size;
    Q_EMIT sourceSizeChanged();
    load();
}

qreal RoundedImage::aspectRatio() const
{
    // A height of 0 gives 1 instead of a division by zero.
    const QSize size = m_imageSize.isEmpty() ? m_image.size() : m_imageSize;
    return size.height() > 0 ? qreal(size.width()) / size.height() : 1.0;
}

void RoundedImage::setStatus(Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

void RoundedImage::componentComplete()
{
    // The base call comes first because it makes isComponentComplete true. Until then load returns
    // at once, so the properties set at creation lead to one decode, not one each.
    QQuickPaintedItem::componentComplete();
    load();
}

QImage RoundedImage::decode(const QUrl &url, QSize box, FillMode mode)
{
    QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    // QImageReader takes resource paths as ":/a.png", not "qrc:/a.png". Other schemes leave the
    // path empty and end in Status::Error.
    if (path.isEmpty() && url.scheme() == QLatin1String("qrc"))
        path = QLatin1Char(':') + url.path();
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && !box.isEmpty()) {
        // A 4000x3000 file and a 400x400 box give 400x300 for Fit and 533x400 for Crop, which
        // still covers the box.
        QSize scaled = full.scaled(box, mode == FillMode::Crop ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
        // Never larger than the file.
        if (scaled.width() < full.width() && scaled.height() < full.height())
            reader.setScaledSize(scaled);
    }
    return reader.read();
}

void RoundedImage::load()
{
    if (!isComponentComplete())
        return;
    // Makes the results of earlier loads stale; their decodes are not stopped, only dropped on
    // arrival.
    const quint64 generation = ++m_generation;
    m_image = QImage();
    m_imageSize = QSize();
    update();
    if (m_source.isEmpty()) {
        setStatus(Status::Null);
        return;
    }
    setStatus(Status::Loading);
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // 200x100 points at a ratio of 2 ask for 400x200 pixels; an empty size decodes the file in
    // full.
    const QSize box = m_sourceSize.isEmpty() ? QSize() : m_sourceSize * ratio;
    const QUrl url = m_source;
    const FillMode mode = m_fillMode;
    QPointer<RoundedImage> self(this);
    auto future = QtConcurrent::run([url, box, mode] { return decode(url, box, mode); });
    // The continuation runs in the application's context: the item may be
    // gone when the work ends (self tells), and a context that dies first
    // leaves Qt's continuation without one.
    future.then(QCoreApplication::instance(), [self, generation](QImage image) {
        if (!self || generation != self->m_generation)
            return;
        // The image goes in before the status, since statusChanged also announces aspectRatio.
        self->m_image = std::move(image);
        self->setStatus(self->m_image.isNull() ? Status::Error : Status::Ready);
        self->update();
    });
}

void RoundedImage::paint(QPainter *painter)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    const QRectF bounds(0, 0, width(), height());
    const QSizeF imageSize = m_image.size();
    QRectF target;
    QRectF source(QPointF(0, 0), imageSize);
    if (m_fillMode == FillMode::Crop) {
        target = bounds;
        // The largest centred part of the image with the item's shape: a 400x400 image in a
        // 200x100 item shows 400x200 from (0, 100).
        const QSizeF shown = bounds.size().scaled(imageSize, Qt::KeepAspectRatio);
        source = QRectF(QPointF((imageSize.width() - shown.width()) / 2, (imageSize.height() - shown.height()) / 2),
                        shown);
    } else {
        // The same image fitted is 100x100, placed at (50, 0).
        const QSizeF fitted = imageSize.scaled(bounds.size(), Qt::KeepAspectRatio);
        target = QRectF(QPointF((bounds.width() - fitted.width()) / 2, (bounds.height() - fitted.height()) / 2),
                        fitted);
    }
    // The image as the brush of a rounded rectangle: smooth corners, where a
    // clip path would cut them hard.
    QTransform transform;
    // These apply to a point in reverse order: the source corner moves to the origin, is scaled
    // (200/400 = 0.5 in the crop example), then moves to the target.
    transform.translate(target.x(), target.y());
    transform.scale(target.width() / source.width(), target.height() / source.height());
    transform.translate(-source.x(), -source.y());
    QBrush brush(m_image);
    brush.setTransform(transform);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush);
    painter->drawRoundedRect(target, m_radius, m_radius);
}

} // namespace velmora
