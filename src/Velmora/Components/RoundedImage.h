#pragma once

// An image file drawn with rounded corners: decoded off the main thread at
// the size it is shown (sourceSize, in points, times the window's pixel
// ratio), then fitted into the item (aspect kept, the whole image shown) or
// cropped to fill it. The corners round the drawn image itself, also for a
// fitted image narrower than the item. Until the image is there, status says
// Loading; a file that is no image says Error.

#include <QImage>
#include <QQuickPaintedItem>
#include <QSize>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class RoundedImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(FillMode fillMode READ fillMode WRITE setFillMode NOTIFY fillModeChanged)
    Q_PROPERTY(QSize sourceSize READ sourceSize WRITE setSourceSize NOTIFY sourceSizeChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    // The decoded image's aspect ratio (width / height); 1 before it is there.
    Q_PROPERTY(qreal aspectRatio READ aspectRatio NOTIFY statusChanged)

public:
    enum class FillMode { Fit, Crop };
    Q_ENUM(FillMode)
    enum class Status { Null, Loading, Ready, Error };
    Q_ENUM(Status)

    explicit RoundedImage(QQuickItem *parent = nullptr);

    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    FillMode fillMode() const { return m_fillMode; }
    void setFillMode(FillMode mode);
    QSize sourceSize() const { return m_sourceSize; }
    void setSourceSize(const QSize &size);
    Status status() const { return m_status; }
    qreal aspectRatio() const;

    void paint(QPainter *painter) override;

    // Reads the file at url decoded to at most `box` pixels (empty: as it is),
    // keeping its aspect; cropping keeps the short side at least the box's.
    static QImage decode(const QUrl &url, QSize box, FillMode mode);

Q_SIGNALS:
    void sourceChanged();
    void radiusChanged();
    void fillModeChanged();
    void sourceSizeChanged();
    void statusChanged();

protected:
    void componentComplete() override;

private:
    void load();
    void setStatus(Status status);

    QUrl m_source;
    qreal m_radius = 8;
    FillMode m_fillMode = FillMode::Fit;
    QSize m_sourceSize;
    Status m_status = Status::Null;
    QImage m_image;
    QSize m_imageSize; // of the file, for the aspect before a smaller decode
    quint64 m_generation = 0;
};

} // namespace velmora
