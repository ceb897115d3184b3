/*
 * Describes the provider row and ties its settings JSON to a codec that splits the credentials out
 * and merges them back, with one read path that leaves them empty and one that fills them in.
 */
#include "Velmora/Persistence/StoredProvider.h"

#include "Velmora/Persistence/EntityDescription.h"
#include "Velmora/Persistence/SecretFields.h"

namespace velmora {

namespace {
const SecretCodec providerCodec{"provider", StoredProvider::Data, &SecretFields::splitProviderSettings, &SecretFields::mergeProviderSettings};
} // namespace

StoredProvider::StoredProvider() : ManagedObject(entityDescription()) {}

const EntityDescription &StoredProvider::entityDescription()
{
    using T = AttributeType;
    // The attributes stand in the order of the Attribute enum, whose values the accessors pass.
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

std::optional<QString> StoredProvider::storedData() const
{
    const QVariant &value = storedPrimitiveValue(Data);
    // An invalid variant means no value, kept distinct from an empty text.
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

QString StoredProvider::withCredentials(const QString &stored) const
{
    // Called only for its effect, so it must come before storedSecrets().
    data(); // reads the credentials when still unread
    return SecretFields::mergeProviderSettings(stored, storedSecrets());
}

FetchRequest StoredProvider::sortedFetchRequest()
{
    FetchRequest request = fetchRequest();
    request.sortDescriptors = {{"name", false}};
    return request;
}

} // namespace velmora
