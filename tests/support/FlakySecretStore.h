#pragma once

// A secret store in memory that can be told to refuse writes, or removals, as
// a locked keyring does: what depends on storing or removing a secret then
// fails for real.

#include "Velmora/Preferences/SecretStore.h"

#include <optional>
#include <set>

namespace velmora::test {

class FlakySecretStore : public InMemorySecretStore {
public:
    bool refuseWrites = false;
    int refusedWrites = 0;
    // An empty write is a removal too.
    bool refuseRemovals = false;
    // Set: removals are refused once this many more went through (a keyring
    // that stops answering, or locks, midway).
    std::optional<int> removalsBeforeRefusing;
    // The accounts that hold a value.
    std::set<QString> accounts;

    void write(const QString &account, const QString &value) override
    {
        if (refuseWrites || (value.isEmpty() && refusesRemoval())) {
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
        if (refusesRemoval())
            throw SecretStoreError(QStringLiteral("The keyring is locked"));
        InMemorySecretStore::remove(account);
        accounts.erase(account);
    }

private:
    bool refusesRemoval()
    {
        if (refuseRemovals || removalsBeforeRefusing == 0)
            return true;
        if (removalsBeforeRefusing)
            --*removalsBeforeRefusing;
        return false;
    }
};

} // namespace velmora::test
