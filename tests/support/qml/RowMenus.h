#pragma once

// A row's context menu opened with the right button as a user does it: the
// button is held for a frame before it is let go, so that a row whose own
// button takes the right button (and would click with it) shows it.

#include "support/qml/QmlHarness.h"

#include <QTest>

namespace velmora::test {

struct RightClick {
    bool rowPressed = false; // while the button was held
    QObject *menu = nullptr; // the row's own menu
};

inline RightClick rightClickRow(QmlHarness &h, QQuickItem *row)
{
    RightClick result;
    for (QObject *child : row->findChildren<QObject *>())
        if (child->inherits("QQuickMenu"))
            result.menu = child;
    h.waitForFrame();
    const QPoint at = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
    QTest::mousePress(h.window(), Qt::RightButton, Qt::NoModifier, at);
    h.settle();
    result.rowPressed = row->property("pressed").toBool();
    QTest::mouseRelease(h.window(), Qt::RightButton, Qt::NoModifier, at);
    h.settle();
    return result;
}

} // namespace velmora::test
