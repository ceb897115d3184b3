/*
 * Describes the stored provider entity, attaches a codec for the secrets in its data field, and
 * offers a fetch request sorted by name.
 */
#include "Velmora/Persistence/CDProvider.h"

#include "Velmora/Persistence/EntityDescription.h"
#include "Velmora/Persistence/SecretFields.h"

namespace velmora {

namespace {
// Names the attribute to treat and the pair of functions that split its secrets off and merge them
// back; the two have to stay a matching pair.
const SecretCodec providerCodec{"provider", CDProvider::Data, &SecretFields::splitProviderSettings, &SecretFields::mergeProviderSettings};
} // namespace

CDProvider::CDProvider() : ManagedObject(entityDescription()) {}

const EntityDescription &CDProvider::entityDescription()
{
    using T = AttributeType;
    static const EntityDescription entity{
        "Provider",
        2,
        {
            {"providerId", T::Uuid},
            {"name", T::String},
            {"vendor", T::String},
            {"data", T::String},
            {"createdAt", T::Date},
            {"order", T::Integer32},
        },
        &ManagedObject::create<CDProvider>,
        &providerCodec,
    };
    return entity;
}

FetchRequest CDProvider::sortedFetchRequest()
{
    FetchRequest request = fetchRequest();
    // Sorts by name, not by the entity's order attribute.
    request.sortDescriptors = {{"name", false}};
    return request;
}

} // namespace velmora
