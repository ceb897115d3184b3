#pragma once

// Suites in a temporary folder, an in-memory keyring and the credentials over
// them, for tests of the settings layer.

#include "support/TempDir.h"
#include "Velmora/Preferences/Credentials.h"
#include "Velmora/Preferences/SecretStore.h"
#include "Velmora/Preferences/SettingsStore.h"

#include <QByteArray>

#include <memory>

namespace velmora::test {

struct TestSuites {
    TempDir dir;
    std::unique_ptr<SettingsStore> standard =
        std::make_unique<SettingsStore>(dir.filePath(QStringLiteral("standard.sqlite")));
    std::unique_ptr<SettingsStore> shared =
        std::make_unique<SettingsStore>(dir.filePath(QStringLiteral("shared.sqlite")));
    InMemorySecretStore secrets;
    std::unique_ptr<Credentials> credentials = std::make_unique<Credentials>(&secrets, *shared, *standard);
};

// A keyring that cannot be reached.
class UnreachableSecretStore : public SecretStore {
public:
    std::optional<QString> read(const QString &) override { throw SecretStoreError(QStringLiteral("keyring down")); }
    void write(const QString &, const QString &) override { throw SecretStoreError(QStringLiteral("keyring down")); }
    void remove(const QString &) override { throw SecretStoreError(QStringLiteral("keyring down")); }
};

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char *name, const QByteArray &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace velmora::test
