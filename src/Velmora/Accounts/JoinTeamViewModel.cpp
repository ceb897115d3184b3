/*
 * Checks a typed team server address, stores the team and announces it. serverText() and refusal()
 * both run the domain through LinkActions, one for the text to show and one for the reason it is
 * not accepted. join() asks refusal() first, then stores the team, reloads the models and emits
 * joined(); a refusal or a failed store ends in the alert instead.
 */
#include "Velmora/Accounts/JoinTeamViewModel.h"

#include "Foundation/Logger.h"
#include "Velmora/Accounts/TeamSupport.h"
#include "Velmora/Entry/LinkActions.h"
#include "Velmora/Persistence/StoredTeam.h"
#include "Velmora/Sheets/ErrorAlert.h"

namespace velmora {

JoinTeamViewModel::JoinTeamViewModel(QObject *parent)
    : JoinTeamViewModel(AccountsEnvironment::application(), parent)
{
}

JoinTeamViewModel::JoinTeamViewModel(AccountsEnvironment environment, QObject *parent)
    : QObject(parent), m_environment(std::move(environment)), m_alert(new ErrorAlert(this))
{
}

JoinTeamViewModel::~JoinTeamViewModel() = default;

void JoinTeamViewModel::setDomain(const QString &value)
{
    if (value == m_domain)
        return;
    m_domain = value;
    Q_EMIT domainChanged();
    Q_EMIT canJoinChanged();
}

void JoinTeamViewModel::setToken(const QString &value)
{
    if (value == m_token)
        return;
    m_token = value;
    Q_EMIT tokenChanged();
}

QString JoinTeamViewModel::serverText() const
{
    try {
        return LinkActions::plainServerText(LinkActions::teamServerAddress(m_domain));
    } catch (const std::exception &) {
        // A half-typed address may not parse yet, so it is shown as typed rather than as an error.
        return m_domain;
    }
}

QString JoinTeamViewModel::refusal() const
{
    try {
        // Called just for the exception it may throw; the address itself is not needed here, and
        // an empty result means the domain is accepted.
        LinkActions::teamServerAddress(m_domain);
        return QString();
    } catch (const std::exception &e) {
        return errorMessage(e);
    }
}

void JoinTeamViewModel::join()
{
    const QString refused = refusal();
    if (!refused.isEmpty()) {
        m_alert->showErrorMessage(refused);
        return;
    }
    std::shared_ptr<StoredTeam> team;
    try {
        // Thrown so that a missing store takes the same path as a failed upsert: one log entry and
        // one alert.
        if (!m_environment.context)
            throw Error(tr("The team could not be stored."));
        team = StoredTeam::upsert(m_domain, m_token, *m_environment.context);
    } catch (...) {
        const QString text = accounts::failureText(std::current_exception());
        VLOG_WARNING(accounts::logger(), QStringLiteral("The team could not be joined: ") + text);
        m_alert->showErrorMessage(tr("The team could not be joined: %1").arg(text));
        return;
    }
    // Comes after the upsert, so the team is stored when the reload is asked for, and before
    // joined(), so listeners are told last.
    accounts::reloadModels(m_environment);
    // The id is written without braces; a team that has none is announced with an empty string.
    Q_EMIT joined(team->id() ? team->id()->toString(QUuid::WithoutBraces) : QString());
}

} // namespace velmora
