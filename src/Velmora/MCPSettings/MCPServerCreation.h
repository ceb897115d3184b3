#pragma once

// The two ways the MCP screens create stored servers: an empty one that the
// user then fills in the editor, and one per server of a configuration copied
// to the clipboard. Both save the context directly and announce nothing:
// imported servers start switched off and an empty one has no name, so the
// runtime has nothing to start until the user has looked at them.
//
// The screens' error shares its name with the MCP client's own, hence the
// namespace.

#include "Foundation/Error.h"
#include "Foundation/JsonFwd.h"
#include "Velmora/MCPSettings/MCPSettingsEnvironment.h"

#include <memory>
#include <utility>
#include <vector>

namespace velmora {

class StoredMCPServer;
class ManagedObjectContext;
class MCPConfigParserError;

namespace mcpsettings {

class MCPError : public Error {
public:
    enum class Kind { pasteboardError, configParserError, coreDataError };

    static MCPError pasteboardError(QString text) { return {Kind::pasteboardError, std::move(text)}; }
    // The parser's own message.
    static MCPError configParserError(const MCPConfigParserError &error);
    static MCPError coreDataError(QString text) { return {Kind::coreDataError, std::move(text)}; }

    Kind kind() const { return m_kind; }

private:
    MCPError(Kind kind, QString message) : Error(std::move(message)), m_kind(kind) {}
    Kind m_kind;
};

using ParsedServers = std::vector<std::pair<QString, Json>>;

// The servers of the configuration on the clipboard, in the order its text
// lists them. Throws MCPError.
ParsedServers parsePasteboardServers(const MCPSettingsEnvironment::PasteboardReader &pasteboard);
// One row per server, switched off, saved with one save. Throws MCPError
// ("Failed to save servers: …"); the rows then stay in the context, unsaved.
std::vector<std::shared_ptr<StoredMCPServer>> createServers(const ParsedServers &servers, ManagedObjectContext &context);
std::vector<std::shared_ptr<StoredMCPServer>>
importServersFromPasteboard(const MCPSettingsEnvironment::PasteboardReader &pasteboard, ManagedObjectContext &context);
// An enabled stdio server without name or settings, saved. Throws MCPError
// ("Failed to save server: …"); the row then stays in the context, unsaved.
std::shared_ptr<StoredMCPServer> createManualServer(ManagedObjectContext &context);

} // namespace mcpsettings
} // namespace velmora
