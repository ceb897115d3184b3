#pragma once

// A displayed formula on its own: the formula's image drawn at the item's size
// and the screen's pixel ratio, tinted in `color` when it is painted.

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class FormulaItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString formula READ formula WRITE setFormula NOTIFY formulaChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
public:
    explicit FormulaItem(QQuickItem *parent = nullptr);

    QString formula() const { return m_formula; }
    void setFormula(const QString &formula);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void formulaChanged();
    void colorChanged();

private:
    QString m_formula;
    QColor m_color = Qt::black;
};

} // namespace velmora
