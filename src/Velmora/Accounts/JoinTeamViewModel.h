#pragma once

// The join page of a team invitation: it shows the team server's address in
// full and, when the user presses Join, stores the team (the address and the
// member's token) without contacting the server; the team of that exact
// address gets the new token, else a new team is stored. A failed join says
// so. An invitation naming a plain-http server on another machine is refused:
// the member's token and every conversation would go to it unencrypted.
// Main thread.

#include "Velmora/Accounts/AccountsEnvironment.h"
#include "Velmora/Sheets/ErrorAlert.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class JoinTeamViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString domain READ domain WRITE setDomain NOTIFY domainChanged)
    Q_PROPERTY(QString token READ token WRITE setToken NOTIFY tokenChanged)
    // The address as the user should read it: scheme, host and port spelt out.
    Q_PROPERTY(QString serverText READ serverText NOTIFY domainChanged)
    // Why the invitation cannot be joined; "" when it can.
    Q_PROPERTY(QString refusal READ refusal NOTIFY domainChanged)
    Q_PROPERTY(bool canJoin READ canJoin NOTIFY canJoinChanged)
    Q_PROPERTY(velmora::ErrorAlert *alert READ alert CONSTANT)

public:
    explicit JoinTeamViewModel(QObject *parent = nullptr);
    explicit JoinTeamViewModel(AccountsEnvironment environment, QObject *parent = nullptr);
    ~JoinTeamViewModel() override;

    QString domain() const { return m_domain; }
    void setDomain(const QString &value);
    QString token() const { return m_token; }
    void setToken(const QString &value);
    QString serverText() const;
    QString refusal() const;
    bool canJoin() const { return refusal().isEmpty(); }
    ErrorAlert *alert() const { return m_alert; }

    // Stores the team; joined() follows, or the alert says what failed.
    Q_INVOKABLE void join();

Q_SIGNALS:
    void domainChanged();
    void tokenChanged();
    void canJoinChanged();
    void joined(const QString &teamId);

private:
    AccountsEnvironment m_environment;
    ErrorAlert *m_alert;
    QString m_domain;
    QString m_token;
};

} // namespace velmora
