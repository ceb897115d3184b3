/*
 * Follows the Flickable around an item and maps its viewport into the item's coordinates. find()
 * drops the old connections before it makes new ones; their signals only run the callback, and
 * area() computes its answer afresh at each call.
 */
#include "Velmora/MessageRendering/VisibleRange.h"

namespace velmora {

VisibleRange::VisibleRange(QQuickItem *item, std::function<void()> moved)
    : QObject(item), m_item(item), m_moved(std::move(moved))
{
}

VisibleRange::~VisibleRange()
{
    disconnectAll();
}

void VisibleRange::disconnectAll()
{
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
}

void VisibleRange::clear()
{
    disconnectAll();
    m_flickable = nullptr;
}

void VisibleRange::find()
{
    clear();
    QQuickItem *flickable = m_item->parentItem();
    while (flickable && !flickable->inherits("QQuickFlickable"))
        flickable = flickable->parentItem();
    if (!flickable)
        return;
    m_flickable = flickable;
    // Its scroll and size, and every move of the items between it and here
    // (rows above that change their height) move the visible area.
    for (QQuickItem *item = m_item->parentItem(); item && item != flickable; item = item->parentItem())
        m_connections.append(connect(item, &QQuickItem::yChanged, this, &VisibleRange::onMoved));
    // Connected by name, since the Flickable is held as a plain QQuickItem, which has no
    // contentYChanged.
    m_connections.append(connect(flickable, SIGNAL(contentYChanged()), this, SLOT(onMoved())));
    m_connections.append(connect(flickable, &QQuickItem::heightChanged, this, &VisibleRange::onMoved));
}

std::optional<std::pair<qreal, qreal>> VisibleRange::area() const
{
    if (!m_flickable)
        return std::nullopt;
    // For an item 500 below the content's top, a contentY of 800 and a height of 600 give 300 to
    // 900.
    const QRectF seen = m_item->mapRectFromItem(m_flickable, QRectF(0, 0, m_flickable->width(), m_flickable->height()));
    return std::pair{seen.top(), seen.bottom()};
}

} // namespace velmora
