/*
 * Implements the provider operations on top of MCPServerProxy, using a new proxy for each listing
 * or call, and derives the cache key from the transport settings. The placeholder provider for an
 * unusable server fails each call.
 */
#include "Velmora/Tools/MCPToolProvider.h"

#include "Foundation/Json.h"
#include "ToolProviders/ToolError.h"
#include "Velmora/Caches/ObjectCacheHelper.h"
#include "Velmora/Tools/MCPServerProxy.h"

namespace velmora {

MCPToolProvider::MCPToolProvider(MCPServerConfiguration configuration, std::optional<QString> group,
                                 std::optional<QString> descriptions)
    : m_configuration(std::move(configuration)), m_group(std::move(group)), m_descriptions(std::move(descriptions))
{
}

QCoro::Task<QList<ToolDefinition>> MCPToolProvider::tools()
{
    // The proxy lives in this coroutine's frame, so it stays valid until the listing it started
    // has finished.
    MCPServerProxy proxy(m_configuration);
    QCoro::Task<QList<ToolDefinition>> listing = proxy.listTools();
    co_return co_await listing;
}

QCoro::Task<QString> MCPToolProvider::call(QString toolName, std::optional<QString> arguments)
{
    MCPServerProxy proxy(m_configuration);
    QCoro::Task<QString> calling = proxy.callTool(std::move(toolName), std::move(arguments));
    co_return co_await calling;
}

// Only the transport settings enter the digest: renaming a server or changing its group or
// confirmation keeps the key.
QString MCPToolProvider::cacheKey() const
{
    // Sorted keys, "/" unescaped: the same settings always give the same text.
    const Json typed = MCPServerConfiguration::typedConfigurationJson(m_configuration.configuration);
    return QStringLiteral("mcp-") + ObjectCacheHelper::sha256Hex(QString::fromStdString(typed.dump()));
}

QCoro::Task<QString> InvalidToolProvider::call(QString, std::optional<QString>)
{
    throw ToolError::unknownCall();
    // Never reached, but it makes the function a coroutine, so the error surfaces when the task is
    // awaited and not at the call itself.
    co_return QString();
}

} // namespace velmora
