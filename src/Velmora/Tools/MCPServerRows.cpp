/*
 * Checks a stored row field by field and assembles the configuration from it, decoding the
 * settings text into the record its transport calls for. Failures come in two kinds: a row without
 * id or name is incomplete, and later ones are invalid and carry both so that the server can still
 * be shown.
 */
#include "Velmora/Tools/MCPServerConfiguration.h"

#include "Foundation/Json.h"
#include "Velmora/Persistence/JsonText.h"
#include "Velmora/Persistence/StoredMCPServer.h"

#include <QCoreApplication>

// A stored row read into a configuration; the records and their JSON
// (MCPServerConfiguration.cpp) need no store.

namespace velmora {

MCPServerConfiguration MCPServerConfiguration::fromServer(const StoredMCPServer &server)
{
    const auto id = server.id();
    if (!id)
        throw ParseError::incomplete();
    const auto name = server.name();
    if (!name)
        throw ParseError::incomplete();
    // Dereferences id and name, so it may only be used after both checks above. The reasons passed
    // in are marked with QT_TRANSLATE_NOOP for extraction and translated here; both places must
    // use the same context.
    const auto invalid = [&](const char *reason) {
        return ParseError::invalid(
            InvalidServerConfiguration{*id, *name, QCoreApplication::translate("MCPServerConfiguration", reason)});
    };
    // A missing transport becomes an empty text, which matches no type and is reported as an
    // invalid one.
    const auto type = toolType(server.transport().value_or(QString()));
    if (!type)
        throw invalid(QT_TRANSLATE_NOOP("MCPServerConfiguration", "invalid type"));

    MCPServerConfiguration configuration;
    configuration.id = *id;
    configuration.name = *name;
    configuration.type = *type;
    configuration.confirmation = confirmationFrom(server.confirmation());
    // Each case stores the record belonging to its type, which keeps type and the variant in
    // agreement.
    switch (*type) {
    case ToolType::stdio:
        if (auto record = decodeJSONString<StdioConfiguration>(server.transportSettings()))
            configuration.configuration = std::move(*record);
        else
            throw invalid(QT_TRANSLATE_NOOP("MCPServerConfiguration", "Invalid stdio config"));
        break;
    case ToolType::sse:
        if (auto record = decodeJSONString<SSEConfiguration>(server.transportSettings()))
            configuration.configuration = std::move(*record);
        else
            throw invalid(QT_TRANSLATE_NOOP("MCPServerConfiguration", "Invalid sse config"));
        break;
    case ToolType::http:
        if (auto record = decodeJSONString<HTTPConfiguration>(server.transportSettings()))
            configuration.configuration = std::move(*record);
        else
            throw invalid(QT_TRANSLATE_NOOP("MCPServerConfiguration", "Invalid http config"));
        break;
    }
    return configuration;
}

} // namespace velmora
