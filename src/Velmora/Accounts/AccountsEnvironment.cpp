/*
 * Assembles the set of dependencies that the account pages use. application() hands over to a
 * factory if one was installed, and otherwise fills the struct with pointers to shared instances
 * and with callbacks. The callbacks look up their values when called, not when the environment is
 * made.
 */
#include "Velmora/Accounts/AccountsEnvironment.h"

#include "Velmora/Accounts/VelmoraCloud.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Preferences/Credentials.h"
#include "Velmora/Preferences/SecretStore.h"
#include "Velmora/Preferences/SharedDefaults.h"
#include "Velmora/Preferences/StorageKey.h"
#include "Velmora/Providers/LLMRouter.h"
#include "Velmora/Providers/LLMVendor.h"
#include "Velmora/Providers/ModelService.h"

#include <QDesktopServices>

namespace velmora {

namespace {
// Holding the factory in a function-local static means it exists by the time it is first used,
// even during start-up.
std::function<AccountsEnvironment()> &replacement()
{
    static std::function<AccountsEnvironment()> make;
    return make;
}
} // namespace

void AccountsEnvironment::setApplication(std::function<AccountsEnvironment()> make)
{
    replacement() = std::move(make);
}

AccountsEnvironment AccountsEnvironment::application()
{
    // The factory runs on each request, so an installed one decides whether callers share state.
    if (replacement())
        return replacement()();
    AccountsEnvironment environment;
    environment.context = &defaultViewContext();
    environment.standard = &standardDefaults();
    environment.secrets = &SecretStore::shared();
    environment.cloudToken = [] { return Credentials::shared().value(StorageKey::cloudToken); };
    environment.cloudBaseURL = VelmoraCloudClient::defaultBaseURL();
    environment.today = [] { return QDate::currentDate(); };
    environment.providerVendorNames = []() -> std::optional<QStringList> {
        try {
            QStringList names;
            for (const LLMProvider &provider : LLMRouter::load().providers(false))
                names << displayName(provider.settings.vendor());
            return names;
        } catch (const std::exception &) {
            return QStringList(); // a router that cannot be loaded has no providers
        }
    };
    environment.openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    // If the providers cannot be loaded, the task ends quietly and reload() is not called. A
    // failure in reload() itself lies outside the try and reaches whoever awaits the task.
    environment.reloadModels = []() -> QCoro::Task<> {
        QList<LLMProvider> providers;
        try {
            providers = LLMRouter::load().providers(false);
        } catch (...) {
            co_return;
        }
        co_await ModelService::shared().reload(std::move(providers));
    };
    return environment;
}

} // namespace velmora
