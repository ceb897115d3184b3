/*
 * Describes the row of an MCP server and ties its transport settings to the functions that keep
 * their secrets out of the database.
 */
#include "Velmora/Persistence/StoredMCPServer.h"

#include "Velmora/Persistence/EntityDescription.h"
#include "Velmora/Persistence/SecretFields.h"

namespace velmora {

namespace {
// Pairs the split and merge functions for one attribute; they must stay a matching pair, or
// emptied values would not be filled in again.
const SecretCodec serverCodec{"mcpServer", StoredMCPServer::TransportSettings, &SecretFields::splitTransportSettings, &SecretFields::mergeTransportSettings};
} // namespace

StoredMCPServer::StoredMCPServer() : ManagedObject(entityDescription()) {}

const EntityDescription &StoredMCPServer::entityDescription()
{
    using T = AttributeType;
    // Entries follow enum Attribute, and the codec finds its column by that position too.
    static const EntityDescription entity{
        "MCPServer",
        4,
        {
            {"id", T::Uuid},
            {"name", T::String},
            {"transport", T::String},
            {"transportSettings", T::String},
            {"confirmation", T::String},
            {"isEnabled", T::Boolean},
            {"tools", T::String},
        },
        &ManagedObject::create<StoredMCPServer>,
        &serverCodec,
    };
    return entity;
}

FetchRequest StoredMCPServer::sortedFetchRequest()
{
    FetchRequest request = fetchRequest();
    request.sortDescriptors = {{"name", false}};
    return request;
}

} // namespace velmora
