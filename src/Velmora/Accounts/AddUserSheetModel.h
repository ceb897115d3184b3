#pragma once

// The sheet that creates a member account on a team server from a name (a
// draft of the standard suite, "teamUserNameDraft", cleared by a successful
// add). The member the server made, access token included, is handed on
// through added(). Main thread.

#include "Velmora/Accounts/AccountsEnvironment.h"
#include "Velmora/Sheets/ErrorAlert.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class AddUserSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString teamId READ teamId WRITE setTeamId NOTIFY teamIdChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // A name is typed (blanks count) and nothing is under way.
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY canAddChanged)
    Q_PROPERTY(velmora::ErrorAlert *alert READ alert CONSTANT)

public:
    explicit AddUserSheetModel(QObject *parent = nullptr);
    explicit AddUserSheetModel(AccountsEnvironment environment, QObject *parent = nullptr);
    ~AddUserSheetModel() override;

    QString teamId() const { return m_teamId; }
    void setTeamId(const QString &value);
    QString name() const { return m_name; }
    void setName(const QString &value);
    bool loading() const { return m_loading; }
    bool canAdd() const { return !m_loading && !m_name.isEmpty(); }
    ErrorAlert *alert() const { return m_alert; }

    Q_INVOKABLE void add();

Q_SIGNALS:
    void teamIdChanged();
    void nameChanged();
    void loadingChanged();
    void canAddChanged();
    // The server made the member: {id, name, token}.
    void added(const QVariantMap &user);

private:
    static QCoro::Task<> send(QPointer<AddUserSheetModel> self, QString name);
    void setLoading(bool value);

    AccountsEnvironment m_environment;
    ErrorAlert *m_alert;
    QString m_teamId;
    QString m_name;
    bool m_loading = false;
};

} // namespace velmora
