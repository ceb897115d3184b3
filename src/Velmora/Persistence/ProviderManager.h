#pragma once

#include <memory>
#include <vector>

namespace velmora {

class StoredProvider;
class ManagedObjectContext;
class NotificationBus;

// Saves and deletes provider rows and announces each change on the
// notification bus: providerPostSave after a save, providerPreDelete for every
// row before the deletion and providerPostDelete for every row after the save
// that removed them. A failed save throws StoreError and posts no post-name;
// the context keeps the pending changes (deleted rows stay marked deleted).
// The rows' secrets go first: when the secret store refuses, StoreError is
// thrown before anything is announced or marked deleted.
class ProviderManager {
public:
    explicit ProviderManager(ManagedObjectContext &viewContext);
    ProviderManager(ManagedObjectContext &viewContext, NotificationBus &bus)
        : m_viewContext(viewContext), m_bus(bus)
    {
    }

    // Saves the context, which holds the provider's changes or the new row.
    void save(StoredProvider &provider);
    // Pre-delete for each in list order, deletes each, saves once, post-delete
    // for each in list order. An empty list only saves.
    void deleteProviders(const std::vector<std::shared_ptr<StoredProvider>> &providers);

private:
    ManagedObjectContext &m_viewContext;
    NotificationBus &m_bus;
};

} // namespace velmora
