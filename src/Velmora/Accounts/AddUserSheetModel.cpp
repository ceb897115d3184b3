/*
 * Holds the name typed for a new team member, keeps it as a draft and has the team's server create
 * the user. add() sets the loading flag and starts the send coroutine, which looks the team up by
 * id, sends the request and then reports through the alert or the added signal. The team id must
 * be set before add(), because the lookup happens when sending starts.
 */
#include "Velmora/Accounts/AddUserSheetModel.h"

#include "Velmora/Accounts/TeamSupport.h"
#include "Velmora/Persistence/StoredTeam.h"
#include "Velmora/Sheets/ErrorAlert.h"

namespace velmora {

namespace {
const QString kUserNameDraft = QStringLiteral("teamUserNameDraft");
}

AddUserSheetModel::AddUserSheetModel(QObject *parent) : AddUserSheetModel(AccountsEnvironment::application(), parent)
{
}

AddUserSheetModel::AddUserSheetModel(AccountsEnvironment environment, QObject *parent)
    : QObject(parent), m_environment(std::move(environment)), m_alert(new ErrorAlert(this))
{
    m_name = accounts::draft(m_environment.standard, kUserNameDraft);
}

AddUserSheetModel::~AddUserSheetModel() = default;

void AddUserSheetModel::setTeamId(const QString &value)
{
    if (value == m_teamId)
        return;
    m_teamId = value;
    Q_EMIT teamIdChanged();
}

void AddUserSheetModel::setName(const QString &value)
{
    if (value == m_name)
        return;
    m_name = value;
    accounts::setDraft(m_environment.standard, kUserNameDraft, value);
    Q_EMIT nameChanged();
    Q_EMIT canAddChanged();
}

void AddUserSheetModel::setLoading(bool value)
{
    if (value == m_loading)
        return;
    m_loading = value;
    Q_EMIT loadingChanged();
    Q_EMIT canAddChanged();
}

void AddUserSheetModel::add()
{
    if (!canAdd())
        return;
    setLoading(true);
    // The name is copied into the coroutine, so edits made during the request do not alter what is
    // sent.
    send(QPointer<AddUserSheetModel>(this), m_name);
}

QCoro::Task<> AddUserSheetModel::send(QPointer<AddUserSheetModel> self, QString name)
{
    const auto team = accounts::findTeam(self->m_environment.context, self->m_teamId);
    const VelmoraTeamServerAPI api = accounts::teamClient(team.get(), self->m_environment);
    std::exception_ptr failure;
    VelmoraTeamServerAPI::User created;
    try {
        created = co_await api.createUser(std::move(name));
    } catch (...) {
        failure = std::current_exception();
    }
    // The sheet may be gone once the request ends; its members are used only past this check.
    if (!self)
        co_return;
    AddUserSheetModel &model = *self;
    model.setLoading(false);
    if (failure) {
        // The server's own words, as the key sheet shows them.
        model.m_alert->showErrorMessage(accounts::failureText(failure));
        co_return;
    }
    // Going through setName empties the stored draft along with the field. A failed request
    // returns earlier, so the name stays for another try.
    model.setName(QString());
    Q_EMIT model.added(accounts::toVariant(created));
}

} // namespace velmora
