/*
 * Turns server entries into StoredMCPServer rows in the caller's context. The text overload runs
 * parse() first, so a malformed document throws before any row is inserted.
 */
#include "Velmora/Tools/MCPConfigParser.h"

#include "Foundation/Json.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/StoredMCPServer.h"

// Rows from pasted text; the reading itself (MCPConfigParser.cpp) needs no store.

namespace velmora {

std::vector<std::shared_ptr<StoredMCPServer>> MCPConfigParser::importServers(ManagedObjectContext &context,
                                                                         const QString &text) const
{
    return importServers(context, parse(text));
}

std::vector<std::shared_ptr<StoredMCPServer>>
MCPConfigParser::importServers(ManagedObjectContext &context, const std::vector<std::pair<QString, Json>> &servers) const
{
    std::vector<std::shared_ptr<StoredMCPServer>> rows;
    for (const auto &[name, server] : servers) {
        auto row = context.insertNew<StoredMCPServer>();
        // Each row gets a fresh id, so importing the same text twice gives rows with different
        // ids.
        row->setId(QUuid::createUuid());
        row->setName(name);
        row->setEnabled(false);
        row->setTransport(transportType(server));
        // parseServer() returns nullopt instead of throwing, so an unusable server still gets its
        // row.
        row->setTransportSettings(parseServer(server));
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace velmora
