#include "Velmora/ProviderSettings/ProviderSettingsEnvironment.h"

#include "Velmora/Analytics/AnalyticsService.h"
#include "Velmora/AppShell/PlatformHelpers.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Preferences/Credentials.h"
#include "Velmora/Preferences/SharedDefaults.h"
#include "Velmora/Providers/LLMRouter.h"
#include "Velmora/Providers/ModelService.h"

namespace velmora {

namespace {

QCoro::Task<> reloadSharedModels()
{
    QList<LLMProvider> providers;
    try {
        providers = LLMRouter::load().providers(false);
    } catch (...) {
        // A store that cannot be read leaves the model lists as they are.
        co_return;
    }
    co_await ModelService::shared().reload(std::move(providers));
}

} // namespace

ProviderSettingsEnvironment ProviderSettingsEnvironment::standard()
{
    ProviderSettingsEnvironment environment;
    environment.context = &defaultViewContext();
    environment.bus = &NotificationBus::shared();
    environment.analytics = &AnalyticsService::shared();
    environment.sharedSuite = &sharedDefaults();
    environment.credentials = &Credentials::shared();
    environment.prefersChineseLanguage = [] { return velmora::prefersChineseLanguage(); };
    environment.reloadModels = reloadSharedModels;
    return environment;
}

} // namespace velmora
