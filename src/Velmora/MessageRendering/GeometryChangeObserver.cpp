/*
 * Both setters lead to observe, which compares the current height with a table shared by all
 * observers, so a message's record outlives the view that reported it.
 */
#include "Velmora/MessageRendering/GeometryChangeObserver.h"

#include "Velmora/Notifications/NotificationBus.h"

#include <QTimer>

namespace velmora {

GeometryChangeObserver::GeometryChangeObserver(QObject *parent) : QObject(parent) {}

QHash<QUuid, qreal> &GeometryChangeObserver::lastHeights()
{
    static QHash<QUuid, qreal> heights;
    return heights;
}

void GeometryChangeObserver::setMessageId(const QString &id)
{
    const QUuid uuid(id);
    if (uuid == m_messageId)
        return;
    m_messageId = uuid;
    Q_EMIT messageIdChanged();
    observe();
}

void GeometryChangeObserver::setHeight(qreal height)
{
    if (height == m_height)
        return;
    m_height = height;
    Q_EMIT heightChanged();
    observe();
}

void GeometryChangeObserver::observe()
{
    // The two properties may arrive in either order; nothing is recorded until both are set, -1
    // being the unset height.
    if (m_messageId.isNull() || m_height < 0)
        return;
    QHash<QUuid, qreal> &heights = lastHeights();
    auto it = heights.find(m_messageId);
    if (it == heights.end()) {
        heights.insert(m_messageId, m_height);
        return;
    }
    if (m_height <= *it)
        return;
    *it = m_height;
    const QUuid id = m_messageId;
    // The id is captured by value and the bus is the timer's context, so the announcement does not
    // depend on this observer still existing.
    QTimer::singleShot(0, &NotificationBus::shared(), [id] { Q_EMIT NotificationBus::shared().messageViewHeightChange(id); });
}

} // namespace velmora
