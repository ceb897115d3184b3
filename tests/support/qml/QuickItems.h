#pragma once

// Finding the items of a window that tests and benchmarks did not load
// through QmlHarness (a window a controller made itself), and what they show.

#include <QQuickItem>

namespace velmora::test {

// The first item below item (or item itself) with that objectName; with
// visibleOnly, hidden items and what they hold are passed over.
inline QQuickItem *findItem(QQuickItem *item, const QString &name, bool visibleOnly = false)
{
    if (!item || (visibleOnly && !item->isVisible()))
        return nullptr;
    if (item->objectName() == name)
        return item;
    const auto children = item->childItems();
    for (QQuickItem *child : children)
        if (QQuickItem *found = findItem(child, name, visibleOnly))
            return found;
    return nullptr;
}

// The whole text a streaming text view (PrintingText) shows: it keeps no
// text property of its own, its model's source holds the text.
inline QString shownText(QQuickItem *view)
{
    QVariant text;
    QMetaObject::invokeMethod(view, "plainText", Q_RETURN_ARG(QVariant, text));
    return text.toString();
}

} // namespace velmora::test
