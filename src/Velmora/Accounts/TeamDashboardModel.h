#pragma once

// The dashboard of one stored team. When the stored token is the
// administrator's (the member named "root"), it lists the server's API keys
// and members with each member's spending over the last thirty days, and
// lets the administrator add and delete keys and members (deleting asks
// first), give a member a new token and invite a member. Whoever the token
// belongs to may leave the team, which forgets it on this machine only.
//
// Loads may overlap (showing, refreshing, closing a sheet): a load whose
// results arrive after a newer load started, or after a key or member was
// deleted or changed, keeps nothing of them, so a deleted member never comes
// back. A new administrator token is stored before anything else; when the
// store refuses it, the dashboard shows it so that it is not lost. Main thread.

#include "Velmora/Accounts/AccountsEnvironment.h"
#include "Velmora/Sheets/ErrorAlert.h"
#include "Velmora/Accounts/TeamDashboardRows.h"
#include "Velmora/Sheets/ConfirmProvider.h"
#include "Velmora/Accounts/VelmoraTeamServerAPI.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class StoredTeam;

class TeamDashboardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The stored team (text of its id).
    Q_PROPERTY(QString teamId READ teamId WRITE setTeamId NOTIFY teamChanged)
    // The team's address, "unknown" without one.
    Q_PROPERTY(QString title READ title NOTIFY teamChanged)
    Q_PROPERTY(velmora::TeamDashboardRows *rows READ rows CONSTANT)
    // The stored token is the administrator's (as the server last said).
    Q_PROPERTY(bool administrator READ administrator NOTIFY administratorChanged)
    // The name of the token's owner; "" until the server answered.
    Q_PROPERTY(QString userName READ userName NOTIFY administratorChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // Why the server could not say whose the token is, while nobody knows;
    // "" otherwise. The page shows it with a retry instead of a member's page.
    Q_PROPERTY(QString loadError READ loadError NOTIFY loadErrorChanged)
    Q_PROPERTY(velmora::ErrorAlert *alert READ alert CONSTANT)
    // Where deletions and leaving ask first (the page's ConfirmProviderView).
    Q_PROPERTY(velmora::ConfirmProvider *confirmProvider READ confirmProvider WRITE setConfirmProvider NOTIFY
                   confirmProviderChanged)
    // A success to tell the user ("Root token updated"); "" when there is none.
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
    // The member invited and the link that joins them; "" while no one is.
    Q_PROPERTY(QString inviteName READ inviteName NOTIFY invitationChanged)
    Q_PROPERTY(QString inviteLink READ inviteLink NOTIFY invitationChanged)
    // A new administrator token that could not be stored, and why.
    Q_PROPERTY(QString unsavedToken READ unsavedToken NOTIFY unsavedTokenChanged)
    Q_PROPERTY(QString unsavedReason READ unsavedReason NOTIFY unsavedTokenChanged)

public:
    explicit TeamDashboardModel(QObject *parent = nullptr);
    explicit TeamDashboardModel(AccountsEnvironment environment, QObject *parent = nullptr);
    ~TeamDashboardModel() override;

    QString teamId() const { return m_teamId; }
    void setTeamId(const QString &value);
    QString title() const;
    TeamDashboardRows *rows() const { return m_rows; }
    bool administrator() const;
    QString userName() const { return m_user ? m_user->name : QString(); }
    bool loading() const { return m_busy > 0; }
    QString loadError() const { return m_loadError; }
    ErrorAlert *alert() const { return m_alert; }
    ConfirmProvider *confirmProvider() const { return m_confirmProvider; }
    void setConfirmProvider(ConfirmProvider *provider);
    QString notice() const { return m_notice; }
    QString inviteName() const { return m_inviteName; }
    QString inviteLink() const { return m_inviteLink; }
    QString unsavedToken() const { return m_unsavedToken; }
    QString unsavedReason() const { return m_unsavedReason; }

    // The caller, then (for the administrator) the keys, the members and
    // their spending. Returns at once.
    Q_INVOKABLE void load();
    // Ask first, then delete on the server and from the list.
    Q_INVOKABLE void deleteKey(qint64 keyId);
    Q_INVOKABLE void deleteUser(qint64 userId);
    // No question: the member gets a new token (for root, the stored one).
    Q_INVOKABLE void resetToken(qint64 userId);
    Q_INVOKABLE void invite(qint64 userId);
    // The member sheet made a member ({id, name, token}): they are invited.
    Q_INVOKABLE void userAdded(const QVariantMap &user);
    // Ask first, then forget the team on this machine and close.
    Q_INVOKABLE void exitTeam();
    Q_INVOKABLE void dismissInvitation();
    Q_INVOKABLE void dismissNotice();
    Q_INVOKABLE void dismissUnsavedToken();

    // Shows these answers as a load would, and keeps them: later loads ask
    // nothing (the gallery, benchmarks).
    void present(const VelmoraTeamServerAPI::User &me, QList<VelmoraTeamServerAPI::ApiKey> keys,
                 QList<VelmoraTeamServerAPI::User> users, const QList<VelmoraTeamServerAPI::Usage> &usages);
    // The same for a first call that failed so.
    void presentLoadError(const QString &text);

    // Awaitable forms of the actions (tests, and the confirmed actions).
    QCoro::Task<> loadNow();
    QCoro::Task<> deleteKeyNow(qint64 keyId);
    QCoro::Task<> deleteUserNow(qint64 userId);
    QCoro::Task<> resetTokenNow(qint64 userId);
    QCoro::Task<> exitTeamNow();

Q_SIGNALS:
    void teamChanged();
    void administratorChanged();
    void loadingChanged();
    void loadErrorChanged();
    void confirmProviderChanged();
    void noticeChanged();
    void invitationChanged();
    void unsavedTokenChanged();
    // The team was left: the page closes.
    void closed();

private:
    static QCoro::Task<> runLoad(QPointer<TeamDashboardModel> self);
    // Deletes on the server, then (when it agreed) from the rows.
    QCoro::Task<> deleteOnServer(std::function<QCoro::Task<>(const VelmoraTeamServerAPI &)> call,
                                 std::function<void()> removeRow);
    void ask(std::function<QCoro::Task<>()> action);
    void setBusy(int delta);
    void setUser(std::optional<VelmoraTeamServerAPI::User> user);
    void showInvitation(const VelmoraTeamServerAPI::User &user);
    void showFailure(const std::exception_ptr &failure);
    void setLoadError(const QString &text);
    VelmoraTeamServerAPI client() const;

    AccountsEnvironment m_environment;
    QString m_teamId;
    std::shared_ptr<StoredTeam> m_team;
    TeamDashboardRows *m_rows;
    ErrorAlert *m_alert;
    QPointer<ConfirmProvider> m_confirmProvider;
    std::optional<VelmoraTeamServerAPI::User> m_user;
    int m_busy = 0;
    // Bumped by every load and every change of the lists: what arrives for
    // an older generation is dropped.
    quint64 m_generation = 0;
    bool m_presented = false;
    QString m_loadError;
    QString m_notice;
    QString m_inviteName;
    QString m_inviteLink;
    QString m_unsavedToken;
    QString m_unsavedReason;
};

} // namespace velmora
