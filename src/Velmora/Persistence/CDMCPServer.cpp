/*
 * Describes the stored server entity, attaches a codec for the secrets in its transport settings,
 * and offers a fetch request sorted by name.
 */
#include "Velmora/Persistence/CDMCPServer.h"

#include "Velmora/Persistence/EntityDescription.h"
#include "Velmora/Persistence/SecretFields.h"

namespace velmora {

namespace {
// Passed by address to a description that lives until the program ends, so it needs static
// lifetime too.
const SecretCodec serverCodec{"mcpServer", CDMCPServer::TransportSettings, &SecretFields::splitTransportSettings, &SecretFields::mergeTransportSettings};
} // namespace

CDMCPServer::CDMCPServer() : ManagedObject(entityDescription()) {}

const EntityDescription &CDMCPServer::entityDescription()
{
    using T = AttributeType;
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
        &ManagedObject::create<CDMCPServer>,
        &serverCodec,
    };
    return entity;
}

FetchRequest CDMCPServer::sortedFetchRequest()
{
    FetchRequest request = fetchRequest();
    // The assignment replaces any sort order that fetchRequest() may have set.
    request.sortDescriptors = {{"name", false}};
    return request;
}

} // namespace velmora
