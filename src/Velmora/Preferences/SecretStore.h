#pragma once

// Where every secret of the application lives: the credential settings keys,
// provider API keys and authorization values, team tokens, MCP server
// environment values and headers. The production store is the desktop's
// Secret Service; nothing is ever written in clear as a fallback.
//
// Reads and writes are synchronous for callers (settings properties and record
// managers read secrets while they decode rows); the store keeps a process
// cache so that only the first read of an account reaches the keyring.

#include "Foundation/Error.h"

#include <QString>
#include <QStringList>

#include <map>
#include <mutex>
#include <optional>

namespace velmora {

class SecretStoreError : public Error {
public:
    using Error::Error;
};

class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The secret stored under account, std::nullopt when there is none.
    // Throws SecretStoreError when the secret service cannot be reached.
    virtual std::optional<QString> read(const QString &account) = 0;
    // Stores value (an empty value removes the account). Throws SecretStoreError,
    // in which case nothing was stored anywhere.
    virtual void write(const QString &account, const QString &value) = 0;
    virtual void remove(const QString &account) = 0;
    // Starts reading accounts in the background so that their first read()
    // need not wait for the store; reads and errors are as without it.
    virtual void prefetch(const QStringList &accounts) { Q_UNUSED(accounts); }
    // Whether read(account) answered std::nullopt only because the store was
    // refused access (a locked keyring whose unlock prompt was dismissed): what
    // is stored under account is then unknown, and stays so for read() (which
    // does not ask again) until it is written, removed or read again.
    virtual bool readWasRefused(const QString &account)
    {
        Q_UNUSED(account);
        return false;
    }
    // read() that asks again where an earlier read was refused.
    virtual std::optional<QString> readAgain(const QString &account) { return read(account); }

    // The store the application uses; tests may replace it.
    static SecretStore &shared();
    static void setShared(SecretStore *store);
};

// Keeps secrets in memory only: for tests and for processes that must not touch
// the user's keyring.
class InMemorySecretStore : public SecretStore {
public:
    std::optional<QString> read(const QString &account) override
    {
        std::lock_guard lock(m_mutex);
        auto it = m_values.find(account);
        if (it == m_values.end())
            return std::nullopt;
        return it->second;
    }
    void write(const QString &account, const QString &value) override
    {
        std::lock_guard lock(m_mutex);
        if (value.isEmpty())
            m_values.erase(account);
        else
            m_values[account] = value;
    }
    void remove(const QString &account) override
    {
        std::lock_guard lock(m_mutex);
        m_values.erase(account);
    }

private:
    std::mutex m_mutex;
    std::map<QString, QString> m_values;
};

} // namespace velmora
