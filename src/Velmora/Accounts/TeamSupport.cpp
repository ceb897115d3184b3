/*
 * Turns stored team rows, failures and addresses into what the team pages need. findTeam looks a
 * row up by its UUID text, teamClient builds a client from such a row, and failureText makes
 * readable text of whatever a call threw. No state is shared apart from the logger, and a null
 * context, row or store gives an empty result or does nothing.
 */
#include "Velmora/Accounts/TeamSupport.h"

#include "Foundation/KeyInTheClear.h"
#include "Foundation/Logger.h"
#include "Velmora/Accounts/AccountsEnvironment.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/StoredTeam.h"
#include "Velmora/Preferences/SettingsStore.h"

#include <QUrl>

namespace velmora::accounts {

const Logger &logger()
{
    static const Logger instance(QStringLiteral("Accounts"));
    return instance;
}

VelmoraTeamServerAPI teamClient(const StoredTeam *team, const AccountsEnvironment &environment)
{
    VelmoraTeamServerAPI::Options options;
    options.allowInsecure = true;
    options.today = environment.today;
    if (!team)
        return VelmoraTeamServerAPI(std::nullopt, std::nullopt, std::move(options));
    return VelmoraTeamServerAPI(team->domain(), team->token(), std::move(options));
}

std::shared_ptr<StoredTeam> findTeam(ManagedObjectContext *context, const QString &teamId)
{
    // QUuid is null for text that is no UUID, so a malformed id ends here without a query.
    const QUuid id(teamId);
    if (!context || id.isNull())
        return nullptr;
    FetchRequest request = StoredTeam::fetchRequest();
    request.predicate = Predicate::equal("id", QVariant::fromValue(id));
    try {
        return context->fetchFirst<StoredTeam>(request);
    } catch (const std::exception &e) {
        // A failed read is logged, and the caller then sees the same null as for a missing team.
        VLOG_WARNING(logger(), QStringLiteral("The team could not be read: ") + velmora::errorMessage(e));
        return nullptr;
    }
}

QString failureText(const std::exception_ptr &failure)
{
    // failure must hold an exception, because rethrowing an empty pointer is undefined. Handlers
    // are tried in order, so the specific type stands before the general ones.
    try {
        std::rethrow_exception(failure);
    } catch (const VelmoraApiError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return velmora::errorMessage(e);
    } catch (...) {
        return velmora::errorMessage(std::current_exception());
    }
}

bool isInsecureRemote(const QString &address)
{
    // QUrl lower-cases the scheme, so "HTTP" counts as well; text without a scheme gives false.
    const QUrl url(address);
    return url.scheme() == QLatin1String("http") && !isLoopbackHost(url.host());
}

QVariantMap toVariant(const VelmoraTeamServerAPI::User &user)
{
    return {{QStringLiteral("id"), user.id}, {QStringLiteral("name"), user.name}, {QStringLiteral("token"), user.token}};
}

QVariantMap toVariant(const VelmoraTeamServerAPI::ApiKey &key)
{
    QVariantMap map{{QStringLiteral("id"), key.id}, {QStringLiteral("key"), key.key}};
    // An unnamed key gets no entry at all, which keeps it distinct from a key whose name is empty.
    if (key.name)
        map.insert(QStringLiteral("name"), *key.name);
    return map;
}

void reloadModels(const AccountsEnvironment &environment)
{
    if (environment.reloadModels) {
        // A QCoro coroutine runs on after its Task is destroyed, so leaving this block does not
        // cancel the reload. Its result is not looked at here.
        QCoro::Task<> reload = environment.reloadModels();
        Q_UNUSED(reload); // runs on by itself
    }
}

QString draft(SettingsStore *store, const QString &key)
{
    return store ? store->stringValue(key).value_or(QString()) : QString();
}

void setDraft(SettingsStore *store, const QString &key, const QString &value)
{
    if (store)
        store->setValue(key, value);
}

} // namespace velmora::accounts
