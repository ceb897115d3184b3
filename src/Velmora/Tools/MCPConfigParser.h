#pragma once

// Reads MCP server configurations pasted as JSON in the common "mcpServers"
// form: {"mcpServers": {"name": {"command": …, "args": […], "env": {…}} or
// {"type": "http"|"sse", "url": …, "headers": {…}}}}, with or without the
// enclosing braces. Each server becomes the transport text and settings JSON
// of a stored row. Importing creates the rows switched off: a pasted command
// runs on this machine, so the user looks at it and switches it on.

#include "Foundation/Error.h"
#include "Foundation/JsonFwd.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace velmora {

class StoredMCPServer;
class ManagedObjectContext;

class MCPConfigParserError : public Error {
public:
    enum class Kind { invalidJSON, noServersFound };
    static MCPConfigParserError invalidJSON(QString message) { return {Kind::invalidJSON, std::move(message)}; }
    static MCPConfigParserError noServersFound();
    Kind kind() const { return m_kind; }

private:
    MCPConfigParserError(Kind kind, QString message) : Error(std::move(message)), m_kind(kind) {}
    Kind m_kind;
};

class MCPConfigParser {
public:
    // The servers in the order the text lists them. Throws MCPConfigParserError.
    std::vector<std::pair<QString, Json>> parse(const QString &text) const;
    // "http" (also for "streamablehttp" and "streamable-http" in any case),
    // else the server's own "type" as written, else "sse" when it has a "url",
    // else "stdio".
    QString transportType(const Json &server) const;
    // The settings JSON of the server's transport; nothing for an sse or http
    // server without a URL that has a scheme and a host.
    std::optional<QString> parseServer(const Json &server) const;

    // New rows for the servers of text, switched off, without confirmation
    // rule; not saved. Throws MCPConfigParserError.
    std::vector<std::shared_ptr<StoredMCPServer>> importServers(ManagedObjectContext &context, const QString &text) const;
    // The same for servers parse() has read.
    std::vector<std::shared_ptr<StoredMCPServer>> importServers(ManagedObjectContext &context,
                                                           const std::vector<std::pair<QString, Json>> &servers) const;
};

} // namespace velmora
