/*
 * Holds the name and key typed for a new API key, keeps both as drafts and sends them to the
 * chosen team's server. A new name is stored at once; a new key sets a pending flag and restarts a
 * timer, and writeKeyDraft flushes it on timeout, on a team change, when the sheet closes and on
 * destruction. Key drafts are read and written only while a team id is set. add() starts the send
 * coroutine, which empties both fields and their drafts on success and leaves them alone on
 * failure.
 */
#include "Velmora/Accounts/AddKeySheetModel.h"

#include "Foundation/Logger.h"
#include "Velmora/Accounts/TeamSupport.h"
#include "Velmora/Persistence/StoredTeam.h"
#include "Velmora/Preferences/SecretStore.h"
#include "Velmora/Sheets/ErrorAlert.h"

namespace velmora {

namespace {
const QString kKeyNameDraft = QStringLiteral("teamKeyNameDraft");
}

AddKeySheetModel::AddKeySheetModel(QObject *parent) : AddKeySheetModel(AccountsEnvironment::application(), parent) {}

AddKeySheetModel::AddKeySheetModel(AccountsEnvironment environment, QObject *parent)
    : QObject(parent), m_environment(std::move(environment)), m_alert(new ErrorAlert(this))
{
    m_name = accounts::draft(m_environment.standard, kKeyNameDraft);
    // Each change of the key restarts the 400 ms wait, so a burst of typing ends in one write of
    // the last value.
    m_keyDraftTimer.setSingleShot(true);
    m_keyDraftTimer.setInterval(400);
    QObject::connect(&m_keyDraftTimer, &QTimer::timeout, this, &AddKeySheetModel::writeKeyDraft);
}

AddKeySheetModel::~AddKeySheetModel()
{
    // A key typed within the last 400 ms may still be in memory only.
    writeKeyDraft();
}

QString AddKeySheetModel::draftAccount(const QString &teamId)
{
    return QStringLiteral("teamKeyDraft.") + teamId;
}

void AddKeySheetModel::setTeamId(const QString &value)
{
    if (value == m_teamId)
        return;
    // Must come before m_teamId changes, since writeKeyDraft picks the keyring account from it.
    writeKeyDraft(); // the draft of the team before
    m_teamId = value;
    QString key;
    if (m_environment.secrets && !m_teamId.isEmpty()) {
        try {
            key = m_environment.secrets->read(draftAccount(m_teamId)).value_or(QString());
        } catch (const std::exception &e) {
            VLOG_WARNING(accounts::logger(), QStringLiteral("The key draft could not be read: ") + errorMessage(e));
        }
    }
    Q_EMIT teamIdChanged();
    // After a failed read, or with no draft stored, key is empty here, so the previous team's key
    // leaves the field.
    if (key != m_key) {
        m_key = key;
        Q_EMIT keyChanged();
        Q_EMIT canAddChanged();
    }
}

void AddKeySheetModel::setName(const QString &value)
{
    if (value == m_name)
        return;
    m_name = value;
    accounts::setDraft(m_environment.standard, kKeyNameDraft, value);
    Q_EMIT nameChanged();
}

void AddKeySheetModel::setKey(const QString &value)
{
    const QString trimmed = value.trimmed();
    if (trimmed == m_key) {
        if (trimmed != value)
            Q_EMIT keyChanged(); // the field drops what was trimmed
        return;
    }
    m_key = trimmed;
    m_keyDraftPending = true;
    m_keyDraftTimer.start();
    Q_EMIT keyChanged();
    Q_EMIT canAddChanged();
}

void AddKeySheetModel::keepDraft()
{
    writeKeyDraft();
}

void AddKeySheetModel::writeKeyDraft()
{
    m_keyDraftTimer.stop();
    if (!m_keyDraftPending)
        return;
    // Cleared before the write, so a write that fails is not tried again until the key changes.
    m_keyDraftPending = false;
    if (!m_environment.secrets || m_teamId.isEmpty())
        return;
    try {
        m_environment.secrets->write(draftAccount(m_teamId), m_key);
    } catch (const std::exception &e) {
        // Kept for as long as the sheet lives; never written anywhere in clear.
        VLOG_WARNING(accounts::logger(), QStringLiteral("The key draft could not be kept: ") + errorMessage(e));
    }
}

void AddKeySheetModel::setLoading(bool value)
{
    if (value == m_loading)
        return;
    m_loading = value;
    Q_EMIT loadingChanged();
    Q_EMIT canAddChanged();
}

void AddKeySheetModel::add()
{
    if (!canAdd())
        return;
    setLoading(true);
    send(QPointer<AddKeySheetModel>(this), m_name, m_key);
}

// Static, with a guarded pointer and arguments held by value, because the sheet can be destroyed
// while the request waits. After the co_await, self must be checked before use.
QCoro::Task<> AddKeySheetModel::send(QPointer<AddKeySheetModel> self, QString name, QString key)
{
    const auto team = accounts::findTeam(self->m_environment.context, self->m_teamId);
    const VelmoraTeamServerAPI api = accounts::teamClient(team.get(), self->m_environment);
    std::exception_ptr failure;
    VelmoraTeamServerAPI::ApiKey created;
    try {
        created = co_await api.createKey(std::move(name), std::move(key));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    AddKeySheetModel &model = *self;
    model.setLoading(false);
    if (failure) {
        model.m_alert->showErrorMessage(accounts::failureText(failure));
        co_return;
    }
    model.setName(QString());
    model.m_key.clear();
    // Set by hand because writeKeyDraft returns early when nothing is pending; the empty key then
    // replaces the draft now instead of after the timer.
    model.m_keyDraftPending = true;
    model.writeKeyDraft();
    Q_EMIT model.keyChanged();
    Q_EMIT model.canAddChanged();
    Q_EMIT model.added(accounts::toVariant(created));
}

} // namespace velmora
