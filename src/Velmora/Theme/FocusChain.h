#pragma once

// The Tab order as QML sees it: the first control of a part of a window (a
// page pushed on a stack, a sheet's content), to give it the keyboard.
//
//     FocusChain.focusFirst(page)   // the page's first text field, else its first control

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class FocusChain : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The item inside scope (a page, a sheet) that takes the keyboard when
    // it opens: its first text field in the Tab order, else its first
    // control shown; null when it has none.
    Q_INVOKABLE static QQuickItem *firstItem(QQuickItem *scope);
    // Gives the keyboard focus to firstItem(scope); false when there is none.
    Q_INVOKABLE static bool focusFirst(QQuickItem *scope);
    // Whether item is shown and can take the focus: it and every item
    // around it visible, and it enabled.
    Q_INVOKABLE static bool canTakeFocus(QQuickItem *item);
    // A control that takes the focus for itself, not a scope that holds it
    // for the items in it.
    static bool isControl(const QQuickItem *item);
    // Whether item lies in a row of a list that is one stop of the Tab order
    // (a ListView or GridView with activeFocusOnTab) other than the row the
    // keyboard is on: Tab passes over the other rows' controls.
    static bool isInOtherRow(const QQuickItem *item);
    // The innermost such list that item is (or lies in), if any.
    static QQuickItem *oneStopListOf(const QQuickItem *item);
};

} // namespace velmora
