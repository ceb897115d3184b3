#pragma once

// A paragraph drawn in the colours of a gradient running from the top-leading
// to the bottom-trailing corner of the item: the text wraps within the width
// and is centred; only the letters show the gradient. Drawn with QPainter,
// so every scene-graph backend shows it alike.

#include <QColor>
#include <QFont>
#include <QList>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace velmora::tour {

class GradientParagraph : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY changed)
    Q_PROPERTY(QList<QColor> colors READ colors WRITE setColors NOTIFY changed)

public:
    explicit GradientParagraph(QQuickItem *parent = nullptr);

    const QString &text() const { return m_text; }
    void setText(const QString &text);
    const QFont &font() const { return m_font; }
    void setFont(const QFont &font);
    const QList<QColor> &colors() const { return m_colors; }
    void setColors(const QList<QColor> &colors);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void changed();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void updateImplicitSize();
    QRectF textBounds(qreal width) const;

    QString m_text;
    QFont m_font;
    QList<QColor> m_colors;
};

} // namespace velmora::tour
