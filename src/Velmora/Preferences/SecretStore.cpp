/*
 * Hands out the process-wide secret store: the one installed through setShared(), otherwise a
 * keyring store built on first use. The release store pairs with the acquire load.
 */
#include "Velmora/Preferences/SecretStore.h"

#include "Velmora/Preferences/KeyringSecretStore.h"

#include <atomic>

namespace velmora {

namespace {
std::atomic<SecretStore *> installedStore{nullptr};
} // namespace

SecretStore &SecretStore::shared()
{
    if (SecretStore *store = installedStore.load(std::memory_order_acquire))
        return *store;
    static KeyringSecretStore keyring;
    return keyring;
}

void SecretStore::setShared(SecretStore *store)
{
    installedStore.store(store, std::memory_order_release);
}

} // namespace velmora
