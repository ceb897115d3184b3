/*
 * Describes the stored team entity, whose token goes through a secret codec, and offers a fetch
 * request sorted by creation time. It also creates or updates a team by its domain.
 */
#include "Velmora/Persistence/CDTeam.h"

#include "Velmora/Persistence/EntityDescription.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/SecretFields.h"
#include "Velmora/Persistence/StoreTime.h"

namespace velmora {

namespace {
const SecretCodec teamCodec{"team", CDTeam::Token, &SecretFields::splitToken, &SecretFields::mergeToken};
} // namespace

CDTeam::CDTeam() : ManagedObject(entityDescription()) {}

const EntityDescription &CDTeam::entityDescription()
{
    using T = AttributeType;
    static const EntityDescription entity{
        "Team",
        3,
        {
            {"id", T::Uuid},
            {"name", T::String},
            {"domain", T::String},
            {"token", T::String},
            {"createdAt", T::Integer64},
        },
        &ManagedObject::create<CDTeam>,
        &teamCodec,
    };
    return entity;
}

FetchRequest CDTeam::sortedFetchRequest()
{
    FetchRequest request = fetchRequest();
    request.sortDescriptors = {{"createdAt", false}};
    return request;
}

// The domain serves as the key: two calls for one domain, first with token t1 and then with t2,
// leave one team holding t2. The context is saved before the team is returned.
std::shared_ptr<CDTeam> CDTeam::upsert(const QString &domain, const QString &token, ManagedObjectContext &context)
{
    FetchRequest request = fetchRequest();
    request.predicate = Predicate::equal("domain", domain);
    auto team = context.fetchFirst<CDTeam>(request);
    // Id and creation time are set only for a new team, so a later call for the same domain keeps
    // both.
    if (!team) {
        team = context.insertNew<CDTeam>();
        team->setDomain(domain);
        team->setId(QUuid::createUuid());
        team->setCreatedAt(storeSecondsNow());
    }
    team->setToken(token);
    context.save();
    return team;
}

} // namespace velmora
