#pragma once

// The data model: each entity is one table named after the entity, with one
// column per attribute under the attribute's own name. Besides its attributes a
// table has the hidden integer primary key "pk" (the row's identity inside this
// store) and, for entities that carry secrets, the hidden column "secretRef"
// naming the row's entry in the secret store.

#include "Velmora/Persistence/SecretFields.h"

#include <QString>

#include <memory>
#include <string_view>
#include <vector>

namespace velmora {

class ManagedObject;
struct EntityDescription;

enum class AttributeType {
    Uuid,      // TEXT, canonical upper-case form
    String,    // TEXT
    Integer16, // INTEGER, never null (0 by default)
    Integer32,
    Integer64,
    Double,    // REAL, never null (0 by default)
    Boolean,   // INTEGER 0/1, never null (false by default)
    Binary,    // BLOB
    Date,      // INTEGER milliseconds since 1970 UTC
    UrlList,   // TEXT, JSON array of URL strings; no value when the list is empty
    ToOne,     // INTEGER, pk of the target row
};

struct AttributeDescription {
    const char *name;
    AttributeType type;
    const EntityDescription *(*target)() = nullptr; // ToOne only
};

// Moves the secrets out of one attribute before the value reaches SQL, and
// puts them back when a row is read (see SecretFields).
struct SecretCodec {
    const char *accountPrefix; // the account is "<prefix>.<secretRef>"
    int attribute;
    SecretFields::Split (*split)(const QString &value);
    QString (*merge)(const QString &stored, const QString &secrets);
};

// Objects of child whose relationship attribute points at a deleted object are
// deleted with it.
struct CascadeRule {
    const EntityDescription *(*child)();
    int attribute;
};

struct EntityDescription {
    const char *name;
    int modelIndex; // position in the model: parents before children
    std::vector<AttributeDescription> attributes;
    std::shared_ptr<ManagedObject> (*create)();
    const SecretCodec *secrets = nullptr;
    std::vector<CascadeRule> cascades = {};

    // The index of the attribute called name, or -1.
    int attributeIndex(std::string_view attribute) const;
    QString tableName() const { return QString::fromLatin1(name); }
};

// Every entity of the model, in model order.
const std::vector<const EntityDescription *> &allEntities();

} // namespace velmora
