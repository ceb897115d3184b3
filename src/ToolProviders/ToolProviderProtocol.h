#pragma once

// A source of tools that a model may call: the built-in tools, one MCP server,
// or anything else that can list tool definitions and run a call by name.
// Providers are used on the main thread; a call may suspend while the work
// runs elsewhere. Tool names are compared exactly, letter case included; a
// name the provider does not offer fails with ToolError::unknownCall().

#include "Foundation/UuidText.h"
#include "ToolDefinition/ToolDefinition.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <optional>

namespace velmora {

class ToolProviderProtocol {
public:
    virtual ~ToolProviderProtocol() = default;

    // The stable identity: tool selections and stored tool messages name the provider by it.
    virtual QUuid id() const = 0;
    // Shown in menus and lists.
    virtual QString name() const = 0;
    // The line under the name.
    virtual std::optional<QString> descriptions() const { return std::nullopt; }
    // The heading menus list the provider under; none: the section without a heading.
    virtual std::optional<QString> group() const { return std::nullopt; }
    // Built-in tools are counted by name in the usage events, outside tools are not.
    virtual bool isBuiltIn() const { return false; }

    // Whether the user has to confirm a call of this tool before it runs.
    virtual bool requiresConfirmation(const QString &) const { return false; }
    // The tools the provider offers now. Throws the provider's own error.
    virtual QCoro::Task<QList<ToolDefinition>> tools() = 0;
    // Runs one call: arguments is the JSON text the model wrote, absent when it
    // wrote none. Returns the text handed back to the model; throws when the
    // call failed.
    virtual QCoro::Task<QString> call(QString toolName, std::optional<QString> arguments) = 0;
    // Asks for the access the provider needs; whether it was granted.
    virtual QCoro::Task<bool> requestPermission() { co_return true; }
    // Run when the user switches the provider on; a failure keeps it off.
    virtual QCoro::Task<> prepare() { co_return; }

    // The key of the provider's tool list in the tool-list cache.
    virtual QString cacheKey() const { return uuidText(id()); }
};

} // namespace velmora
