#pragma once

// The part of an item that the Flickable around it shows: the nearest
// Flickable up its parents, its visible area in the item's coordinates, and a
// call whenever that area may have moved (the Flickable scrolled or changed
// its height, or an item between the two moved).
//
// Main thread.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>

#include <functional>
#include <optional>
#include <utility>

namespace velmora {

class VisibleRange : public QObject {
    Q_OBJECT
public:
    VisibleRange(QQuickItem *item, std::function<void()> moved);
    ~VisibleRange() override;

    // Looks for the Flickable again (the item has another parent or scene).
    void find();
    // Follows none until the next find.
    void clear();
    // The Flickable around, when there is one.
    QQuickItem *flickable() const { return m_flickable; }
    // Its visible area, top and bottom, in the item's coordinates; nothing
    // without a Flickable.
    std::optional<std::pair<qreal, qreal>> area() const;

private:
    Q_SLOT void onMoved() { m_moved(); }
    void disconnectAll();

    QQuickItem *m_item;
    std::function<void()> m_moved;
    QPointer<QQuickItem> m_flickable;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace velmora
