#pragma once

// The tool providers a chat can enable, in the order the user sees them: the
// built-in providers first, then one per enabled MCP server; servers whose
// stored configuration is broken are listed apart as placeholders. Tool
// lists are cached per provider across launches. Main thread only.

#include "LLMClients/ToolCall.h"
#include "ToolDefinition/ToolDefinition.h"
#include "ToolProviders/ToolProviderProtocol.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace velmora {

class ManagedObjectContext;
template<typename T, typename Codec>
class ObjectCache;
struct ToolDefinitionsCodec;

class ToolService : public QObject {
    Q_OBJECT
public:
    using ProviderList = QList<std::shared_ptr<ToolProviderProtocol>>;
    using ProviderLoader = std::function<QCoro::Task<ProviderList>(ManagedObjectContext &context)>;
    using ToolListCache = ObjectCache<QList<ToolDefinition>, ToolDefinitionsCodec>;
    // The built-in providers, fresh, in their order.
    using BuiltInFactory = std::function<ProviderList()>;

    // One section of the tool menu: the providers sharing a group.
    struct GroupedProviders {
        std::optional<QString> group;
        ProviderList providers;
        // The group, or "none".
        QString identity() const { return group.value_or(QStringLiteral("none")); }
    };

    // Tool lists are cached in cache, or in the application's "mcpTools" cache
    // when none is given.
    explicit ToolService(ToolListCache *cache = nullptr, QObject *parent = nullptr);
    ~ToolService() override;

    // The application's tool service, created on first use with no providers.
    static ToolService &shared();
    // Makes service the shared one (nullptr restores the built-in instance).
    static void setShared(ToolService *service);

    const ProviderList &providers() const { return m_providers; }
    void setProviders(ProviderList providers);
    // Placeholders for enabled servers whose configuration cannot be used.
    const ProviderList &invalidProviders() const { return m_invalidProviders; }
    void setInvalidProviders(ProviderList providers);
    // The provider with this id; null when there is none.
    std::shared_ptr<ToolProviderProtocol> provider(const QUuid &id) const;
    // The provider that runs call: the one with providerId, else the first
    // whose tool list fetched in this run offers the call's function name.
    std::shared_ptr<ToolProviderProtocol> provider(const ToolCall &call, const std::optional<QUuid> &providerId) const;
    // The menu's sections: providers by group, descending, each in list order.
    QList<GroupedProviders> groupedProviders() const;

    // The provider's tool definitions from the cache, asked of the provider when
    // missing or when forceRefresh is set. The provider's failure is thrown.
    QCoro::Task<QList<ToolDefinition>> tools(std::shared_ptr<ToolProviderProtocol> provider, bool forceRefresh = false);
    static QString cacheKey(const ToolProviderProtocol &provider) { return provider.cacheKey(); }

    // Replaces the standard load (built-ins, then the enabled MCP servers of the store).
    void setProviderLoader(ProviderLoader loader) { m_loader = std::move(loader); }
    void setBuiltInFactory(BuiltInFactory factory) { m_builtIns = std::move(factory); }
    // Rebuilds the provider lists. When loads overlap, only the newest one
    // writes its result. A store that cannot be read leaves the lists as they are.
    QCoro::Task<> loadProviders(ManagedObjectContext &context);

Q_SIGNALS:
    void providersChanged();
    void invalidProvidersChanged();

private:
    ToolListCache &cache();
    QCoro::Task<> loadStandard(ManagedObjectContext &context);

    ToolListCache *m_cache;
    ProviderList m_providers;
    ProviderList m_invalidProviders;
    QHash<QUuid, QList<ToolDefinition>> m_cachedProviderTools;
    ProviderLoader m_loader;
    BuiltInFactory m_builtIns;
    quint64 m_loadGeneration = 0;
};

} // namespace velmora
