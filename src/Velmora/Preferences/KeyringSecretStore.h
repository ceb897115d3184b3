#pragma once

// The production SecretStore: the desktop's Secret Service (GNOME Keyring,
// KWallet, ...) under the service name "velmora" with the account name as the
// key, spoken over Qt's D-Bus connection (SecretServiceClient; through
// QtKeychain on KDE 4 sessions, and on Plasma 5 ones where a KWallet daemon
// answers: there it keeps keys in KWallet).
// There is no fallback: when the service cannot be reached, reads and writes
// throw SecretStoreError and nothing is stored in clear anywhere.
//
// Answers are cached for the life of the object, so only the first read of an
// account reaches the keyring; writes and removals update the cache.

#include "Velmora/Preferences/SecretStore.h"

#include <chrono>
#include <memory>

namespace velmora {

class KeyringSecretStore : public SecretStore {
public:
    explicit KeyringSecretStore(QString service = QStringLiteral("velmora"),
                                std::chrono::milliseconds timeout = std::chrono::seconds(30));
    ~KeyringSecretStore() override;

    std::optional<QString> read(const QString &account) override;
    void write(const QString &account, const QString &value) override;
    void remove(const QString &account) override;
    // The reads run one after another on the keyring thread while the caller
    // goes on; a read() of such an account waits for that answer (with the
    // usual timeout) instead of asking again, and a write or removal in
    // between discards it.
    void prefetch(const QStringList &accounts) override;
    // A read refused by a dismissed unlock prompt is cached as "none" like
    // any other answer, so that it asks once; readAgain() asks again.
    bool readWasRefused(const QString &account) override;
    std::optional<QString> readAgain(const QString &account) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace velmora
