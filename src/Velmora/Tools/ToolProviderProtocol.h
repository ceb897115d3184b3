#pragma once

// A source of tools that a model may call: the built-in tools, one MCP server,
// or anything else that can list tool definitions and run a call by name.
// Providers are used on the main thread; a call may suspend while the work
// runs elsewhere.

#include "ToolDefinition/ToolDefinition.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

namespace velmora {

class ToolProviderProtocol {
public:
    virtual ~ToolProviderProtocol() = default;

    virtual QUuid id() const = 0;
    virtual QString name() const = 0;
    // Built-in tools are counted by name in the usage events, outside tools are not.
    virtual bool isBuiltIn() const { return false; }

    // The tools the provider offers now. Throws the provider's own error.
    virtual QCoro::Task<QList<ToolDefinition>> tools() = 0;
    // Runs one call: arguments is the JSON text the model wrote. Returns the
    // text handed back to the model; throws when the call failed.
    virtual QCoro::Task<QString> call(QString toolName, QString arguments) = 0;
    // Whether the user has to confirm a call of this tool before it runs.
    virtual bool requiresConfirmation(const QString &toolName) const = 0;

    // The key of the provider's tool list in the tool-list cache.
    virtual QString cacheKey() const { return id().toString(QUuid::WithoutBraces); }
};

} // namespace velmora
