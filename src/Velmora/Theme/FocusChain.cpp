/*
 * Walks Qt's Tab chain from a scope item to pick where the keyboard should land. firstItem()
 * filters the stops through canTakeFocus(), isControl() and isInOtherRow(), and focusFirst()
 * forces focus onto the result. Nothing is cached: answers come from the live item tree, so they
 * hold only until visibility, size or a list's current row changes.
 */
#include "Velmora/Theme/FocusChain.h"

namespace velmora {

namespace {

bool isTextField(const QQuickItem *item)
{
    return (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
        && !item->property("readOnly").toBool();
}

} // namespace

bool FocusChain::isControl(const QQuickItem *item)
{
    return !item->inherits("QQuickFocusScope") && !item->inherits("QQuickPopupItem");
}

QQuickItem *FocusChain::oneStopListOf(const QQuickItem *item)
{
    // Starts at item itself, so a list passed in yields itself.
    for (const QQuickItem *i = item; i; i = i->parentItem())
        if (i->inherits("QQuickItemView") && i->activeFocusOnTab())
            return const_cast<QQuickItem *>(i);
    return nullptr;
}

bool FocusChain::isInOtherRow(const QQuickItem *item)
{
    // A row is a child of its view's content item; a list inside a row (a
    // reply's sources) is part of that row.
    for (const QQuickItem *row = item; row && row->parentItem(); row = row->parentItem()) {
        const QQuickItem *view = row->parentItem()->parentItem();
        if (!view || !view->inherits("QQuickItemView") || !view->activeFocusOnTab())
            continue;
        // With no current item, every row counts as another row.
        if (row != view->property("currentItem").value<QQuickItem *>())
            return true;
    }
    return false;
}

bool FocusChain::canTakeFocus(QQuickItem *item)
{
    if (!item || !item->isEnabled() || item->width() <= 0 || item->height() <= 0)
        return false;
    for (const QQuickItem *i = item; i; i = i->parentItem())
        if (!i->isVisible())
            return false;
    return true;
}

QQuickItem *FocusChain::firstItem(QQuickItem *scope)
{
    if (!scope)
        return nullptr;
    QQuickItem *first = nullptr;
    QQuickItem *item = scope;
    // The cap ends the walk when the chain loops inside scope without a usable item, since first
    // then stays null and cannot reveal the loop.
    for (int steps = 0; steps < 1000; ++steps) {
        item = item->nextItemInFocusChain(true);
        if (!item || item == scope || !scope->isAncestorOf(item))
            break;
        if (!canTakeFocus(item) || !isControl(item) || isInOtherRow(item))
            continue;
        // An editable field wins even after a control was remembered: button, button, field
        // returns the field.
        if (isTextField(item))
            return item;
        if (!first)
            first = item;
        else if (item == first)
            break; // round the chain once
    }
    return first;
}

bool FocusChain::focusFirst(QQuickItem *scope)
{
    QQuickItem *item = firstItem(scope);
    if (!item)
        return false;
    item->forceActiveFocus(Qt::TabFocusReason);
    return true;
}

} // namespace velmora
