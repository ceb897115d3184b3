/*
 * Describes the provider table and ties its settings text to the codec that splits credentials out
 * of it and merges them back.
 */
#include "Velmora/Persistence/StoredProvider.h"

#include "Velmora/Persistence/EntityDescription.h"
#include "Velmora/Persistence/SecretFields.h"

namespace velmora {

namespace {
// The entity keeps a pointer to this codec, so it has to live as long as the static description
// does.
const SecretCodec providerCodec{"provider", StoredProvider::Data, &SecretFields::splitProviderSettings, &SecretFields::mergeProviderSettings};
} // namespace

StoredProvider::StoredProvider() : ManagedObject(entityDescription()) {}

const EntityDescription &StoredProvider::entityDescription()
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
        &ManagedObject::create<StoredProvider>,
        &providerCodec,
    };
    return entity;
}

FetchRequest StoredProvider::sortedFetchRequest()
{
    FetchRequest request = fetchRequest();
    // false means descending: "b" comes before "a".
    request.sortDescriptors = {{"name", false}};
    return request;
}

} // namespace velmora
