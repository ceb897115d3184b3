#pragma once

// A secret store in memory that can be told to refuse writes, as a locked
// keyring does: what depends on storing a secret then fails for real.

#include "Velmora/Preferences/SecretStore.h"

namespace velmora::test {

class FlakySecretStore : public InMemorySecretStore {
public:
    bool refuseWrites = false;
    int refusedWrites = 0;
    void write(const QString &account, const QString &value) override
    {
        if (refuseWrites) {
            ++refusedWrites;
            throw SecretStoreError(QStringLiteral("The keyring is locked"));
        }
        InMemorySecretStore::write(account, value);
    }
};

} // namespace velmora::test
