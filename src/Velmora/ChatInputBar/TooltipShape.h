#pragma once

// The outline of a tooltip bubble: a rounded body with a triangular arrow on
// one edge, pointing out of the middle of that edge. With no edge (or an
// edge value that is not exactly one side) the body fills the whole rectangle
// and no arrow is drawn.

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class TooltipShape : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int arrowEdge READ arrowEdge WRITE setArrowEdge NOTIFY shapeChanged)
    Q_PROPERTY(qreal arrowWidth READ arrowWidth WRITE setArrowWidth NOTIFY shapeChanged)
    Q_PROPERTY(qreal arrowHeight READ arrowHeight WRITE setArrowHeight NOTIFY shapeChanged)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY shapeChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY shapeChanged)

public:
    // Edge set values (as Qt::Edge): one side, or 0 for none.
    enum Edge { None = 0, Top = Qt::TopEdge, Leading = Qt::LeftEdge, Trailing = Qt::RightEdge, Bottom = Qt::BottomEdge };
    Q_ENUM(Edge)

    explicit TooltipShape(QQuickItem *parent = nullptr);

    static QPainterPath outline(const QRectF &rect, int arrowEdge, qreal arrowWidth, qreal arrowHeight,
                                qreal cornerRadius);
    // Whether a bubble for a target whose top is at that window position goes
    // below it (arrow on top): targets nearer the window's top than 400.
    Q_INVOKABLE static bool placeBelow(qreal targetTopInWindow) { return targetTopInWindow < 400; }

    int arrowEdge() const { return m_arrowEdge; }
    void setArrowEdge(int edge);
    qreal arrowWidth() const { return m_arrowWidth; }
    void setArrowWidth(qreal width);
    qreal arrowHeight() const { return m_arrowHeight; }
    void setArrowHeight(qreal height);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void shapeChanged();

private:
    int m_arrowEdge = Bottom;
    qreal m_arrowWidth = 12;
    qreal m_arrowHeight = 8;
    qreal m_cornerRadius = 8;
    QColor m_color = Qt::white;
};

} // namespace velmora
