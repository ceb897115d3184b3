#pragma once

// What the cloud and team pages work with in a test: a store in memory whose
// keyring can refuse writes, drafts in a temporary suite, the scripted team
// server (which also answers the cloud's routes) and a cloud token of the
// test's choosing. Nothing of it is the user's.

#include "support/FakeTeamServer.h"
#include "support/FlakySecretStore.h"
#include "support/TempDir.h"

#include "Velmora/Accounts/AccountsEnvironment.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Persistence/StoredTeam.h"
#include "Velmora/Preferences/SettingsStore.h"

#include <QUrl>

namespace velmora::test {

struct AccountsFixture {
    TempDir dir;
    FlakySecretStore secrets;
    PersistenceController store{QString(), &secrets};
    SettingsStore standard{dir.filePath(QStringLiteral("standard.sqlite"))};
    FakeTeamServer server;
    QString cloudToken = QStringLiteral("cloud-token");
    QList<QUrl> opened;
    int reloads = 0;

    ManagedObjectContext &context() { return store.viewContext(); }

    AccountsEnvironment environment()
    {
        AccountsEnvironment env;
        env.context = &context();
        env.standard = &standard;
        env.secrets = &secrets;
        env.cloudToken = [this] { return cloudToken; };
        env.cloudBaseURL = server.address();
        env.today = [] { return QDate(2024, 3, 31); };
        env.providerVendorNames = [] { return std::optional<QStringList>(QStringList{QStringLiteral("OpenAI")}); };
        env.openUrl = [this](const QUrl &url) { opened << url; };
        env.reloadModels = [this]() -> QCoro::Task<> {
            ++reloads;
            co_return;
        };
        return env;
    }

    std::vector<std::shared_ptr<StoredTeam>> teams() { return context().fetch<StoredTeam>(StoredTeam::sortedFetchRequest()); }

    // A team stored for the scripted server with that token.
    std::shared_ptr<StoredTeam> storedTeam(const QString &token)
    {
        return StoredTeam::upsert(server.address(), token, context());
    }
    static QString idOf(const std::shared_ptr<StoredTeam> &team) { return team->id()->toString(QUuid::WithoutBraces); }
};

} // namespace velmora::test
