#pragma once

// The tool providers a chat can enable, in the order the user sees them, and
// the cached tool lists of each. The list itself is built by a loader that
// the tool runtime installs (built-in providers first, then one per enabled
// MCP server); without a loader loadProviders() leaves the list as it is.
// Main thread only.

#include "ToolDefinition/ToolDefinition.h"
#include "Velmora/Tools/ToolProviderProtocol.h"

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
    // The provider with this id; null when there is none.
    std::shared_ptr<ToolProviderProtocol> provider(const QUuid &id) const;

    // The provider's tool definitions from the cache, asked of the provider when
    // missing or when forceRefresh is set. The provider's failure is thrown.
    QCoro::Task<QList<ToolDefinition>> tools(std::shared_ptr<ToolProviderProtocol> provider, bool forceRefresh = false);

    void setProviderLoader(ProviderLoader loader) { m_loader = std::move(loader); }
    // Rebuilds the provider list with the loader. When loads overlap, only the
    // newest one writes its result.
    QCoro::Task<> loadProviders(ManagedObjectContext &context);

Q_SIGNALS:
    void providersChanged();

private:
    ToolListCache &cache();

    ToolListCache *m_cache;
    ProviderList m_providers;
    ProviderLoader m_loader;
    quint64 m_loadGeneration = 0;
};

} // namespace velmora
