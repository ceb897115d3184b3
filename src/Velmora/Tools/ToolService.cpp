#include "Velmora/Tools/ToolService.h"

#include "Velmora/Caches/SharedCaches.h"

#include <QPointer>

namespace velmora {

namespace {
ToolService *g_shared = nullptr;
} // namespace

ToolService::ToolService(ToolListCache *cache, QObject *parent) : QObject(parent), m_cache(cache) {}

ToolService::~ToolService() = default;

ToolService &ToolService::shared()
{
    if (g_shared)
        return *g_shared;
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

std::shared_ptr<ToolProviderProtocol> ToolService::provider(const QUuid &id) const
{
    for (const auto &candidate : m_providers) {
        if (candidate && candidate->id() == id)
            return candidate;
    }
    return nullptr;
}

ToolService::ToolListCache &ToolService::cache()
{
    return m_cache ? *m_cache : mcpToolsCache();
}

QCoro::Task<QList<ToolDefinition>> ToolService::tools(std::shared_ptr<ToolProviderProtocol> provider, bool forceRefresh)
{
    // The lambda only returns the provider's task; it is no coroutine itself,
    // so nothing it captures has to outlive it.
    auto compute = [provider]() -> QCoro::Task<QList<ToolDefinition>> { return provider->tools(); };
    QCoro::Task<QList<ToolDefinition>> fetching = cache().object(provider->cacheKey(), forceRefresh, compute);
    co_return co_await fetching;
}

QCoro::Task<> ToolService::loadProviders(ManagedObjectContext &context)
{
    if (!m_loader)
        co_return;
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

} // namespace velmora
