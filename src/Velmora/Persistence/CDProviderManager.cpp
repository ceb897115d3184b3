/*
 * Saves and deletes providers through the view context, with bus signals around each change.
 */
#include "Velmora/Persistence/CDProviderManager.h"

#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/CDProvider.h"
#include "Velmora/Persistence/ManagedObjectContext.h"

namespace velmora {

CDProviderManager::CDProviderManager(ManagedObjectContext &viewContext)
    : CDProviderManager(viewContext, NotificationBus::shared())
{
}

void CDProviderManager::save(CDProvider &provider)
{
    m_viewContext.save();
    Q_EMIT m_bus.providerPostSave(&provider);
}

// Runs in three rounds, so that a listener to providerPreDelete still finds the whole batch
// undeleted. If save() throws, no providerPostDelete is sent. An empty list sends no signals but
// still saves.
void CDProviderManager::deleteProviders(const std::vector<std::shared_ptr<CDProvider>> &providers)
{
    for (const auto &provider : providers)
        Q_EMIT m_bus.providerPreDelete(provider.get());
    for (const auto &provider : providers)
        m_viewContext.deleteObject(*provider);
    m_viewContext.save();
    for (const auto &provider : providers)
        Q_EMIT m_bus.providerPostDelete(provider.get());
}

} // namespace velmora
