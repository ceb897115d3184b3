#pragma once

#include "Velmora/Persistence/FetchRequest.h"
#include "Velmora/Persistence/ManagedObject.h"

namespace velmora {

class ManagedObjectContext;

// Entity "Team": one joined self-hosted team server, at most one row per
// domain. The token is kept in the secret store; the database holds an empty
// text in its place.
class StoredTeam : public ManagedObject {
    Q_OBJECT
public:
    enum Attribute { Id, Name, Domain, Token, CreatedAt };

    static const EntityDescription &entityDescription();
    static FetchRequest fetchRequest() { return FetchRequest{&entityDescription()}; }
    // Every team, newest first.
    static FetchRequest sortedFetchRequest();

    // Records that the user joined the team server at domain with token: the
    // row of that exact domain gets the new token, or a new row is made (fresh
    // id, createdAt now, no name). Saves the context. Throws StoreError; then
    // the team is as it was (a new row is dropped, a stored one keeps its token).
    static std::shared_ptr<StoredTeam> upsert(const QString &domain, const QString &token, ManagedObjectContext &context);

    std::optional<QUuid> id() const { return uuidValue(Id); }
    void setId(const std::optional<QUuid> &value) { setUuidValue(Id, value); }
    std::optional<QString> name() const { return stringValue(Name); }
    void setName(const std::optional<QString> &value) { setStringValue(Name, value); }
    std::optional<QString> domain() const { return stringValue(Domain); }
    void setDomain(const std::optional<QString> &value) { setStringValue(Domain, value); }
    std::optional<QString> token() const { return stringValue(Token); }
    void setToken(const std::optional<QString> &value) { setStringValue(Token, value); }
    // Seconds since 1970.
    qint64 createdAt() const { return integerValue(CreatedAt); }
    void setCreatedAt(qint64 value) { setIntegerValue(CreatedAt, value); }

private:
    friend class ManagedObject;
    StoredTeam();
};

} // namespace velmora
