#pragma once

// Small pieces the team pages share: their logger, the client of a stored
// team, the text of a failure, whether an address keeps tokens off the
// network unencrypted, and the drafts kept in the standard suite.

#include "Velmora/Accounts/VelmoraTeamServerAPI.h"

#include <QString>
#include <QVariantMap>

#include <exception>
#include <memory>

namespace velmora {

class StoredTeam;
class Logger;
class ManagedObjectContext;
class SettingsStore;
struct AccountsEnvironment;

namespace accounts {

const Logger &logger();

// A client for the team's address and token (each absent when the row has
// none, or there is no row). Tokens may go to a plain-http team: it was
// stored only after its administrator accepted that, and invitations never
// name one elsewhere.
VelmoraTeamServerAPI teamClient(const StoredTeam *team, const AccountsEnvironment &environment);

// The stored team of that id (text of its UUID); null when there is none.
std::shared_ptr<StoredTeam> findTeam(ManagedObjectContext *context, const QString &teamId);

// The administrator is the member named exactly "root".
inline bool isRoot(const VelmoraTeamServerAPI::User &user)
{
    return user.name == QLatin1String("root");
}

// VelmoraApiError's own text, else the failure's readable text.
QString failureText(const std::exception_ptr &failure);

// A plain-http address to another machine: whatever is sent goes unencrypted.
bool isInsecureRemote(const QString &address);

// The records as QML sees them: {id, name, token} and {id, name, key}
// (name undefined when the key has none).
QVariantMap toVariant(const VelmoraTeamServerAPI::User &user);
QVariantMap toVariant(const VelmoraTeamServerAPI::ApiKey &key);

// Lets the model lists take in a team that was stored, changed or left
// (started, not awaited).
void reloadModels(const AccountsEnvironment &environment);

// A text draft of the standard suite ("" when none).
QString draft(SettingsStore *store, const QString &key);
void setDraft(SettingsStore *store, const QString &key, const QString &value);

} // namespace accounts
} // namespace velmora
