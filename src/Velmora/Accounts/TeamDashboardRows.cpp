/*
 * Lays two lists, keys and members, out as one flat list whose row numbers are computed from the
 * list sizes instead of being stored. slotAt() turns a row into a kind and an index, and data()
 * answers from that. The setters and removals change a list between the begin and end calls that
 * Qt's model contract asks for, so views never see a row count that disagrees with the rows.
 * Without administrator rights the lists are still kept up to date, but there are no rows and no
 * row signals.
 */
#include "Velmora/Accounts/TeamDashboardRows.h"

#include "Velmora/Accounts/AccountsFormat.h"
#include "Velmora/Accounts/TeamSupport.h"

namespace velmora {

TeamDashboardRows::TeamDashboardRows(QObject *parent) : QAbstractListModel(parent) {}

// An empty list still takes one row for its placeholder. With 2 keys and 3 members the members'
// header is row 3 and the count is 3 + 1 + 3 + 1 = 8; with both lists empty it is 2 + 1 + 1 + 1 =
// 5. A valid parent has no children, as the list is flat.
int TeamDashboardRows::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_administrator)
        return 0;
    return usersHeaderRow() + 1 + std::max<int>(1, int(m_users.size())) + 1;
}

// Expects a row within rowCount(); anything past the members comes out as the footer. With 2 keys
// and 3 members, row 2 is key 1, row 3 the members' header, row 5 member 5 - 4 = 1, and row 7 the
// footer.
TeamDashboardRows::Slot TeamDashboardRows::slotAt(int row) const
{
    if (row == 0)
        return {Kind::KeysHeader, 0};
    if (row < usersHeaderRow())
        return m_keys.isEmpty() ? Slot{Kind::NoKeys, 0} : Slot{Kind::Key, row - firstKeyRow()};
    if (row == usersHeaderRow())
        return {Kind::UsersHeader, 0};
    const int userIndex = row - firstUserRow();
    if (userIndex < std::max<int>(1, int(m_users.size())))
        return m_users.isEmpty() ? Slot{Kind::NoUsers, 0} : Slot{Kind::User, userIndex};
    return {Kind::UsersFooter, 0};
}

QVariant TeamDashboardRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Slot slot = slotAt(index.row());
    if (role == KindRole) {
        switch (slot.kind) {
        case Kind::KeysHeader: return QStringLiteral("keysHeader");
        case Kind::Key: return QStringLiteral("key");
        case Kind::NoKeys: return QStringLiteral("noKeys");
        case Kind::UsersHeader: return QStringLiteral("usersHeader");
        case Kind::User: return QStringLiteral("user");
        case Kind::NoUsers: return QStringLiteral("noUsers");
        case Kind::UsersFooter: return QStringLiteral("usersFooter");
        }
    }
    if (role == LayoutRole)
        return slot.kind == Kind::Key || slot.kind == Kind::User ? QStringLiteral("record")
                                                                : data(index, KindRole).toString();
    // Headers, placeholders and the footer carry index 0, so they count as first here and as last
    // below: each stands as a card of its own.
    if (role == FirstRole)
        return slot.index == 0;
    if (role == LastRole) {
        if (slot.kind == Kind::Key)
            return slot.index == m_keys.size() - 1;
        if (slot.kind == Kind::User)
            return slot.index == m_users.size() - 1;
        return true;
    }
    if (slot.kind == Kind::Key) {
        const VelmoraTeamServerAPI::ApiKey &key = m_keys.at(slot.index);
        switch (role) {
        case ItemIdRole: return key.id;
        case NameRole: return key.name.value_or(QStringLiteral("Unnamed"));
        case DetailRole: return accounts::maskedKey(key.key);
        case IsRootRole: return false;
        default: return {};
        }
    }
    if (slot.kind == Kind::User) {
        const VelmoraTeamServerAPI::User &user = m_users.at(slot.index);
        switch (role) {
        case ItemIdRole: return user.id;
        case NameRole: return user.name;
        case DetailRole: {
            // Spending is looked up by member id, not by position, so it may arrive after the
            // members and survives a change in their order.
            const auto usage = m_usages.constFind(user.id);
            return usage == m_usages.cend() ? QString() : accounts::spendingBadge(usage->cost);
        }
        case IsRootRole: return accounts::isRoot(user);
        default: return {};
        }
    }
    // Rows without a record still answer the record roles with a value of the right type, so a
    // delegate's typed properties do not receive undefined.
    switch (role) {
    case ItemIdRole: return qint64(-1);
    case NameRole:
    case DetailRole: return QString();
    case IsRootRole: return false;
    default: return {};
    }
}

QHash<int, QByteArray> TeamDashboardRows::roleNames() const
{
    return {{KindRole, "kind"}, {ItemIdRole, "itemId"}, {NameRole, "name"}, {DetailRole, "detail"},
            {IsRootRole, "isRoot"},
            {FirstRole, "first"},    {LastRole, "last"},     {LayoutRole, "layout"}};
}

// The whole table appears or vanishes, hence a reset. The lists are untouched, so switching back
// shows what they hold by then.
void TeamDashboardRows::setAdministrator(bool value)
{
    if (value == m_administrator)
        return;
    beginResetModel();
    m_administrator = value;
    endResetModel();
}

// Swaps one region's list and tells views the smallest change in row count. The sizes are those
// before and after, and assign must do the actual swap, here between begin and end. Going from 2
// to 5 keys with firstRow 1 inserts rows 3 to 5 and then marks rows 1 and 2 as changed; going from
// 5 to 2 removes rows 3 to 5 and marks the same two. Entries are not matched by id, so the rows
// that remain may hold other records.
void TeamDashboardRows::replaceRegion(int firstRow, qsizetype before, qsizetype after,
                                      const std::function<void()> &assign)
{
    if (!m_administrator) {
        assign();
        return;
    }
    // A region shows one row (its placeholder) when its list is empty. A
    // placeholder that gives way to items (or comes back) is a row of another
    // kind, which views draw with another delegate: they start again.
    if ((before == 0) != (after == 0)) {
        beginResetModel();
        assign();
        endResetModel();
        return;
    }
    const int shownBefore = std::max<int>(1, int(before));
    const int shownAfter = std::max<int>(1, int(after));
    if (shownAfter > shownBefore) {
        beginInsertRows({}, firstRow + shownBefore, firstRow + shownAfter - 1);
        assign();
        endInsertRows();
    } else if (shownAfter < shownBefore) {
        beginRemoveRows({}, firstRow + shownAfter, firstRow + shownBefore - 1);
        assign();
        endRemoveRows();
    } else {
        assign();
    }
    // Names no roles, so every role is read again. That includes LastRole, which the formerly last
    // row loses when the list grows.
    Q_EMIT dataChanged(index(firstRow), index(firstRow + std::min(shownBefore, shownAfter) - 1));
}

void TeamDashboardRows::setKeys(QList<VelmoraTeamServerAPI::ApiKey> keys)
{
    // The new size is read before the list is moved, as the move happens only when the lambda
    // runs.
    replaceRegion(firstKeyRow(), m_keys.size(), keys.size(), [&] { m_keys = std::move(keys); });
}

void TeamDashboardRows::setUsers(QList<VelmoraTeamServerAPI::User> users)
{
    replaceRegion(firstUserRow(), m_users.size(), users.size(), [&] { m_users = std::move(users); });
}

// Replaces all spending at once, so a member without a record in the new answer loses the badge.
// Only the detail text depends on it, so only that role is announced.
void TeamDashboardRows::setUsages(const QList<VelmoraTeamServerAPI::Usage> &usages)
{
    QHash<qint64, VelmoraTeamServerAPI::Usage> byUser;
    byUser.reserve(usages.size());
    for (const VelmoraTeamServerAPI::Usage &usage : usages)
        byUser.insert(usage.userId, usage);
    m_usages = std::move(byUser);
    if (m_administrator && !m_users.isEmpty())
        Q_EMIT dataChanged(index(firstUserRow()), index(firstUserRow() + int(m_users.size()) - 1), {DetailRole});
}

// Also -1 for a known key while the administration rows are hidden, as it then has no row.
int TeamDashboardRows::keyRow(qint64 id) const
{
    for (int i = 0; i < m_keys.size(); ++i)
        if (m_keys.at(i).id == id)
            return m_administrator ? firstKeyRow() + i : -1;
    return -1;
}

int TeamDashboardRows::userRow(qint64 id) const
{
    for (int i = 0; i < m_users.size(); ++i)
        if (m_users.at(i).id == id)
            return m_administrator ? firstUserRow() + i : -1;
    return -1;
}

// Call it after the removal, with the region's new count, which must be at least 1. With keys in
// rows 1 to 3, removing row 3 announces row 2, now the last; removing row 1 announces row 1, now
// the first; removing row 2 announces rows 1 and 2, on either side of the gap.
void TeamDashboardRows::neighboursChanged(int removedRow, int firstRow, int count)
{
    // The rows now first or last of their card draw its rounded ends.
    const int before = std::max(firstRow, removedRow - 1);
    const int after = std::min(firstRow + count - 1, removedRow);
    Q_EMIT dataChanged(index(before), index(std::max(before, after)), {FirstRole, LastRole});
}

bool TeamDashboardRows::removeKey(qint64 id)
{
    const auto found = std::find_if(m_keys.cbegin(), m_keys.cend(), [id](const auto &key) { return key.id == id; });
    if (found == m_keys.cend())
        return false;
    // The shortened list is built aside, so m_keys keeps its old contents until beginRemoveRows()
    // has been called.
    QList<VelmoraTeamServerAPI::ApiKey> keys = m_keys;
    keys.removeAt(found - m_keys.cbegin());
    const int row = firstKeyRow() + int(found - m_keys.cbegin());
    // Removes a single row only while another key remains, which lets views keep the other rows
    // and their scroll position. While the rows are hidden, setKeys() just stores the list.
    if (m_administrator && keys.size() >= 1) {
        beginRemoveRows({}, row, row);
        m_keys = std::move(keys);
        endRemoveRows();
        neighboursChanged(row, firstKeyRow(), int(m_keys.size()));
    } else {
        setKeys(std::move(keys)); // the last one: "No Keys" takes its row
    }
    return true;
}

// Works as removeKey() does. The member's spending stays in m_usages, where no row asks for it any
// more, until the next setUsages().
bool TeamDashboardRows::removeUser(qint64 id)
{
    const auto found = std::find_if(m_users.cbegin(), m_users.cend(), [id](const auto &user) { return user.id == id; });
    if (found == m_users.cend())
        return false;
    QList<VelmoraTeamServerAPI::User> users = m_users;
    users.removeAt(found - m_users.cbegin());
    const int row = firstUserRow() + int(found - m_users.cbegin());
    if (m_administrator && users.size() >= 1) {
        beginRemoveRows({}, row, row);
        m_users = std::move(users);
        endRemoveRows();
        neighboursChanged(row, firstUserRow(), int(m_users.size()));
    } else {
        // For the last member the sizes go from 1 to 0, so the model resets and "No Users"
        // appears; without administrator rights the list is only stored.
        setUsers(std::move(users));
    }
    return true;
}

// Never adds a member: an unknown id leaves the list alone. The row count stays the same, so a
// change signal is enough, and spending is kept because it hangs on the id.
bool TeamDashboardRows::replaceUser(const VelmoraTeamServerAPI::User &user)
{
    for (int i = 0; i < m_users.size(); ++i) {
        if (m_users.at(i).id != user.id)
            continue;
        m_users[i] = user;
        if (m_administrator)
            Q_EMIT dataChanged(index(firstUserRow() + i), index(firstUserRow() + i));
        return true;
    }
    return false;
}

} // namespace velmora
