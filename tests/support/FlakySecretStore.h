#pragma once

// A secret store in memory that can be told to refuse writes, or removals, as
// a locked keyring does: what depends on storing or removing a secret then
// fails for real.

#include "Velmora/Preferences/SecretStore.h"

#include <set>

namespace velmora::test {

class FlakySecretStore : public InMemorySecretStore {
public:
    bool refuseWrites = false;
    int refusedWrites = 0;
    // An empty write is a removal too.
    bool refuseRemovals = false;
    // The accounts that hold a value.
    std::set<QString> accounts;

    void write(const QString &account, const QString &value) override
    {
        if (refuseWrites || (value.isEmpty() && refuseRemovals)) {
            ++refusedWrites;
            throw SecretStoreError(QStringLiteral("The keyring is locked"));
        }
        InMemorySecretStore::write(account, value);
        if (value.isEmpty())
            accounts.erase(account);
        else
            accounts.insert(account);
    }
    void remove(const QString &account) override
    {
        if (refuseRemovals)
            throw SecretStoreError(QStringLiteral("The keyring is locked"));
        InMemorySecretStore::remove(account);
        accounts.erase(account);
    }
};

} // namespace velmora::test
