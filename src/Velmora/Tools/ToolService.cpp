/*
 * Keeps the list of tool providers and finds the one that should run a given call. Loading builds
 * the list, either through an installed loader or from the built-ins and the stored server rows,
 * and announces it by signal. Fetching a provider's tools goes through the cache and also notes
 * the result in memory; that note is what lets a call without a usable provider id be matched by
 * function name. Both ways of loading share a generation counter, so a load that was overtaken
 * while waiting drops its result.
 */
#include "Velmora/Tools/ToolService.h"

#include "Foundation/Logger.h"
#include "ToolProviders/BuiltInToolProviders.h"
#include "Velmora/Caches/SharedCaches.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/StoreError.h"
#include "Velmora/Persistence/StoredMCPServer.h"
#include "Velmora/Tools/MCPServerConfiguration.h"
#include "Velmora/Tools/MCPToolProvider.h"

#include <QPointer>

#include <algorithm>

namespace velmora {

namespace {
// Not owned: an installed service has to stay alive until another one, or null, is installed.
ToolService *g_shared = nullptr;
} // namespace

ToolService::ToolService(ToolListCache *cache, QObject *parent) : QObject(parent), m_cache(cache) {}

ToolService::~ToolService() = default;

ToolService &ToolService::shared()
{
    if (g_shared)
        return *g_shared;
    // Never deleted, so its destructor does not run during static destruction at exit.
    static ToolService *builtIn = new ToolService();
    return *builtIn;
}

void ToolService::setShared(ToolService *service)
{
    g_shared = service;
}

void ToolService::setProviders(ProviderList providers)
{
    m_providers = std::move(providers);
    Q_EMIT providersChanged();
}

void ToolService::setInvalidProviders(ProviderList providers)
{
    m_invalidProviders = std::move(providers);
    Q_EMIT invalidProvidersChanged();
}

std::shared_ptr<ToolProviderProtocol> ToolService::provider(const QUuid &id) const
{
    for (const auto &candidate : m_providers) {
        if (candidate && candidate->id() == id)
            return candidate;
    }
    return nullptr;
}

std::shared_ptr<ToolProviderProtocol> ToolService::provider(const ToolCall &call,
                                                            const std::optional<QUuid> &providerId) const
{
    // An id that matches no current provider does not end the search; it goes on by function name.
    if (providerId) {
        if (auto found = provider(*providerId))
            return found;
    }
    if (!call.function.name)
        return nullptr;
    for (const auto &candidate : m_providers) {
        // Only lists noted by tools() count and nothing is fetched here, so a provider whose tools
        // were not asked for yet cannot match.
        const auto cached = m_cachedProviderTools.constFind(candidate->id());
        if (cached == m_cachedProviderTools.constEnd())
            continue;
        if (std::any_of(cached->begin(), cached->end(),
                        [&](const ToolDefinition &tool) { return tool.name == *call.function.name; }))
            return candidate;
    }
    return nullptr;
}

QList<ToolService::GroupedProviders> ToolService::groupedProviders() const
{
    ProviderList sorted = m_providers;
    // Descending and stable: groups none, A, B, A become B, A, A, none, with the two A providers
    // still in list order. Equal groups end up adjacent, which the single pass below relies on.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) {
        return a->group().value_or(QString()) > b->group().value_or(QString());
    });
    QList<GroupedProviders> sections;
    for (const auto &provider : sorted) {
        const auto group = provider->group();
        // The sort treats a missing group and an empty name as equal; comparing has_value() as
        // well keeps them in separate sections.
        if (!sections.isEmpty() && sections.last().group.value_or(QString()) == group.value_or(QString())
            && sections.last().group.has_value() == group.has_value()) {
            sections.last().providers.append(provider);
        } else {
            sections.append(GroupedProviders{group, {provider}});
        }
    }
    return sections;
}

ToolService::ToolListCache &ToolService::cache()
{
    return m_cache ? *m_cache : mcpToolsCache();
}

QCoro::Task<QList<ToolDefinition>> ToolService::tools(std::shared_ptr<ToolProviderProtocol> provider, bool forceRefresh)
{
    QPointer<ToolService> self(this);
    // The lambda only returns the provider's task; it is no coroutine itself,
    // so nothing it captures has to outlive it.
    auto compute = [provider]() -> QCoro::Task<QList<ToolDefinition>> { return provider->tools(); };
    QCoro::Task<QList<ToolDefinition>> fetching = cache().object(provider->cacheKey(), forceRefresh, compute);
    QList<ToolDefinition> tools = co_await fetching;
    // The service may be destroyed during the wait; the caller still gets the list then. A failed
    // fetch throws at the wait above, so the list noted earlier stays.
    if (self)
        self->m_cachedProviderTools.insert(provider->id(), tools);
    co_return tools;
}

QCoro::Task<> ToolService::loadProviders(ManagedObjectContext &context)
{
    if (!m_loader) {
        QCoro::Task<> loading = loadStandard(context);
        co_await loading;
        co_return;
    }
    // If load 1 is still waiting when load 2 starts, the counter is 2 on its return and its result
    // is dropped.
    const quint64 generation = ++m_loadGeneration;
    QPointer<ToolService> self(this);
    // A copy in this frame: a loader that is a capturing coroutine lambda must
    // outlive its run even when another loader is installed meanwhile.
    const ProviderLoader loader = m_loader;
    QCoro::Task<ProviderList> loading = loader(context);
    ProviderList providers = co_await loading;
    if (!self || generation != self->m_loadGeneration)
        co_return;
    self->setProviders(std::move(providers));
}

QCoro::Task<> ToolService::loadStandard(ManagedObjectContext &context)
{
    // One step without waiting: loads that arrive together run one after the other.
    ++m_loadGeneration;
    ProviderList providers = m_builtIns ? m_builtIns() : BuiltInToolProviders::make();
    ProviderList invalid;
    std::vector<std::shared_ptr<StoredMCPServer>> rows;
    try {
        rows = context.fetch<StoredMCPServer>(StoredMCPServer::fetchRequest());
    } catch (const StoreError &) {
        co_return; // the lists stay as they were
    }
    for (const auto &row : rows) {
        if (!row->isEnabled())
            continue;
        try {
            providers.append(std::make_shared<MCPToolProvider>(MCPServerConfiguration::fromServer(*row)));
        } catch (const ParseError &e) {
            // A server whose error is of another kind appears in neither list.
            if (e.kind() == ParseError::Kind::invalid)
                invalid.append(std::make_shared<InvalidToolProvider>(e.server()));
        }
    }
    // Both lists are replaced only after every row has been handled, so no listener sees a
    // half-built list.
    setProviders(std::move(providers));
    setInvalidProviders(std::move(invalid));
}

} // namespace velmora
