#pragma once

// A vector logo of the gallery's provider logos (":/velmora/gallery/providers/
// <name>.svg" for the image name "providers/<name>"), fitted into the item
// with its proportions kept: a logo that is not square is letterboxed, never
// stretched. Parts drawn in "currentColor" take `color`.

#include <QByteArray>
#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class QPainter;

namespace velmora::assets {

class LogoImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(bool found READ found NOTIFY nameChanged)

public:
    explicit LogoImage(QQuickItem *parent = nullptr);

    const QString &name() const { return m_name; }
    void setName(const QString &name);
    const QColor &color() const { return m_color; }
    void setColor(const QColor &color);
    bool found() const { return !m_svg.isEmpty(); }

    void paint(QPainter *painter) override;
    // Draws svg (its currentColor as color) into target, proportions kept, centred.
    static void render(QPainter &painter, const QByteArray &svg, const QColor &color, const QRectF &target);
    static QString resourcePath(const QString &name);

Q_SIGNALS:
    void nameChanged();
    void colorChanged();

private:
    QString m_name;
    QColor m_color = Qt::black;
    QByteArray m_svg;
};

} // namespace velmora::assets
