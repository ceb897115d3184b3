#pragma once

// A store in memory whose keyring can refuse writes, a bus, analytics and a
// tool service of their own, and a clipboard the test fills: everything the
// MCP screens work with, none of it the user's.

#include "Velmora/ProviderSettings/ProviderSettingsFixture.h"

#include "Velmora/Caches/ObjectCache.h"
#include "Velmora/MCPSettings/MCPSettingsEnvironment.h"
#include "Velmora/Persistence/Database.h"
#include "Velmora/Persistence/StoredMCPServer.h"
#include "Velmora/Tools/ToolService.h"

#include <QSignalSpy>

namespace velmora::test {

struct MCPSettingsFixture {
    FlakySecretStore secrets;
    PersistenceController store{QString(), &secrets};
    NotificationBus bus;
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    AnalyticsService analytics;
    ToolService::ToolListCache cache{std::nullopt, MemoryConfig{}};
    ToolService tools{&cache};
    // What the clipboard holds; none: no text at all.
    std::optional<QString> clipboard;
    QSignalSpy saves{&bus, &NotificationBus::mcpServerPostSave};
    QSignalSpy deletes{&bus, &NotificationBus::mcpServerPostDelete};

    MCPSettingsFixture() { analytics.initialize(sink); }

    ManagedObjectContext &context() { return store.viewContext(); }

    MCPSettingsEnvironment environment()
    {
        MCPSettingsEnvironment env;
        env.context = &context();
        env.bus = &bus;
        env.analytics = &analytics;
        env.toolService = &tools;
        env.pasteboard = [this] { return clipboard; };
        return env;
    }

    // A saved row.
    std::shared_ptr<StoredMCPServer> server(const std::optional<QString> &name, const QString &transport,
                                        const std::optional<QString> &settings, bool enabled = true)
    {
        auto row = context().insertNew<StoredMCPServer>();
        row->setId(QUuid::createUuid());
        row->setName(name);
        row->setTransport(transport);
        row->setTransportSettings(settings);
        row->setEnabled(enabled);
        context().save();
        saves.clear();
        return row;
    }

    std::vector<std::shared_ptr<StoredMCPServer>> rows()
    {
        return context().fetch<StoredMCPServer>(StoredMCPServer::sortedFetchRequest());
    }

    // Every save of an MCP server row fails until the returned guard is dropped.
    struct RefusedSaves {
        ManagedObjectContext &context;
        ~RefusedSaves()
        {
            for (const char *change : {"INSERT", "UPDATE"})
                context.database().exec(QStringLiteral("DROP TRIGGER refuse%1").arg(QLatin1String(change)),
                                        QStringLiteral("test"));
        }
    };
    std::unique_ptr<RefusedSaves> refuseSaves()
    {
        for (const char *change : {"INSERT", "UPDATE"})
            context().database().exec(QStringLiteral("CREATE TRIGGER refuse%1 BEFORE %1 ON \"MCPServer\" "
                                                     "BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                                          .arg(QLatin1String(change)),
                                      QStringLiteral("test"));
        return std::unique_ptr<RefusedSaves>(new RefusedSaves{context()});
    }
};

} // namespace velmora::test
