/*
 * Turns clipboard text, or nothing at all, into server rows in a context and saves them at once.
 * The import path parses first and inserts afterwards, so text the parser refuses leaves the
 * context untouched. Parser and store errors are rethrown as MCPError, which gives callers one
 * type with a message to show.
 */
#include "Velmora/MCPSettings/MCPServerCreation.h"

#include "Foundation/Json.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/StoreError.h"
#include "Velmora/Persistence/StoredMCPServer.h"
#include "Velmora/Tools/MCPConfigParser.h"

#include <QCoreApplication>

namespace velmora::mcpsettings {

namespace {

struct CreationTexts {
    // Gives the free functions here a tr() with its own translation context.
    Q_DECLARE_TR_FUNCTIONS(MCPServerCreation)
};

} // namespace

MCPError MCPError::configParserError(const MCPConfigParserError &error)
{
    return {Kind::configParserError, error.message()};
}

ParsedServers parsePasteboardServers(const MCPSettingsEnvironment::PasteboardReader &pasteboard)
{
    // A missing reader counts as a clipboard without text.
    const std::optional<QString> text = pasteboard ? pasteboard() : std::nullopt;
    if (!text)
        throw MCPError::pasteboardError(CreationTexts::tr("No string content in pasteboard"));
    try {
        return MCPConfigParser().parse(*text);
    } catch (const MCPConfigParserError &e) {
        // Only the parser's own error is translated; others pass through unchanged.
        throw MCPError::configParserError(e);
    }
}

std::vector<std::shared_ptr<StoredMCPServer>> createServers(const ParsedServers &servers, ManagedObjectContext &context)
{
    auto rows = MCPConfigParser().importServers(context, servers);
    try {
        context.save();
    } catch (const StoreError &e) {
        throw MCPError::coreDataError(CreationTexts::tr("Failed to save servers: %1").arg(e.message()));
    }
    return rows;
}

std::vector<std::shared_ptr<StoredMCPServer>>
importServersFromPasteboard(const MCPSettingsEnvironment::PasteboardReader &pasteboard, ManagedObjectContext &context)
{
    return createServers(parsePasteboardServers(pasteboard), context);
}

std::shared_ptr<StoredMCPServer> createManualServer(ManagedObjectContext &context)
{
    auto row = context.insertNew<StoredMCPServer>();
    row->setId(QUuid::createUuid());
    row->setEnabled(true);
    // The same transport the editor assumes for a row that has none.
    row->setTransport(QStringLiteral("stdio"));
    try {
        context.save();
    } catch (const StoreError &e) {
        throw MCPError::coreDataError(CreationTexts::tr("Failed to save server: %1").arg(e.message()));
    }
    return row;
}

} // namespace velmora::mcpsettings
