#pragma once

// The team server set-up page: the container command that starts the server
// (plain HTTP, or HTTPS for a TLS domain), then connecting to it as its
// administrator. Connecting creates the administrator (root) on a fresh
// server, or checks a root token the user typed when the server has one, and
// stores the server as a team.
//
// The address, the TLS domain and the scheme are drafts of the standard suite
// ("teamDomainDraft", "teamTlsDomainDraft", "teamDomainScheme"); the root
// token lives only as long as the page. A team is stored under the address
// the server was reached at (trimmed, with its scheme, no trailing slash), and
// connecting to an address again updates that team instead of adding one.
// A plain-http server on another machine is reached only once the user
// accepted that tokens go to it unencrypted. Main thread.

#include "Velmora/Accounts/AccountsEnvironment.h"
#include "Velmora/Sheets/ErrorAlert.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class AddTeamViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString domain READ domain WRITE setDomain NOTIFY domainChanged)
    // Typing it also sets the address ("https://" and the domain).
    Q_PROPERTY(QString tlsDomain READ tlsDomain WRITE setTlsDomain NOTIFY tlsDomainChanged)
    // "https" or "http"; anything else counts as plain HTTP.
    Q_PROPERTY(QString scheme READ scheme WRITE setScheme NOTIFY schemeChanged)
    Q_PROPERTY(bool https READ https NOTIFY schemeChanged)
    Q_PROPERTY(QString rootToken READ rootToken WRITE setRootToken NOTIFY rootTokenChanged)
    Q_PROPERTY(bool showRootToken READ showRootToken NOTIFY showRootTokenChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool canConnect READ canConnect NOTIFY canConnectChanged)
    // "Join Team" once the server is known to have its administrator, else "Create Team".
    Q_PROPERTY(QString actionTitle READ actionTitle NOTIFY showRootTokenChanged)

    // The command shown: the part before the TLS domain, the domain, the part after.
    Q_PROPERTY(QString commandPrefix READ commandPrefix NOTIFY commandChanged)
    Q_PROPERTY(QString commandDomain READ commandDomain NOTIFY commandChanged)
    Q_PROPERTY(QString commandSuffix READ commandSuffix NOTIFY commandChanged)
    Q_PROPERTY(QString shownCommand READ shownCommand NOTIFY commandChanged)
    // What Copy puts on the clipboard.
    Q_PROPERTY(QString copyText READ copyText NOTIFY commandChanged)
    Q_PROPERTY(bool canCopy READ canCopy NOTIFY commandChanged)

    Q_PROPERTY(velmora::ErrorAlert *alert READ alert CONSTANT)
    // The address the user is asked about (plain http to another machine);
    // "" while nothing is asked.
    Q_PROPERTY(QString insecureAddress READ insecureAddress NOTIFY insecureAddressChanged)
    // A new root token that could not be stored: shown so that it is not lost.
    Q_PROPERTY(QString unsavedToken READ unsavedToken NOTIFY unsavedTokenChanged)
    Q_PROPERTY(QString unsavedReason READ unsavedReason NOTIFY unsavedTokenChanged)

public:
    explicit AddTeamViewModel(QObject *parent = nullptr);
    explicit AddTeamViewModel(AccountsEnvironment environment, QObject *parent = nullptr);
    ~AddTeamViewModel() override;

    QString domain() const { return m_domain; }
    void setDomain(const QString &value);
    QString tlsDomain() const { return m_tlsDomain; }
    void setTlsDomain(const QString &value);
    QString scheme() const { return m_scheme; }
    void setScheme(const QString &value);
    bool https() const { return m_scheme == QLatin1String("https"); }
    QString rootToken() const { return m_rootToken; }
    void setRootToken(const QString &value);
    bool showRootToken() const { return m_showRootToken; }
    bool loading() const { return m_loading; }
    bool canConnect() const { return !m_loading && !m_domain.isEmpty(); }
    QString actionTitle() const;

    QString commandPrefix() const;
    QString commandDomain() const;
    QString commandSuffix() const;
    QString shownCommand() const { return commandPrefix() + commandDomain() + commandSuffix(); }
    QString copyText() const;
    bool canCopy() const { return !https() || !m_tlsDomain.isEmpty(); }

    ErrorAlert *alert() const { return m_alert; }
    QString insecureAddress() const { return m_insecureAddress; }
    QString unsavedToken() const { return m_unsavedToken; }
    QString unsavedReason() const { return m_unsavedReason; }

    // The server turned out to have its administrator (the gallery shows it).
    void setShowRootToken(bool value);

    // Starts connecting (see the header); returns at once.
    Q_INVOKABLE void connect();
    // The answers to the question about a plain-http server.
    Q_INVOKABLE void acceptInsecure();
    Q_INVOKABLE void cancelInsecure();
    Q_INVOKABLE void dismissUnsavedToken();
    Q_INVOKABLE void copyCommand() const;
    Q_INVOKABLE void openDocumentation() const;

Q_SIGNALS:
    void domainChanged();
    void tlsDomainChanged();
    void schemeChanged();
    void rootTokenChanged();
    void showRootTokenChanged();
    void loadingChanged();
    void canConnectChanged();
    void commandChanged();
    void insecureAddressChanged();
    void unsavedTokenChanged();
    // The team was stored (its id); the page stays as it is.
    void succeeded(const QString &teamId);

private:
    static QCoro::Task<> run(QPointer<AddTeamViewModel> self, QString address, bool allowInsecure);
    void setLoading(bool value);
    void setInsecureAddress(const QString &value);
    void fail(const QString &message);

    AccountsEnvironment m_environment;
    ErrorAlert *m_alert;
    QString m_domain;
    QString m_tlsDomain;
    QString m_scheme;
    QString m_rootToken;
    bool m_showRootToken = false;
    bool m_loading = false;
    QString m_insecureAddress;
    // The plain-http address the user accepted.
    QString m_acceptedInsecure;
    QString m_unsavedToken;
    QString m_unsavedReason;
};

} // namespace velmora
