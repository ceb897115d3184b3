#pragma once

#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Preferences/SecretStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>

#include <map>
#include <set>
#include <memory>

namespace velmora::test {

// Secrets in memory, open to inspection; fails on demand, counts its writes and
// records the accounts read and read ahead. Reads can be refused as a locked
// keyring whose unlock prompt is dismissed refuses them: they find nothing, and
// go on finding nothing (the answer is kept) until read again on purpose;
// writes and removals are refused meanwhile. Reads can also fail outright, as
// with a keyring that does not answer.
class TestSecretStore : public SecretStore {
public:
    std::optional<QString> read(const QString &account) override
    {
        reads << account;
        if (unanswered)
            throw SecretStoreError(QStringLiteral("A saved secret could not be read: the system keyring did not answer."));
        if (dismissing)
            refused.insert(account);
        if (refused.count(account))
            return std::nullopt;
        auto it = values.find(account);
        return it == values.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    void write(const QString &account, const QString &value) override
    {
        if (failing)
            throw SecretStoreError(QStringLiteral("The keyring is locked."));
        if (dismissing)
            throw SecretStoreError(QStringLiteral("The secret was not saved: access to the system keyring was denied."));
        ++writes;
        refused.erase(account);
        if (value.isEmpty())
            values.erase(account);
        else
            values[account] = value;
    }
    void remove(const QString &account) override
    {
        if (dismissing)
            throw SecretStoreError(QStringLiteral("The secret was not removed: access to the system keyring was denied."));
        refused.erase(account);
        values.erase(account);
    }
    void prefetch(const QStringList &accounts) override { prefetched += accounts; }
    bool readWasRefused(const QString &account) override { return refused.count(account) > 0; }
    std::optional<QString> readAgain(const QString &account) override
    {
        refused.erase(account);
        return read(account);
    }

    std::map<QString, QString> values;
    QStringList reads;
    QStringList prefetched;
    bool failing = false;
    int writes = 0;
    bool dismissing = false;
    bool unanswered = false;
    std::set<QString> refused;
};

enum class StoreKind { Memory, File };

inline std::string storeKindName(const testing::TestParamInfo<StoreKind> &info)
{
    return info.param == StoreKind::Memory ? "Memory" : "File";
}

// A store in memory or in a file of a temporary folder, with its secrets in memory.
class StoreFixture {
public:
    explicit StoreFixture(StoreKind kind = StoreKind::Memory) : m_kind(kind) { open(); }

    ManagedObjectContext &context() { return m_controller->viewContext(); }
    bool isFile() const { return m_kind == StoreKind::File; }
    QString path() const { return m_dir.filePath(QStringLiteral("Velmora.sqlite")); }
    TestSecretStore &secrets() { return m_secrets; }
    const TempDir &dir() const { return m_dir; }

    // Closes the store and opens the same file again, with a fresh context.
    void reopen()
    {
        m_controller.reset();
        open();
    }
    void close() { m_controller.reset(); }

    // Every byte the store has written: the database file and its journal.
    QByteArray fileBytes() const
    {
        QByteArray bytes;
        for (const QString &name : {path(), path() + QStringLiteral("-wal")}) {
            QFile file(name);
            if (file.open(QIODevice::ReadOnly))
                bytes += file.readAll();
        }
        return bytes;
    }

private:
    void open()
    {
        m_controller = std::make_unique<PersistenceController>(isFile() ? path() : QString(), &m_secrets);
    }

    StoreKind m_kind;
    TempDir m_dir;
    TestSecretStore m_secrets;
    std::unique_ptr<PersistenceController> m_controller;
};

} // namespace velmora::test
