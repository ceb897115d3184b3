#pragma once

// The rows of a team's dashboard as one list, so that a team of thousands of
// members and keys scrolls through one virtualised view: the keys' header,
// a row per key (or "No Keys"), the members' header, a row per member (or
// "No Users") and the members' footer. A dashboard whose token is not the
// administrator's has none of them. Main thread.

#include "Velmora/Accounts/VelmoraTeamServerAPI.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace velmora {

class TeamDashboardRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dashboard")

public:
    enum Role {
        KindRole = Qt::UserRole + 1, // "keysHeader", "key", "noKeys", "usersHeader", "user", "noUsers", "usersFooter"
        ItemIdRole,                  // the key's or member's id
        NameRole,                    // a key's name ("Unnamed" without one) or a member's name
        DetailRole,                  // a key shown in part, or a member's spending ("$0.12"; "" without one)
        IsRootRole,                  // the member is the administrator
        FirstRole,                   // the first row of its card (a key, a member or a placeholder)
        LastRole,                    // the last row of its card
        LayoutRole,                  // "record" for keys and members alike (one delegate, reused for both), else the kind
    };

    explicit TeamDashboardRows(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool administrator() const { return m_administrator; }
    const QList<VelmoraTeamServerAPI::ApiKey> &keys() const { return m_keys; }
    const QList<VelmoraTeamServerAPI::User> &users() const { return m_users; }
    const QHash<qint64, VelmoraTeamServerAPI::Usage> &usages() const { return m_usages; }

    // Whether the administration rows are shown at all.
    void setAdministrator(bool value);
    void setKeys(QList<VelmoraTeamServerAPI::ApiKey> keys);
    void setUsers(QList<VelmoraTeamServerAPI::User> users);
    // Later records of the same member win.
    void setUsages(const QList<VelmoraTeamServerAPI::Usage> &usages);
    // The first entry of that id; false when there is none.
    bool removeKey(qint64 id);
    bool removeUser(qint64 id);
    bool replaceUser(const VelmoraTeamServerAPI::User &user);

    // The row of the key or member of that id; -1 when there is none.
    int keyRow(qint64 id) const;
    int userRow(qint64 id) const;

private:
    enum class Kind { KeysHeader, Key, NoKeys, UsersHeader, User, NoUsers, UsersFooter };
    struct Slot {
        Kind kind;
        int index; // into keys or users
    };
    Slot slotAt(int row) const;
    void neighboursChanged(int removedRow, int firstRow, int count);
    void replaceRegion(int firstRow, qsizetype before, qsizetype after, const std::function<void()> &assign);
    int firstKeyRow() const { return 1; }
    int usersHeaderRow() const { return 1 + std::max<int>(1, int(m_keys.size())); }
    int firstUserRow() const { return usersHeaderRow() + 1; }

    bool m_administrator = false;
    QList<VelmoraTeamServerAPI::ApiKey> m_keys;
    QList<VelmoraTeamServerAPI::User> m_users;
    QHash<qint64, VelmoraTeamServerAPI::Usage> m_usages;
};

} // namespace velmora
