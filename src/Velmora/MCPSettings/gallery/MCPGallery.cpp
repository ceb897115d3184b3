/*
 * Builds sample models for the server screens over two separate stores, one filled in the
 * constructor and one left without servers. Each call makes a new object without a parent. Those
 * over a store receive an environment of plain pointers into it, which are valid only while the
 * gallery lives.
 */
#include "MCPGallery.h"

#include "Velmora/Caches/ObjectCache.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Persistence/StoredMCPServer.h"
#include "Velmora/Preferences/SecretStore.h"
#include "Velmora/Tools/ToolService.h"

#include "ToolProviders/CalendarToolProvider.h"

namespace velmora::gallery {

// Members are built in this order and destroyed in reverse: secrets must precede store, and cache
// must precede tools, because the later one is given the address of the earlier.
struct MCPGallery::Store {
    InMemorySecretStore secrets;
    PersistenceController store{QString(), &secrets};
    NotificationBus bus;
    ToolService::ToolListCache cache{std::nullopt, MemoryConfig{}};
    ToolService tools{&cache};

    MCPSettingsEnvironment environment()
    {
        MCPSettingsEnvironment env;
        env.context = &store.viewContext();
        env.bus = &bus;
        env.toolService = &tools;
        // Reports no text, so the pages do not depend on what the user has copied; pasting()
        // replaces it in its own environment.
        env.pasteboard = [] { return std::optional<QString>(); };
        return env;
    }

    // Inserts a row without saving it; the constructor saves once after the last. The settings are
    // JSON whose keys follow the transport: command, arguments and env for stdio, url and headers
    // for sse and http.
    void add(const char *name, const char *transport, bool enabled, std::optional<QString> confirmation,
             const char *settings)
    {
        auto row = store.viewContext().insertNew<StoredMCPServer>();
        row->setId(QUuid::createUuid());
        row->setName(QString::fromUtf8(name));
        row->setTransport(QString::fromLatin1(transport));
        row->setEnabled(enabled);
        row->setConfirmation(std::move(confirmation));
        row->setTransportSettings(QString::fromUtf8(settings));
    }
};

MCPGallery::MCPGallery(QObject *parent)
    : QObject(parent), m_store(std::make_unique<Store>()), m_empty(std::make_unique<Store>())
{
    Store &s = *m_store;
    s.add("Filesystem", "stdio", true, std::nullopt,
          R"({"command":"npx","arguments":["-y","@modelcontextprotocol/server-filesystem","/home"],"env":{}})");
    s.add("GitHub", "stdio", true, std::nullopt,
          R"({"command":"npx","arguments":["-y","@modelcontextprotocol/server-github"],"env":{"GITHUB_TOKEN":"insert-cred-abc"}})");
    s.add("Browser", "sse", false, std::nullopt,
          R"({"url":"https://mcp.example.com/mcp/browser","headers":{"Authorization":"Bearer cred4567"}})");
    s.add("Slack", "http", true, QStringLiteral("every_time"),
          R"({"url":"https://mcp.example.com/mcp","headers":{"Authorization":"Bearer abcd-cred9"}})");
    s.add("Weather Service", "stdio", false, std::nullopt,
          R"({"command":"node","arguments":["/opt/weather/weather-server.js"],"env":{"API_KEY":"meteo-srv-cred1"}})");
    s.store.viewContext().save();
}

// Defined here, where Store is a complete type, as the unique pointers need to delete it.
MCPGallery::~MCPGallery() = default;

MCPSettingsViewModel *MCPGallery::servers()
{
    return new MCPSettingsViewModel(m_store->environment());
}

MCPSettingsViewModel *MCPGallery::noServers()
{
    return new MCPSettingsViewModel(m_empty->environment());
}

MCPSettingsViewModel *MCPGallery::pasting()
{
    MCPSettingsEnvironment environment = m_empty->environment();
    environment.pasteboard = [] {
        QStringList servers;
        // Both markers take the same number: for i = 3 the entry is named server-3 and its last
        // argument is server-3 too. The entries are then joined with commas inside one mcpServers
        // object.
        for (int i = 1; i <= 12; ++i)
            servers << QStringLiteral(R"("server-%1": {"command": "npx", "args": ["-y", "server-%1"]})").arg(i);
        return std::optional<QString>(QStringLiteral("{\"mcpServers\": {%1}}").arg(servers.join(u',')));
    };
    auto *viewModel = new MCPSettingsViewModel(environment);
    // Started here, so the page reaches its question without a click.
    viewModel->importFromClipboard();
    return viewModel;
}

MCPServerEditor *MCPGallery::editor(const QString &name)
{
    // Names must match exactly, including case; the first match in the request's order wins, and
    // an unknown name gives null.
    for (const auto &row : m_store->store.viewContext().fetch<StoredMCPServer>(StoredMCPServer::sortedFetchRequest()))
        if (row->name() == name)
            return new MCPServerEditor(m_store->environment(), row, false);
    return nullptr;
}

MCPServerEditor *MCPGallery::newServer()
{
    // Each call adds another row, without a name or a save, to the context that servers() and
    // editor() also use.
    auto row = m_store->store.viewContext().insertNew<StoredMCPServer>();
    row->setId(QUuid::createUuid());
    row->setEnabled(true);
    row->setTransport(QStringLiteral("stdio"));
    return new MCPServerEditor(m_store->environment(), row, true);
}

ToolProvidersModel *MCPGallery::toolProviders()
{
    // Passing a list of its own keeps the application's shared tool service out of the gallery.
    return new ToolProvidersModel({std::make_shared<CalendarToolProvider>(), std::make_shared<ReminderToolProvider>()});
}

} // namespace velmora::gallery
