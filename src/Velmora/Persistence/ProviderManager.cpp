/*
 * Commits provider changes through one view context, emits bus signals around the commit, and
 * restores removed secrets if a deletion's commit throws.
 */
#include "Velmora/Persistence/ProviderManager.h"

#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/StoredProvider.h"

namespace velmora {

ProviderManager::ProviderManager(ManagedObjectContext &viewContext)
    : ProviderManager(viewContext, NotificationBus::shared())
{
}

void ProviderManager::save(StoredProvider &provider)
{
    // Saves the whole context, not just this provider; a throw here skips the signal.
    m_viewContext.save();
    Q_EMIT m_bus.providerPostSave(&provider);
}

void ProviderManager::deleteProviders(const std::vector<std::shared_ptr<StoredProvider>> &providers)
{
    const auto removed = m_viewContext.removeSecretsBeforeDeleting({providers.begin(), providers.end()});
    for (const auto &provider : providers)
        Q_EMIT m_bus.providerPreDelete(provider.get());
    for (const auto &provider : providers)
        m_viewContext.deleteObject(*provider);
    try {
        m_viewContext.save();
    } catch (...) {
        // The secrets went before the save, so rows that outlive its failure need them back.
        m_viewContext.putBackSecrets(removed);
        throw;
    }
    // The list's shared pointers keep these objects alive after their rows are gone.
    for (const auto &provider : providers)
        Q_EMIT m_bus.providerPostDelete(provider.get());
}

} // namespace velmora
