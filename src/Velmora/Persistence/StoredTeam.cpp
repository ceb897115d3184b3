/*
 * Describes the team table and records a joined server in it. The description carries a codec that
 * names the token as the attribute to split off and merge back. upsert() looks the domain up,
 * changes or creates the object, saves the context, and undoes its own change in memory if the
 * save throws.
 */
#include "Velmora/Persistence/StoredTeam.h"

#include "Velmora/Persistence/EntityDescription.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/SecretFields.h"
#include "Velmora/Persistence/StoreTime.h"

namespace velmora {

namespace {
const SecretCodec teamCodec{"team", StoredTeam::Token, &SecretFields::splitToken, &SecretFields::mergeToken};
} // namespace

StoredTeam::StoredTeam() : ManagedObject(entityDescription()) {}

const EntityDescription &StoredTeam::entityDescription()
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
        &ManagedObject::create<StoredTeam>,
        &teamCodec,
    };
    return entity;
}

FetchRequest StoredTeam::sortedFetchRequest()
{
    FetchRequest request = fetchRequest();
    request.sortDescriptors = {{"createdAt", false}};
    return request;
}

std::shared_ptr<StoredTeam> StoredTeam::upsert(const QString &domain, const QString &token, ManagedObjectContext &context)
{
    // Looking the domain up first is what keeps it to one row: joining the same domain twice
    // replaces the token and leaves id and createdAt alone.
    FetchRequest request = fetchRequest();
    request.predicate = Predicate::equal("domain", domain);
    auto team = context.fetchFirst<StoredTeam>(request);
    const bool created = !team;
    std::optional<QString> previous;
    if (created) {
        team = context.insertNew<StoredTeam>();
        team->setDomain(domain);
        team->setId(QUuid::createUuid());
        team->setCreatedAt(storeSecondsNow());
    } else {
        // Read before setToken() overwrites it, since the catch block needs the old token to put
        // back.
        previous = team->token();
    }
    team->setToken(token);
    try {
        context.save();
    } catch (...) {
        // The caller says the team was not stored: no page may list it, nor
        // may a later save of anything else store it behind the user's back.
        if (created)
            context.deleteObject(*team);
        else
            team->setToken(previous);
        // Rethrows the original exception, so the caller still learns why the save failed.
        throw;
    }
    return team;
}

} // namespace velmora
