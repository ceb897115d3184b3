#pragma once

// Text and symbols filled with a two-colour gradient (the model names and the
// fallback model icon). Drawn with QPainter, so they look the same under
// every scene-graph backend, the software one included.

#include <QColor>
#include <QFont>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class GradientText : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(QColor color1 READ color1 WRITE setColor1 NOTIFY colorsChanged)
    Q_PROPERTY(QColor color2 READ color2 WRITE setColor2 NOTIFY colorsChanged)

public:
    explicit GradientText(QQuickItem *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    QColor color1() const { return m_color1; }
    void setColor1(const QColor &c);
    QColor color2() const { return m_color2; }
    void setColor2(const QColor &c);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void textChanged();
    void fontChanged();
    void colorsChanged();

private:
    void updateImplicitSize();

    QString m_text;
    QFont m_font;
    QColor m_color1 = Qt::black;
    QColor m_color2 = Qt::black;
};

// A symbol of the icon catalogue filled from color1 at the top-leading corner
// to color2 at the bottom-trailing corner, fitted into the item.
class GradientSymbol : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color1 READ color1 WRITE setColor1 NOTIFY colorsChanged)
    Q_PROPERTY(QColor color2 READ color2 WRITE setColor2 NOTIFY colorsChanged)

public:
    explicit GradientSymbol(QQuickItem *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    QColor color1() const { return m_color1; }
    void setColor1(const QColor &c);
    QColor color2() const { return m_color2; }
    void setColor2(const QColor &c);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void nameChanged();
    void colorsChanged();

private:
    QString m_name;
    QColor m_color1 = Qt::black;
    QColor m_color2 = Qt::black;
};

} // namespace velmora
