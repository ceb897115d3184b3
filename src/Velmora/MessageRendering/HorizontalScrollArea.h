#pragma once

// A strip that scrolls its content sideways (code that does not wrap, wide
// formulas). A wheel or touchpad movement that is mostly horizontal scrolls
// it; any other is left to the view around it, so that the message list
// scrolls on when the pointer crosses a code block. Its children are placed
// at -contentX.

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class HorizontalScrollArea : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal contentX READ contentX WRITE setContentX NOTIFY contentXChanged)
    Q_PROPERTY(qreal contentWidth READ contentWidth WRITE setContentWidth NOTIFY contentWidthChanged)
public:
    explicit HorizontalScrollArea(QQuickItem *parent = nullptr);

    qreal contentX() const { return m_contentX; }
    void setContentX(qreal x);
    qreal contentWidth() const { return m_contentWidth; }
    void setContentWidth(qreal width);

Q_SIGNALS:
    void contentXChanged();
    void contentWidthChanged();

protected:
    void wheelEvent(QWheelEvent *event) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    qreal m_contentX = 0;
    qreal m_contentWidth = 0;
};

} // namespace velmora
