#pragma once

// One configured MCP server as a tool provider: every listing and every call
// is one operation of its own on the server (see MCPServerProxy). Its calls
// wait for the user's confirmation when the server is set to ask every time.

#include "ToolProviders/ToolProviderProtocol.h"
#include "Velmora/Tools/MCPServerConfiguration.h"

namespace velmora {

class MCPToolProvider : public ToolProviderProtocol {
public:
    explicit MCPToolProvider(MCPServerConfiguration configuration, std::optional<QString> group = std::nullopt,
                             std::optional<QString> descriptions = std::nullopt);

    QUuid id() const override { return m_configuration.id; }
    QString name() const override { return m_configuration.name; }
    std::optional<QString> descriptions() const override { return m_descriptions; }
    std::optional<QString> group() const override { return m_group; }
    bool requiresConfirmation(const QString &) const override { return m_configuration.confirmation.has_value(); }
    QCoro::Task<QList<ToolDefinition>> tools() override;
    QCoro::Task<QString> call(QString toolName, std::optional<QString> arguments) override;
    // Servers with the same transport settings share one key; the key is a
    // digest, so the environment values and headers in the settings never
    // reach the cache.
    QString cacheKey() const override;

    const MCPServerConfiguration &configuration() const { return m_configuration; }

private:
    MCPServerConfiguration m_configuration;
    std::optional<QString> m_group;
    std::optional<QString> m_descriptions;
};

// The placeholder of an enabled server whose stored configuration cannot be
// used: it offers no tools, and its reason is its description.
class InvalidToolProvider : public ToolProviderProtocol {
public:
    explicit InvalidToolProvider(InvalidServerConfiguration server) : m_server(std::move(server)) {}

    QUuid id() const override { return m_server.id; }
    QString name() const override { return m_server.name; }
    std::optional<QString> descriptions() const override { return m_server.reason; }
    bool requiresConfirmation(const QString &) const override { return true; }
    QCoro::Task<QList<ToolDefinition>> tools() override { co_return QList<ToolDefinition>{}; }
    QCoro::Task<QString> call(QString toolName, std::optional<QString> arguments) override;

private:
    InvalidServerConfiguration m_server;
};

} // namespace velmora
