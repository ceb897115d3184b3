#pragma once

// A circular arc stroked inside the item's square: from one fraction of the
// circle to another, measured clockwise from 12 o'clock. The track of a
// progress ring, its arc, the spinner and the sending ring are all arcs.
// Spinning is done by rotating the item, which repaints nothing. Arcs alike
// (size, fractions, stroke, colour) are drawn once and shared: a list shows
// a spinner in every row that is still loading.

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class ArcItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal from READ from WRITE setFrom NOTIFY arcChanged)
    Q_PROPERTY(qreal to READ to WRITE setTo NOTIFY arcChanged)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY arcChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY arcChanged)
    Q_PROPERTY(bool roundCap READ roundCap WRITE setRoundCap NOTIFY arcChanged)

public:
    explicit ArcItem(QQuickItem *parent = nullptr);

    qreal from() const { return m_from; }
    void setFrom(qreal v);
    qreal to() const { return m_to; }
    void setTo(qreal v);
    qreal strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(qreal v);
    QColor color() const { return m_color; }
    void setColor(const QColor &c);
    bool roundCap() const { return m_roundCap; }
    void setRoundCap(bool v);

Q_SIGNALS:
    void arcChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    QImage drawn(const QSize &pixels, qreal dpr) const;

    qreal m_from = 0;
    qreal m_to = 1;
    qreal m_strokeWidth = 1;
    QColor m_color = Qt::black;
    bool m_roundCap = false;
    qint64 m_nodeImage = 0; // the image the node shows
};

} // namespace velmora
