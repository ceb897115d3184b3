/*
 * Serves a flat list of cards to QML that can only grow, either by a new card or by a taller last
 * one, and announces each change through the model's signals.
 */
#include "Velmora/Playgrounds/ScrollAnchorItems.h"

namespace velmora::playgrounds {

ScrollAnchorItems::ScrollAnchorItems(QObject *parent) : QAbstractListModel(parent)
{
    // Uses ids 0 to 4, so m_nextId has to start at 5 for ids to stay unique.
    for (int id = 0; id < 5; ++id)
        m_items.append({id, 100});
}

int ScrollAnchorItems::rowCount(const QModelIndex &parent) const
{
    // Items have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant ScrollAnchorItems::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const Item &item = m_items.at(index.row());
    switch (role) {
    case IdRole:
        return item.id;
    case HeightRole:
        return item.height;
    case HueRole:
        return hue(item.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> ScrollAnchorItems::roleNames() const
{
    return {{IdRole, "itemId"}, {HeightRole, "itemHeight"}, {HueRole, "hue"}};
}

void ScrollAnchorItems::add()
{
    const int row = int(m_items.size());
    // The row is announced before the list changes, as Qt's model contract demands; the property
    // signals follow once the new count is in place.
    beginInsertRows({}, row, row);
    m_items.append({m_nextId++, 100});
    endInsertRows();
    Q_EMIT nextIdChanged();
    Q_EMIT countChanged();
}

void ScrollAnchorItems::grow()
{
    if (m_items.isEmpty())
        return;
    m_items.last().height += 50;
    const QModelIndex last = index(int(m_items.size()) - 1);
    // Naming only the height role spares views from rereading the id and hue.
    Q_EMIT dataChanged(last, last, {HeightRole});
}

} // namespace velmora::playgrounds
