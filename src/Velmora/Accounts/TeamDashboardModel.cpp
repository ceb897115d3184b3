#include "Velmora/Accounts/TeamDashboardModel.h"

#include "Foundation/Logger.h"
#include "Velmora/Accounts/AddKeySheetModel.h"
#include "Velmora/Accounts/TeamDashboardRows.h"
#include "Velmora/Accounts/TeamSupport.h"
#include "Velmora/Entry/URLScheme.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/StoredTeam.h"
#include "Velmora/Preferences/SecretStore.h"
#include "Velmora/Sheets/ConfirmProvider.h"
#include "Velmora/Sheets/ErrorAlert.h"


namespace velmora {

namespace {

// What a load or action got after the dashboard moved on: dropped.
struct Stale {};

// A free coroutine, not a coroutine lambda: its parameters are copied into the coroutine's own
// frame, while a lambda's captures would go with the lambda as soon as its std::function is
// destroyed. The pointer is tested because the dashboard may be gone by the time the question is
// answered.
QCoro::Task<> confirmedDeleteKey(QPointer<TeamDashboardModel> self, qint64 id)
{
    if (self)
        co_await self->deleteKeyNow(id);
}

QCoro::Task<> confirmedDeleteUser(QPointer<TeamDashboardModel> self, qint64 id)
{
    if (self)
        co_await self->deleteUserNow(id);
}

QCoro::Task<> confirmedExit(QPointer<TeamDashboardModel> self)
{
    if (self)
        co_await self->exitTeamNow();
}

} // namespace

TeamDashboardModel::TeamDashboardModel(QObject *parent)
    : TeamDashboardModel(AccountsEnvironment::application(), parent)
{
}

// The rows and the alert are children of this object, so the raw pointers to them need no delete
// and stay valid as long as the dashboard does.
TeamDashboardModel::TeamDashboardModel(AccountsEnvironment environment, QObject *parent)
    : QObject(parent), m_environment(std::move(environment)), m_rows(new TeamDashboardRows(this)),
      m_alert(new ErrorAlert(this))
{
}

TeamDashboardModel::~TeamDashboardModel() = default;

// Only looks the team up; it starts no load, so the caller runs load() afterwards. m_team is
// replaced before the signal because title() reads it when bindings update.
void TeamDashboardModel::setTeamId(const QString &value)
{
    if (value == m_teamId)
        return;
    m_teamId = value;
    m_team = accounts::findTeam(m_environment.context, value);
    Q_EMIT teamChanged();
}

// Both a team that was not found and a stored team without a domain end up as "unknown".
QString TeamDashboardModel::title() const
{
    const auto domain = m_team ? m_team->domain() : std::nullopt;
    return domain.value_or(QStringLiteral("unknown"));
}

bool TeamDashboardModel::administrator() const
{
    return m_user && accounts::isRoot(*m_user);
}

void TeamDashboardModel::setConfirmProvider(ConfirmProvider *provider)
{
    if (provider == m_confirmProvider)
        return;
    m_confirmProvider = provider;
    Q_EMIT confirmProviderChanged();
}

VelmoraTeamServerAPI TeamDashboardModel::client() const
{
    return accounts::teamClient(m_team.get(), m_environment);
}

// Work may overlap, so this counts instead of setting a flag, and signals only when loading()
// flips. Two overlapping loads take m_busy through 0, 1, 2, 1, 0, with a signal at the first and
// last step only. Each +1 needs its -1 on every path where the dashboard still exists, or the page
// would show loading forever.
void TeamDashboardModel::setBusy(int delta)
{
    const bool before = loading();
    m_busy += delta;
    if (loading() != before)
        Q_EMIT loadingChanged();
}

// The rows learn of the change before the signal goes out, so whoever reacts to it finds them
// already shown or hidden. The signal also stands for userName, hence the comparison of names: a
// renamed member must be announced although administrator() stays the same.
void TeamDashboardModel::setUser(std::optional<VelmoraTeamServerAPI::User> user)
{
    const bool wasAdministrator = administrator();
    const QString oldName = userName();
    m_user = std::move(user);
    m_rows->setAdministrator(administrator());
    if (administrator() != wasAdministrator || userName() != oldName)
        Q_EMIT administratorChanged();
}

void TeamDashboardModel::showFailure(const std::exception_ptr &failure)
{
    m_alert->showErrorMessage(accounts::failureText(failure));
}

void TeamDashboardModel::setLoadError(const QString &text)
{
    if (text == m_loadError)
        return;
    m_loadError = text;
    Q_EMIT loadErrorChanged();
}

// Without a provider the action is dropped, not run: nothing may be deleted unasked. The provider
// is held by a QPointer, so it also reads as null once its view has been destroyed.
void TeamDashboardModel::ask(std::function<QCoro::Task<>()> action)
{
    if (!m_confirmProvider) {
        VLOG_WARNING(accounts::logger(), QStringLiteral("A team action needs a confirmation that nothing can show"));
        return;
    }
    m_confirmProvider->confirm(tr("Are you sure?"), std::move(action), ConfirmProvider::defaultConfirmLabel());
}

// Raising the generation makes a load already under way drop its answers, and m_presented turns
// later load() calls into no-ops. loadNow() does not look at that flag and would still ask the
// server.
void TeamDashboardModel::present(const VelmoraTeamServerAPI::User &me, QList<VelmoraTeamServerAPI::ApiKey> keys,
                                 QList<VelmoraTeamServerAPI::User> users,
                                 const QList<VelmoraTeamServerAPI::Usage> &usages)
{
    ++m_generation;
    m_presented = true;
    setUser(me);
    m_rows->setKeys(std::move(keys));
    m_rows->setUsers(std::move(users));
    m_rows->setUsages(usages);
}

void TeamDashboardModel::presentLoadError(const QString &text)
{
    ++m_generation;
    m_presented = true;
    setUser(std::nullopt);
    setLoadError(text);
}

// The returned task is discarded on purpose: a QCoro task starts at once and runs on without
// anyone awaiting it.
void TeamDashboardModel::load()
{
    if (m_presented)
        return;
    runLoad(QPointer<TeamDashboardModel>(this));
}

QCoro::Task<> TeamDashboardModel::loadNow()
{
    co_await runLoad(QPointer<TeamDashboardModel>(this));
}

// Static, with a QPointer for a parameter, so that nothing after a co_await relies on a bare this.
// The client is a local and stays in the coroutine's frame, usable even if the dashboard is
// destroyed during a request.
QCoro::Task<> TeamDashboardModel::runLoad(QPointer<TeamDashboardModel> self)
{
    const quint64 generation = ++self->m_generation;
    const VelmoraTeamServerAPI api = self->client();
    // To be called after each co_await in the try block, before self is used. If load 1 is waiting
    // when load 2 starts, m_generation goes from 1 to 2 and load 1 leaves here through Stale, with
    // its answer unused.
    auto current = [&] {
        if (!self || self->m_generation != generation)
            throw Stale{};
    };
    self->setBusy(+1);
    std::exception_ptr failure;
    bool stale = false;
    try {
        VelmoraTeamServerAPI::User me = co_await api.fetchMe();
        current();
        self->setUser(me);
        // An answer about the token ends the state in which nobody knows whose it is, so an
        // earlier load error goes away even if the lists fail next.
        self->setLoadError(QString());
        if (accounts::isRoot(me)) {
            QList<VelmoraTeamServerAPI::ApiKey> keys = co_await api.fetchKeys();
            current();
            self->m_rows->setKeys(std::move(keys));
            QList<VelmoraTeamServerAPI::User> users = co_await api.fetchUsers();
            current();
            self->m_rows->setUsers(std::move(users));
        }
    } catch (const Stale &) {
        stale = true;
    } catch (...) {
        failure = std::current_exception();
    }
    // Stale also covers a destroyed dashboard, so self has to be tested before the busy count is
    // given back. A load that is merely outdated still has to give it back.
    if (!self)
        co_return;
    self->setBusy(-1);
    // A request may also fail after a newer load began; the generation test keeps that failure
    // from the user, since the newer load reports for itself.
    if (failure && self->m_generation == generation) {
        // Without an answer about the token the page would pass for a
        // member's: it shows why instead, with a retry.
        if (!self->m_user)
            self->setLoadError(accounts::failureText(failure));
        else
            self->showFailure(failure);
    }
    // A failed list does not stop here: if the owner is still known to be root, spending is
    // fetched for the rows already shown. The busy count is already down, so the page does not
    // show loading for it.
    if (stale || self->m_generation != generation || !self->administrator())
        co_return;
    // Spending is a bonus: without it the rows show no badges, and no message.
    QList<VelmoraTeamServerAPI::Usage> usages;
    try {
        usages = co_await api.fetchUsages();
    } catch (...) {
        co_return;
    }
    if (self && self->m_generation == generation)
        self->m_rows->setUsages(usages);
}

void TeamDashboardModel::deleteKey(qint64 keyId)
{
    QPointer<TeamDashboardModel> self(this);
    ask([self, keyId] { return confirmedDeleteKey(self, keyId); });
}

void TeamDashboardModel::deleteUser(qint64 userId)
{
    QPointer<TeamDashboardModel> self(this);
    ask([self, userId] { return confirmedDeleteUser(self, userId); });
}

void TeamDashboardModel::exitTeam()
{
    QPointer<TeamDashboardModel> self(this);
    ask([self] { return confirmedExit(self); });
}

void TeamDashboardModel::resetToken(qint64 userId)
{
    QCoro::Task<> reset = resetTokenNow(userId);
    Q_UNUSED(reset); // runs on by itself
}

// The row goes only after the server has agreed, so a refused deletion leaves the list as it was.
QCoro::Task<> TeamDashboardModel::deleteKeyNow(qint64 keyId)
{
    co_await deleteOnServer([keyId](const VelmoraTeamServerAPI &api) { return api.deleteKey(keyId); },
                            [this, keyId] { m_rows->removeKey(keyId); });
}

QCoro::Task<> TeamDashboardModel::deleteUserNow(qint64 userId)
{
    co_await deleteOnServer([userId](const VelmoraTeamServerAPI &api) { return api.deleteUser(userId); },
                            [this, userId] { m_rows->removeUser(userId); });
}

// The call and removeRow are taken by value and so live in this coroutine's frame across the wait.
// removeRow captures a bare this, which is why it may run only after the test of self. On failure
// the generation stays as it is, and a load under way may still deliver.
QCoro::Task<> TeamDashboardModel::deleteOnServer(std::function<QCoro::Task<>(const VelmoraTeamServerAPI &)> call,
                                                 std::function<void()> removeRow)
{
    QPointer<TeamDashboardModel> self(this);
    const VelmoraTeamServerAPI api = client();
    setBusy(+1);
    std::exception_ptr failure;
    try {
        co_await call(api);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    setBusy(-1);
    if (failure) {
        showFailure(failure);
        co_return;
    }
    ++m_generation; // a load under way would bring the row back
    removeRow();
}

QCoro::Task<> TeamDashboardModel::resetTokenNow(qint64 userId)
{
    QPointer<TeamDashboardModel> self(this);
    const VelmoraTeamServerAPI api = client();
    std::exception_ptr failure;
    VelmoraTeamServerAPI::User member;
    try {
        member = co_await api.resetUserToken(userId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        showFailure(failure);
        co_return;
    }
    // A load under way may carry the member's old token, and invite() builds its link from the
    // token in the rows.
    ++m_generation;
    if (accounts::isRoot(member)) {
        // The old token no longer opens the server: the new one is stored
        // first, and shown when it cannot be.
        try {
            if (!m_team || !m_environment.context)
                throw Error(tr("The team is no longer stored."));
            // Later clients are made from m_team, so the new token has to be there before the next
            // request. If the save throws, the token goes to m_unsavedToken, as the server will
            // not accept the old one again.
            m_team->setToken(member.token);
            m_environment.context->save();
            m_notice = tr("Root token updated");
            Q_EMIT noticeChanged();
            accounts::reloadModels(m_environment);
        } catch (...) {
            m_unsavedToken = member.token;
            m_unsavedReason = accounts::failureText(std::current_exception());
            Q_EMIT unsavedTokenChanged();
        }
        m_rows->replaceUser(member);
        // Root gets no invitation; only other members go on to the link with their new token.
        co_return;
    }
    m_rows->replaceUser(member);
    showInvitation(member);
}

QCoro::Task<> TeamDashboardModel::exitTeamNow()
{
    setBusy(+1);
    try {
        if (m_team && m_environment.context) {
            const QString teamId = m_teamId;
            // The team's token first: a keyring that refuses keeps the team.
            const auto removed = m_environment.context->removeSecretsBeforeDeleting({m_team});
            m_environment.context->deleteObject(*m_team);
            try {
                m_environment.context->save();
            } catch (...) {
                m_environment.context->putBackSecrets(removed);
                throw;
            }
            if (m_environment.secrets) {
                try {
                    m_environment.secrets->remove(AddKeySheetModel::draftAccount(teamId));
                } catch (const std::exception &e) {
                    VLOG_WARNING(accounts::logger(),
                                 QStringLiteral("The team's key draft stays in the keyring: ") + errorMessage(e));
                }
            }
            m_team.reset();
            accounts::reloadModels(m_environment);
        }
    } catch (...) {
        setBusy(-1);
        showFailure(std::current_exception());
        co_return;
    }
    setBusy(-1);
    Q_EMIT closed();
}

// Uses the member as last listed, token included; an id that is not in the rows does nothing.
void TeamDashboardModel::invite(qint64 userId)
{
    for (const VelmoraTeamServerAPI::User &user : m_rows->users())
        if (user.id == userId)
            return showInvitation(user);
}

// The values follow the field order of User: id, name, token. A missing entry becomes 0 or an
// empty string.
void TeamDashboardModel::userAdded(const QVariantMap &user)
{
    showInvitation({user.value(QStringLiteral("id")).toLongLong(), user.value(QStringLiteral("name")).toString(),
                    user.value(QStringLiteral("token")).toString()});
}

// The link needs the team's address, so without one no invitation appears and an earlier one
// stays. Name and link are both set before the one signal they share.
void TeamDashboardModel::showInvitation(const VelmoraTeamServerAPI::User &user)
{
    const auto domain = m_team ? m_team->domain() : std::nullopt;
    if (!domain)
        return;
    m_inviteName = user.name;
    m_inviteLink = URLScheme::teamInvitation(*domain, user.token);
    Q_EMIT invitationChanged();
}

void TeamDashboardModel::dismissInvitation()
{
    if (m_inviteLink.isEmpty() && m_inviteName.isEmpty())
        return;
    m_inviteName.clear();
    m_inviteLink.clear();
    Q_EMIT invitationChanged();
}

void TeamDashboardModel::dismissNotice()
{
    if (m_notice.isEmpty())
        return;
    m_notice.clear();
    Q_EMIT noticeChanged();
}

// Clears the only copy of the token kept for display, so it should follow the user's own
// dismissal. Either text counts as something to dismiss, and both are cleared before their shared
// signal.
void TeamDashboardModel::dismissUnsavedToken()
{
    if (m_unsavedToken.isEmpty() && m_unsavedReason.isEmpty())
        return;
    m_unsavedToken.clear();
    m_unsavedReason.clear();
    Q_EMIT unsavedTokenChanged();
}

} // namespace velmora
