/*
 * Keeps loaded objects, the rows of a SQL store and the entries of a secret store in step with one
 * another. Reads go through a per-entity registry of weak references, so that one row is shown by
 * one live object. Changes gather in three pending lists, which save() writes in one transaction,
 * after storing secrets and before giving the objects their new state and emitting didSave.
 * Fetches turn a predicate into a resolved tree that is used twice, as SQL for the stored rows and
 * as an in-memory test for pending objects, so both readings must agree. Deletion cascades in
 * memory to loaded children and leaves other rows to the foreign keys.
 */
#include "Velmora/Persistence/ManagedObjectContext.h"

#include "Velmora/Persistence/Database.h"
#include "Velmora/Persistence/EntityDescription.h"
#include "Velmora/Persistence/StoreError.h"
#include "Velmora/Persistence/StoreLogger.h"
#include "Velmora/Persistence/StoredValue.h"
#include "Velmora/Preferences/SecretStore.h"

#include <QSqlQuery>

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace velmora {

namespace {

// The name is put between the quotes unescaped, so it must not contain a double quote itself.
// Callers here pass names taken from the entity descriptions.
QString quoted(const char *name)
{
    return QLatin1Char('"') + QLatin1String(name) + QLatin1Char('"');
}

// Statement texts that depend only on the entity, made once for the whole model.
struct EntityStatements {
    QString columns; // "pk", then "secretRef" for entities with secrets, then every attribute
    QString insert;
};

// The result is indexed by modelIndex, so the indexes must be distinct and lie below
// allEntities().size(). An entity T with attributes a and b and no secrets gets the columns "pk",
// "a", "b" and the text INSERT INTO "T" ("a", "b") VALUES (?, ?).
const EntityStatements &statementsOf(const EntityDescription &entity)
{
    // A function-local static is filled once, on the first call, and the vector is const from then
    // on, so the references handed out stay valid while the program runs.
    static const std::vector<EntityStatements> all = [] {
        std::vector<EntityStatements> list(allEntities().size());
        for (const EntityDescription *each : allEntities()) {
            QStringList columns;
            // The order of the columns is a contract: save() binds values by position in this
            // order and objectForRow() reads them back in it. A column added here must be added in
            // both places.
            if (each->secrets)
                columns << QStringLiteral("\"secretRef\"");
            for (const auto &attribute : each->attributes)
                columns << quoted(attribute.name);
            QStringList marks;
            for (qsizetype i = 0; i < columns.size(); ++i)
                marks << QStringLiteral("?");
            EntityStatements &statements = list[size_t(each->modelIndex)];
            // The key leads the select list but is absent from the insert, because the database
            // assigns it and save() reads it back.
            statements.columns = QStringLiteral("\"pk\", ") + columns.join(QLatin1String(", "));
            statements.insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(quoted(each->name), columns.join(QLatin1String(", ")),
                                         marks.join(QLatin1String(", ")));
        }
        return list;
    }();
    return all[size_t(entity.modelIndex)];
}

const QString &selectColumns(const EntityDescription &entity)
{
    return statementsOf(entity).columns;
}

const QString &insertStatement(const EntityDescription &entity)
{
    return statementsOf(entity).insert;
}

// Bit i of the mask stands for attribute i: with mask 5, attributes 0 and 2 are set. The
// placeholders run secretRef, attributes by rising index, then the key, and save() binds in that
// order. At least one assignment is needed, since SQL does not accept an empty SET list.
QString updateStatement(const EntityDescription &entity, quint64 attributes, bool withSecretRef)
{
    QStringList assignments;
    if (withSecretRef)
        assignments << QStringLiteral("\"secretRef\" = ?");
    for (size_t i = 0; i < entity.attributes.size(); ++i) {
        // The shift limits an entity to 64 attributes, because shifting a 64-bit value by 64 or
        // more is undefined.
        if (attributes & (quint64(1) << i))
            assignments << quoted(entity.attributes[i].name) + QStringLiteral(" = ?");
    }
    return QStringLiteral("UPDATE %1 SET %2 WHERE \"pk\" = ?")
        .arg(quoted(entity.name), assignments.join(QLatin1String(", ")));
}


} // namespace

// A predicate node with its attribute name turned into an index and its value into stored form.
// evaluate() and appendWhere() both work from it, so name and type errors surface once, in
// resolve(), before any SQL is run.
struct ManagedObjectContext::Resolved {
    Predicate::Op op = Predicate::Op::True;
    // Stays -1 for True, And, Or and Not, which must be handled before this is used as an index.
    int attribute = -1;
    QVariant value;                        // stored form; invalid: no value
    std::shared_ptr<ManagedObject> target; // to-one comparisons
    // Set when there is a real target object. A relationship compared with a null object leaves it
    // false and then means "has no target".
    bool hasTarget = false;
    std::vector<Resolved> children;
};

// One registry for each entity, found by its modelIndex.
ManagedObjectContext::ManagedObjectContext(std::shared_ptr<Database> database, SecretStore &secrets, QObject *parent)
    : QObject(parent), m_database(std::move(database)), m_secrets(secrets), m_registries(allEntities().size())
{
}

// Objects are shared and can outlive the context, so their back pointers are cleared here. The
// registries hold weak references to saved objects; newly inserted ones are not registered yet,
// which is why the pending lists are walked as well.
ManagedObjectContext::~ManagedObjectContext()
{
    for (auto &registry : m_registries) {
        for (auto &[key, weak] : registry.objects) {
            if (auto object = weak.lock())
                object->m_context = nullptr;
        }
    }
    for (auto *list : {&m_inserted, &m_updated, &m_deleted}) {
        for (auto &object : *list)
            object->m_context = nullptr;
    }
}

// Nothing is written until save(). The pending list holds a strong reference, so the object
// survives even if the caller drops its own.
std::shared_ptr<ManagedObject> ManagedObjectContext::insertObject(const EntityDescription &entity)
{
    auto object = entity.create();
    object->m_context = this;
    object->m_pending = ManagedObject::Pending::Inserted;
    // The reference is given out now, so that save() can form the account name and store the
    // secret before the row exists.
    if (entity.secrets)
        object->m_secretRef = newUuidText();
    m_inserted.push_back(object);
    return object;
}

// Puts an object on the update list at its first change. An inserted object stays on its own list,
// because its INSERT writes every attribute anyway, and one awaiting deletion needs no update.
// Which attributes changed is read later from m_changedAttributes.
void ManagedObjectContext::objectDidChange(ManagedObject &object, int)
{
    if (object.m_deleted || object.m_pending != ManagedObject::Pending::None)
        return;
    object.m_pending = ManagedObject::Pending::Updated;
    m_updated.push_back(object.shared_from_this());
}

// Marks the object and its loaded children for deletion; stored rows go at the next save().
// Children are handled first, by recursion, so a whole loaded tree ends up on the pending lists.
void ManagedObjectContext::deleteObject(ManagedObject &object)
{
    if (object.m_context != this) {
        Q_ASSERT_X(false, "ManagedObjectContext::deleteObject", "the object belongs to another context");
        return;
    }
    if (object.isDeleted())
        return;
    // Erasing the object from a pending list below could drop its last strong reference; this copy
    // keeps it alive until the method returns.
    auto self = object.shared_from_this();
    // Cascade to the loaded children; rows nobody loaded go with the parent's
    // row through the foreign key.
    for (const CascadeRule &rule : object.entity().cascades) {
        const EntityDescription &child = *rule.child();
        std::vector<std::shared_ptr<ManagedObject>> children;
        // A relationship set in memory decides over the stored key, so a child moved to another
        // parent is left alone. Where no target object is attached, the keys are compared, and a
        // parent without a key (0) matches nothing that way.
        auto pointsHere = [&](const ManagedObject &candidate) {
            bool known = false;
            const ManagedObject *target = loadedTarget(candidate, rule.attribute, known);
            if (known)
                return target == &object;
            const QVariant &key = candidate.primitiveValue(rule.attribute);
            return object.m_storeId != 0 && key.isValid() && key.toLongLong() == object.m_storeId;
        };
        for (auto &[key, weak] : m_registries[size_t(child.modelIndex)].objects) {
            auto candidate = weak.lock();
            if (candidate && !candidate->isDeleted() && pointsHere(*candidate))
                children.push_back(std::move(candidate));
        }
        // Inserted children are in no registry and have to be looked up here.
        for (const auto &candidate : m_inserted) {
            if (&candidate->entity() == &child && pointsHere(*candidate))
                children.push_back(candidate);
        }
        // The children are collected before any is deleted, because the recursion erases from
        // m_inserted, which would invalidate a loop running over it.
        for (const auto &candidate : children)
            deleteObject(*candidate);
    }
    auto erase = [&](std::vector<std::shared_ptr<ManagedObject>> &list) {
        list.erase(std::remove(list.begin(), list.end(), self), list.end());
    };
    // An object that was never stored needs no DELETE, so it counts as deleted at once and leaves
    // no pending entry.
    if (object.m_pending == ManagedObject::Pending::Inserted) {
        erase(m_inserted);
        object.m_pending = ManagedObject::Pending::None;
        object.m_deleted = true;
        return;
    }
    if (object.m_pending == ManagedObject::Pending::Updated)
        erase(m_updated);
    object.m_pending = ManagedObject::Pending::Deleted;
    m_deleted.push_back(self);
}

// Removes the secrets of saved rows ahead of their deletion and returns the old values, which the
// caller can hand to putBackSecrets() if the deletion then fails. If one removal fails, those
// already done are undone here and a StoreError is thrown. save() also removes the accounts of
// deleted rows, but after its commit.
ManagedObjectContext::RemovedSecrets
ManagedObjectContext::removeSecretsBeforeDeleting(const std::vector<std::shared_ptr<ManagedObject>> &objects)
{
    RemovedSecrets removed;
    try {
        for (const auto &object : objects) {
            // A row never saved has nothing in the store.
            if (!object || object->m_context != this || object->isDeleted() || !object->entity().secrets
                || object->m_secretRef.isEmpty() || object->m_pending == ManagedObject::Pending::Inserted)
                continue;
            const QString account = secretAccount(*object);
            // Without this, m_storedSecrets would not yet hold what the store contains, and there
            // would be nothing to put back.
            if (object->m_secretsUnread)
                loadSecrets(*object);
            // What a failed deletion puts back must be known before it goes.
            QString stored = object->m_storedSecrets;
            // An earlier read failed or was refused, so the remembered value says nothing. The
            // second attempt throws if access is still denied, and this secret is then left in
            // place.
            if (object->m_secretsUnknown)
                stored = knownSecrets(account).value_or(QString());
            m_secrets.remove(account);
            // Noted after the removal has succeeded, so the list holds just what is really gone.
            removed.accounts.emplace_back(account, stored);
        }
    } catch (const std::exception &e) {
        putBackSecrets(removed);
        throw StoreError(errorMessage(e));
    }
    return removed;
}

// Tells "nothing stored", an empty optional, from "not allowed to look", an exception. Callers
// about to overwrite or remove the entry depend on that difference.
std::optional<QString> ManagedObjectContext::knownSecrets(const QString &account)
{
    std::optional<QString> stored = m_secrets.readAgain(account);
    if (m_secrets.readWasRefused(account))
        throw SecretStoreError(QStringLiteral(
            "The secrets already saved could not be read: access to the system keyring was denied."));
    return stored;
}

// Does its best for each account: a failure is logged and the loop goes on, so that one bad entry
// does not cost the others.
void ManagedObjectContext::putBackSecrets(const RemovedSecrets &removed)
{
    for (auto it = removed.accounts.rbegin(); it != removed.accounts.rend(); ++it) {
        // An empty value means there was nothing to restore, so no empty entry is created.
        if (it->second.isEmpty())
            continue;
        try {
            m_secrets.write(it->first, it->second);
        } catch (const std::exception &e) {
            VLOG_WARNING(storeLogger(), QStringLiteral("A secret could not be put back after a failed deletion: %1")
                                       .arg(errorMessage(e)));
        }
    }
}

bool ManagedObjectContext::hasChanges() const
{
    return !m_inserted.empty() || !m_updated.empty() || !m_deleted.empty();
}

// Saves just the listed objects by moving the others out of the pending lists while save() runs.
// With A, B and C inserted, saving B leaves A and C pending; if it fails, the list reads B, A, C.
// A listed object that points to an unsaved one outside the list makes the save fail.
void ManagedObjectContext::save(const std::vector<std::shared_ptr<ManagedObject>> &objects)
{
    using List = std::vector<std::shared_ptr<ManagedObject>>;
    auto setAside = [&](List &pending) {
        List listed;
        List others;
        for (auto &object : pending)
            (std::find(objects.begin(), objects.end(), object) != objects.end() ? listed : others).push_back(object);
        pending = std::move(listed);
        return others;
    };
    List otherInserts = setAside(m_inserted);
    List otherUpdates = setAside(m_updated);
    List otherDeletes = setAside(m_deleted);
    // Appends instead of assigning, since the lists may have gained entries in the meantime, for
    // example from a slot connected to didSave.
    auto putBack = [&] {
        m_inserted.insert(m_inserted.end(), otherInserts.begin(), otherInserts.end());
        m_updated.insert(m_updated.end(), otherUpdates.begin(), otherUpdates.end());
        m_deleted.insert(m_deleted.end(), otherDeletes.begin(), otherDeletes.end());
    };
    try {
        save();
    } catch (...) {
        // A failed save() leaves its own objects pending, so after this step nothing has been
        // dropped from the lists.
        putBack();
        throw;
    }
    putBack();
}

// With the prefix "p" and the reference "r1" the account is "p.r1". prefetchSecrets() builds the
// same text from SQL rows, so the two must change together. The entity must have a secret codec.
QString ManagedObjectContext::secretAccount(const ManagedObject &object) const
{
    return QStringLiteral("%1.%2").arg(QLatin1String(object.entity().secrets->accountPrefix), object.m_secretRef);
}

// Works in fixed stages: write secrets, run the SQL transaction, update the objects, remove the
// secrets of deleted rows, emit didSave. A StoreError in the first two stages restores the secrets
// and leaves the objects pending, so the caller can try again. After the commit nothing is rolled
// back.
void ManagedObjectContext::save()
{
    if (!hasChanges())
        return;
    // Said with the file: a failure of the disk is not the caller's.
    const QString saveFailed = m_database->isInMemory()
        ? QStringLiteral("The changes could not be saved")
        : QStringLiteral("The changes could not be saved to the store %1").arg(m_database->path());

    // Secrets first: the secret store may wait for the desktop's keyring, and
    // nothing of the SQL transaction may be open while it does. Each write
    // remembers the previous value, so that a failed save puts it back.
    struct SecretWrite {
        QString account;
        // Empty when the account had no entry; restoring then means removing the new one.
        std::optional<QString> previous;
    };
    std::vector<SecretWrite> written;
    // The secrets each object had when they were stored. bindAttribute checks against them, and
    // settle later copies them to m_storedSecrets.
    std::unordered_map<const ManagedObject *, QString> secretsOf;
    // Errors are logged and not thrown, so the rest is still attempted and the caller receives the
    // error that made the save fail.
    auto restoreSecrets = [&] {
        for (auto it = written.rbegin(); it != written.rend(); ++it) {
            try {
                if (it->previous)
                    m_secrets.write(it->account, *it->previous);
                else
                    m_secrets.remove(it->account);
            } catch (const std::exception &e) {
                VLOG_WARNING(storeLogger(), QStringLiteral("A secret could not be restored after a failed save: %1")
                                           .arg(errorMessage(e)));
            }
        }
    };
    // Separates the attribute into the part kept in the row and the part kept in the secret store.
    // An attribute without a value gives two empty parts.
    auto splitSecrets = [](const ManagedObject &object) {
        const SecretCodec &codec = *object.entity().secrets;
        const QVariant &value = object.primitiveValue(codec.attribute);
        if (!value.isValid())
            return SecretFields::Split{};
        return codec.split(value.toString());
    };
    // A new row without secrets needs no entry. An update is compared with what was last known to
    // be stored, so clearing a secret also counts as a change: stored "x" and now "" leads to a
    // write.
    auto needsSecretWrite = [](const ManagedObject &object, const QString &secrets) {
        if (object.m_pending == ManagedObject::Pending::Inserted)
            return !secrets.isEmpty();
        return secrets != object.m_storedSecrets;
    };
    try {
        // The secret store may wait, and the pending lists may change while it does. Looping over
        // copies keeps the iterators valid and the objects alive.
        const auto inserted = m_inserted;
        const auto updated = m_updated;
        for (const auto *list : {&inserted, &updated}) {
            for (const auto &object : *list) {
                const SecretCodec *codec = object->entity().secrets;
                if (!codec)
                    continue;
                // An update that left the secret attribute alone has no secret to write. The SQL
                // stage uses the same bit to decide whether secretRef is written, so the two tests
                // must match.
                if (object->m_pending == ManagedObject::Pending::Updated
                    && !(object->m_changedAttributes & (quint64(1) << codec->attribute)))
                    continue;
                // A row loaded without a reference gets one now; the UPDATE stores it along with
                // the attribute.
                if (object->m_secretRef.isEmpty())
                    object->m_secretRef = newUuidText();
                QString secrets = splitSecrets(*object).secrets;
                secretsOf[object.get()] = secrets;
                if (!needsSecretWrite(*object, secrets))
                    continue;
                const QString account = secretAccount(*object);
                SecretWrite write{account, m_secrets.read(account)};
                if (object->m_secretsUnknown || m_secrets.readWasRefused(account)) {
                    // The row shows empty what it could not read, and the
                    // store's one value holds all of the row's secrets: the
                    // values the user left empty keep what is stored, and a
                    // failed save puts back what was there.
                    write.previous = knownSecrets(account);
                    object->m_secretsUnknown = false;
                    object->m_storedSecrets = write.previous.value_or(QString());
                    // Written straight into m_values: the object is already pending, so no further
                    // change has to be announced.
                    QVariant &value = object->m_values[size_t(codec->attribute)];
                    if (write.previous && value.isValid())
                        value = codec->merge(value.toString(), *write.previous);
                    secrets = splitSecrets(*object).secrets;
                    secretsOf[object.get()] = secrets;
                    // For an updated row, the merged secrets can turn out equal to the stored
                    // ones, for instance when the user typed the same value again. Then there is
                    // nothing to write or to restore.
                    if (!needsSecretWrite(*object, secrets))
                        continue;
                }
                m_secrets.write(account, secrets);
                // Recorded once the write has returned. If it throws, this account is not in the
                // list and restoreSecrets does not touch it.
                written.push_back(std::move(write));
            }
        }
    } catch (const StoreError &) {
        restoreSecrets();
        throw;
    } catch (const std::exception &e) {
        restoreSecrets();
        throw StoreError(QStringLiteral("%1: %2").arg(saveFailed, errorMessage(e)));
    }

    // From here on nothing waits, so the pending lists cannot change under us.
    auto inserts = m_inserted;
    // Taken afresh from the members, not from the earlier copies, so changes made during the wait
    // are included. A row whose secret was missed that way is caught in bindAttribute.
    auto updates = m_updated;
    auto deletes = m_deleted;
    // Rows are inserted in model order, so an entity must come after those its relationships point
    // to: a child can then bind the key its parent has just received. The stable sort keeps
    // insertion order within one entity.
    std::stable_sort(inserts.begin(), inserts.end(),
                     [](const auto &a, const auto &b) { return a->entity().modelIndex < b->entity().modelIndex; });
    // Deletes run the other way, children before the parents they refer to.
    std::stable_sort(deletes.begin(), deletes.end(),
                     [](const auto &a, const auto &b) { return a->entity().modelIndex > b->entity().modelIndex; });
    // New keys wait here until the commit, so a failed save leaves the objects without a key and
    // they can be inserted again.
    std::unordered_map<const ManagedObject *, qint64> newKeys;
    std::vector<QString> removedSecrets;

    // Finds the key to write for a relationship. With no target object attached it is the stored
    // key; a null or deleted target gives NULL; a saved target gives its own key; one inserted
    // earlier in this transaction gives its entry in newKeys. Any other target has no row to point
    // to, and the save fails.
    auto keyOf = [&](const ManagedObject &object, int attribute) -> QVariant {
        bool known = false;
        const ManagedObject *target = loadedTarget(object, attribute, known);
        if (!known)
            return object.primitiveValue(attribute);
        if (!target || target->isDeleted())
            return QVariant();
        if (target->m_storeId)
            return QVariant(qlonglong(target->m_storeId));
        auto it = newKeys.find(target);
        if (it == newKeys.end())
            throw StoreError(QStringLiteral("%1: a related %2 is not inserted in this context.")
                                 .arg(saveFailed, QLatin1String(target->entity().name)));
        return QVariant(qlonglong(it->second));
    };
    auto bindAttribute = [&](QSqlQuery &query, int position, const ManagedObject &object, int attribute) {
        const EntityDescription &entity = object.entity();
        const AttributeDescription &description = entity.attributes[size_t(attribute)];
        if (description.type == AttributeType::ToOne) {
            query.bindValue(position, keyOf(object, attribute));
        } else if (entity.secrets && entity.secrets->attribute == attribute) {
            auto [storedValue, secrets] = splitSecrets(object);
            // Refuses to commit a row whose secret differs from the one just stored, which can
            // happen if the object was changed or inserted while the secret store waited.
            auto it = secretsOf.find(&object);
            if (it == secretsOf.end() || it->second != secrets)
                throw StoreError(QStringLiteral("%1: a secret changed while it was being stored; save again.")
                                     .arg(saveFailed));
            // The row receives the part without secrets. Testing the attribute itself keeps NULL
            // apart from a value whose stored part is empty.
            query.bindValue(position, object.primitiveValue(attribute).isValid() ? QVariant(storedValue) : QVariant());
        } else {
            query.bindValue(position, object.primitiveValue(attribute));
        }
    };

    try {
        // Declared inside the try block, so it is destroyed before the handler below calls
        // restoreSecrets, which may wait for the keyring.
        Database::Transaction transaction(*m_database);
        for (const auto &object : inserts) {
            const EntityDescription &entity = object->entity();
            QSqlQuery &query = m_database->statement(insertStatement(entity));
            int position = 0;
            if (entity.secrets)
                query.bindValue(position++, object->m_secretRef);
            for (size_t i = 0; i < entity.attributes.size(); ++i)
                bindAttribute(query, position++, *object, int(i));
            Database::exec(query, saveFailed);
            // Later rows in this loop, and the updates after it, look up this key when they point
            // to the object.
            newKeys[object.get()] = query.lastInsertId().toLongLong();
            Database::finish(query);
        }
        for (const auto &object : updates) {
            const EntityDescription &entity = object->entity();
            const quint64 changed = object->m_changedAttributes;
            const bool withSecretRef =
                entity.secrets && (changed & (quint64(1) << entity.secrets->attribute));
            // The same mask must choose the text and the values. With changed 6 and the secret at
            // attribute 1, positions 0 to 3 are secretRef, attribute 1, attribute 2 and the key.
            QSqlQuery &query = m_database->statement(updateStatement(entity, changed, withSecretRef));
            int position = 0;
            if (withSecretRef)
                query.bindValue(position++, object->m_secretRef);
            for (size_t i = 0; i < entity.attributes.size(); ++i) {
                if (changed & (quint64(1) << i))
                    bindAttribute(query, position++, *object, int(i));
            }
            query.bindValue(position, qlonglong(object->m_storeId));
            Database::exec(query, saveFailed);
            Database::finish(query);
        }
        for (const auto &object : deletes) {
            const EntityDescription &entity = object->entity();
            QSqlQuery &query =
                m_database->statement(QStringLiteral("DELETE FROM %1 WHERE \"pk\" = ?").arg(quoted(entity.name)));
            // A DELETE that matches no row is no error in SQL, so a row that a cascade has already
            // taken does no harm here.
            query.bindValue(0, qlonglong(object->m_storeId));
            Database::exec(query, saveFailed);
            query.finish();
            // Only noted for now: if the transaction fails, the row stays and still needs its
            // secret.
            if (entity.secrets && !object->m_secretRef.isEmpty())
                removedSecrets.push_back(secretAccount(*object));
        }
        transaction.commit();
    } catch (const StoreError &e) {
        VLOG_WARNING(storeLogger(), e.message());
        restoreSecrets();
        throw;
    }

    // Committed: the objects take their new state.
    ContextChanges changes;
    // Turns attached targets into plain keys in m_values, so that reads of the primitive value
    // agree with the row. newKeys helps out for a target from this save whose m_storeId is not set
    // yet.
    auto settle = [&](ManagedObject &object) {
        for (auto &[attribute, target] : object.m_related) {
            if (!target || target->isDeleted())
                object.m_values[size_t(attribute)] = QVariant();
            else
                object.m_values[size_t(attribute)] =
                    QVariant(qlonglong(target->m_storeId ? target->m_storeId : newKeys[target.get()]));
        }
        // Objects whose secrets this save did not look at have no entry and keep what they
        // remembered.
        auto secrets = secretsOf.find(&object);
        if (secrets != secretsOf.end())
            object.m_storedSecrets = secrets->second;
        object.m_pending = ManagedObject::Pending::None;
        object.m_changedAttributes = 0;
    };
    for (const auto &object : inserts) {
        object->m_storeId = newKeys[object.get()];
        settle(*object);
        auto &registry = m_registries[size_t(object->entity().modelIndex)];
        // From now on a fetch of this row returns this same object.
        registry.objects[object->m_storeId] = object;
        changes.inserted.push_back(object);
    }
    for (const auto &object : updates) {
        // Must come before settle, which clears the mask. Entry i here belongs to entry i of
        // changes.updated.
        changes.updatedAttributes.push_back(object->m_changedAttributes);
        settle(*object);
        changes.updated.push_back(object);
    }
    for (const auto &object : deletes) {
        object->m_pending = ManagedObject::Pending::None;
        object->m_changedAttributes = 0;
        object->m_deleted = true;
        // The key may be given to a new row later, and the registry must not answer that with the
        // deleted object.
        forget(*object);
        changes.deleted.push_back(object);
    }
    // Cleared before the secret store is called again and before the signal, so changes made
    // during either one start on empty lists and are not lost.
    m_inserted.clear();
    m_updated.clear();
    m_deleted.clear();
    for (const auto &entity : allEntities())
        purgeRegistry(*entity);

    // The rows are gone for good at this point, so a failure here is logged and the save still
    // counts as done.
    for (const QString &account : removedSecrets) {
        try {
            m_secrets.remove(account);
        } catch (const std::exception &e) {
            VLOG_WARNING(storeLogger(), QStringLiteral("The secret of a deleted row could not be removed: %1")
                                       .arg(errorMessage(e)));
        }
    }
    Q_EMIT didSave(changes);
}

// Descriptions are compared by address, so an entity must be represented by one EntityDescription
// object throughout.
void ManagedObjectContext::checkEntity(const FetchRequest &request, const EntityDescription &entity)
{
    if (request.entity != &entity)
        throw StoreError(QStringLiteral("A fetch request for %1 cannot fetch %2.")
                             .arg(request.entity ? QLatin1String(request.entity->name) : QLatin1String("nothing"),
                                  QLatin1String(entity.name)));
}

// A null result has two meanings, and the flag tells them apart: known is true when the
// relationship was set to nothing in memory, and false when no target is attached and the key in
// m_values has to be used.
const ManagedObject *ManagedObjectContext::loadedTarget(const ManagedObject &object, int attribute, bool &known)
{
    for (const auto &[index, target] : object.m_related) {
        if (index == attribute) {
            known = true;
            return target.get();
        }
    }
    known = false;
    return nullptr;
}

// Walks the tree recursively and adds a bit to the mask for each attribute the predicate reads:
// one that tests attributes 0 and 3 adds 9. fetchObjects() uses the mask to tell which pending
// updates can change its result.
ManagedObjectContext::Resolved ManagedObjectContext::resolve(const EntityDescription &entity,
                                                             const Predicate::Node &node, quint64 &attributes)
{
    Resolved resolved;
    resolved.op = node.op;
    switch (node.op) {
    case Predicate::Op::True:
        return resolved;
    case Predicate::Op::And:
    case Predicate::Op::Or:
    case Predicate::Op::Not:
        for (const auto &child : node.children)
            resolved.children.push_back(resolve(entity, *child, attributes));
        return resolved;
    default:
        break;
    }
    const int index = entity.attributeIndex(node.attribute);
    if (index < 0)
        throw StoreError(QStringLiteral("The entity %1 has no attribute %2.")
                             .arg(QLatin1String(entity.name), QString::fromStdString(node.attribute)));
    resolved.attribute = index;
    attributes |= quint64(1) << index;
    const AttributeDescription &description = entity.attributes[size_t(index)];
    if (description.type == AttributeType::ToOne) {
        // A null object and a null value both end up as "has no target". Any other plain value is
        // refused, so keys cannot be passed in place of objects.
        if (node.hasTarget) {
            resolved.hasTarget = bool(node.target);
            resolved.target = node.target;
        } else if (node.value.isValid() && !node.value.isNull()) {
            throw StoreError(QStringLiteral("The relationship %1 is compared with an object, not a value.")
                                 .arg(QLatin1String(description.name)));
        }
        return resolved;
    }
    if (node.hasTarget)
        throw StoreError(QStringLiteral("The attribute %1 is not a relationship.").arg(QLatin1String(description.name)));
    // Brought to the form the columns use, so the same value can be bound in SQL and compared with
    // m_values.
    resolved.value = stored::fromTyped(description.type, node.value, description.name);
    return resolved;
}

// Decides in memory what appendWhere() asks in SQL. fetchObjects() mixes the results of both, so a
// change to the handling of missing values or deleted targets here needs its counterpart there.
bool ManagedObjectContext::evaluate(const Resolved &predicate, const ManagedObject &object)
{
    using Op = Predicate::Op;
    switch (predicate.op) {
    case Op::True:
        return true;
    case Op::And:
        return std::all_of(predicate.children.begin(), predicate.children.end(),
                           [&](const Resolved &child) { return evaluate(child, object); });
    case Op::Or:
        return std::any_of(predicate.children.begin(), predicate.children.end(),
                           [&](const Resolved &child) { return evaluate(child, object); });
    case Op::Not:
        // Expects a child to be present; front() on an empty vector is undefined.
        return !evaluate(predicate.children.front(), object);
    default:
        break;
    }
    const QVariant &value = object.primitiveValue(predicate.attribute);
    bool equal = false;
    if (object.entity().attributes[size_t(predicate.attribute)].type == AttributeType::ToOne) {
        bool known = false;
        const ManagedObject *target = loadedTarget(object, predicate.attribute, known);
        if (predicate.hasTarget) {
            // An attached target is compared by identity, which works for unsaved objects too.
            // Otherwise the keys decide: a value of 7 matches a target with key 7, unless that
            // target is deleted, since its key may meanwhile belong to another row.
            if (known)
                equal = target == predicate.target.get();
            else
                equal = predicate.target->storeId() != 0 && !predicate.target->m_deleted && value.isValid()
                    && value.toLongLong() == predicate.target->storeId();
        } else {
            equal = known ? target == nullptr : !value.isValid();
        }
        if (predicate.op == Op::Equal)
            return equal;
        if (predicate.op == Op::NotEqual)
            return !equal;
        // Relationships have no order, so a less-than or greater-than test is false.
        return false;
    }
    // Two missing values count as equal here, unlike in SQL, where appendWhere() writes IS NULL to
    // get the same answer.
    if (!predicate.value.isValid())
        equal = !value.isValid();
    else
        equal = value.isValid() && stored::compare(value, predicate.value) == 0;
    switch (predicate.op) {
    case Op::Equal:
        return equal;
    case Op::NotEqual:
        return !equal;
    default:
        break;
    }
    // An ordering test with a missing side is false in both directions: without a value, neither
    // "< 5" nor ">= 5" holds, while the negation of either does.
    if (!value.isValid() || !predicate.value.isValid())
        return false;
    const int c = stored::compare(value, predicate.value);
    switch (predicate.op) {
    case Op::Less:
        return c < 0;
    case Op::LessOrEqual:
        return c <= 0;
    case Op::Greater:
        return c > 0;
    case Op::GreaterOrEqual:
        return c >= 0;
    default:
        return false;
    }
}

// Appends text and values in one left-to-right walk, so entry i of binds belongs to the i-th
// question mark. "a equals 3 and not b below 5" becomes ("a" = ? AND NOT COALESCE("b" < ?, 0))
// with 3 and 5.
void ManagedObjectContext::appendWhere(const EntityDescription &entity, const Resolved &node, QString &sql,
                                       QVariantList &binds)
{
    using Op = Predicate::Op;
    switch (node.op) {
    case Op::True:
        // A constant keeps the text valid, as the callers have already written WHERE.
        sql += QLatin1String("1");
        return;
    case Op::And:
    case Op::Or:
        sql += QLatin1Char('(');
        for (size_t i = 0; i < node.children.size(); ++i) {
            if (i)
                sql += node.op == Op::And ? QLatin1String(" AND ") : QLatin1String(" OR ");
            appendWhere(entity, node.children[i], sql, binds);
        }
        sql += QLatin1Char(')');
        return;
    case Op::Not:
        // A comparison with no value is unknown in SQL and false in memory;
        // COALESCE makes the negation agree with the in-memory result.
        sql += QLatin1String("NOT COALESCE(");
        appendWhere(entity, node.children.front(), sql, binds);
        sql += QLatin1String(", 0)");
        return;
    default:
        break;
    }
    const QString column = quoted(entity.attributes[size_t(node.attribute)].name);
    QVariant value = node.value;
    // Needed because value is empty in this case. Without the flag the comparison would turn into
    // IS NULL and find the rows that have no target.
    bool matchesNothingStored = false;
    if (entity.attributes[size_t(node.attribute)].type == AttributeType::ToOne && node.hasTarget) {
        // A row deleted by a save may see its key given to a new row.
        if (node.target->storeId() && !node.target->m_deleted)
            value = QVariant(qlonglong(node.target->storeId()));
        else
            matchesNothingStored = true; // no stored row can point at an unsaved object
    }
    switch (node.op) {
    case Op::Equal:
        if (matchesNothingStored)
            sql += QLatin1String("0");
        else if (!value.isValid())
            sql += column + QLatin1String(" IS NULL");
        else {
            sql += column + QLatin1String(" = ?");
            binds << value;
        }
        return;
    case Op::NotEqual:
        if (matchesNothingStored)
            sql += QLatin1String("1");
        else if (!value.isValid())
            sql += column + QLatin1String(" IS NOT NULL");
        else {
            // Plain <> gives NULL for a row without a value and would leave it out. IS NOT counts
            // such a row as different, as evaluate() does.
            sql += column + QLatin1String(" IS NOT ?");
            binds << value;
        }
        return;
    default:
        break;
    }
    // Nothing is smaller or greater than a missing value, so the test is the constant false.
    if (!value.isValid()) {
        sql += QLatin1String("0");
        return;
    }
    const char *op = node.op == Op::Less ? " < " : node.op == Op::LessOrEqual ? " <= " : node.op == Op::Greater ? " > " : " >= ";
    sql += column + QLatin1String(op) + QLatin1Char('?');
    binds << value;
}

// Without relevant pending changes the SQL result is returned as it is. Otherwise the rows that
// SQL may judge wrongly are taken out, pending objects that pass evaluate() are added, and
// sorting, offset and limit are applied again in memory.
std::vector<std::shared_ptr<ManagedObject>> ManagedObjectContext::fetchObjects(const FetchRequest &request)
{
    if (!request.entity)
        throw StoreError(QStringLiteral("A fetch request needs an entity."));
    const EntityDescription &entity = *request.entity;
    quint64 relevant = 0;
    const Resolved predicate = resolve(entity, request.predicate.root(), relevant);
    std::vector<std::pair<int, bool>> sort;
    for (const auto &descriptor : request.sortDescriptors) {
        const int index = entity.attributeIndex(descriptor.attribute);
        if (index < 0)
            throw StoreError(QStringLiteral("The entity %1 has no attribute %2.")
                                 .arg(QLatin1String(entity.name), QString::fromStdString(descriptor.attribute)));
        sort.emplace_back(index, descriptor.ascending);
        // A pending change to a sort attribute moves the object within the result, so it matters
        // as much as one the predicate reads.
        relevant |= quint64(1) << index;
    }
    // Rows that compare equal keep the order of their keys, in the direction of
    // the last sort key, so that an index on the sort keys serves the order.
    const bool keysAscending = sort.empty() || sort.back().second;

    // Pending changes that can change this result.
    std::vector<std::shared_ptr<ManagedObject>> pendingInserted, pendingChanged;
    // Objects for which the stored row no longer gives the right answer: those with relevant
    // changes and those awaiting deletion.
    std::unordered_set<const ManagedObject *> excluded;
    for (const auto &object : m_inserted) {
        if (&object->entity() == &entity)
            pendingInserted.push_back(object);
    }
    // An update to unrelated attributes can stay with the SQL result: the row is still chosen
    // correctly, and objectForRow() returns the loaded object with its pending values.
    for (const auto &object : m_updated) {
        if (&object->entity() == &entity && (object->m_changedAttributes & relevant)) {
            pendingChanged.push_back(object);
            excluded.insert(object.get());
        }
    }
    for (const auto &object : m_deleted) {
        if (&object->entity() == &entity)
            excluded.insert(object.get());
    }
    const bool merge = !pendingInserted.empty() || !excluded.empty();

    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE ").arg(selectColumns(entity), quoted(entity.name));
    QVariantList binds;
    appendWhere(entity, predicate, sql, binds);
    sql += QLatin1String(" ORDER BY ");
    for (const auto &[index, ascending] : sort)
        sql += quoted(entity.attributes[size_t(index)].name) + (ascending ? QLatin1String(" ASC, ") : QLatin1String(" DESC, "));
    sql += keysAscending ? QLatin1String("\"pk\" ASC") : QLatin1String("\"pk\" DESC");
    sql += QLatin1String(" LIMIT ? OFFSET ?");
    // In SQLite a negative LIMIT means no limit, which lets one statement text serve requests with
    // and without one.
    qint64 limit = -1;
    qint64 offset = request.fetchOffset;
    if (request.fetchLimit) {
        limit = *request.fetchLimit;
        if (merge) {
            // Asks for enough rows to survive the exclusions. With limit 10, offset 20 and 3
            // excluded objects it reads 33 rows from the start; even if all 3 are among them, the
            // 30 needed remain. Offset and limit are then applied to the merged list.
            limit += offset + qint64(excluded.size());
            offset = 0;
        }
    } else if (merge) {
        offset = 0;
    }
    binds << QVariant(qlonglong(limit)) << QVariant(qlonglong(offset));

    QSqlQuery &query = m_database->statement(sql);
    for (qsizetype i = 0; i < binds.size(); ++i)
        query.bindValue(int(i), binds[i]);
    Database::exec(query, QStringLiteral("The store could not be read"));
    std::vector<std::shared_ptr<ManagedObject>> result;
    try {
        while (query.next()) {
            auto object = objectForRow(entity, query);
            if (!merge || !excluded.count(object.get()))
                result.push_back(std::move(object));
        }
    } catch (...) {
        // The statement is owned by the database and outlives this call, so it is also finished
        // when reading a row throws.
        query.finish();
        throw;
    }
    query.finish();
    if (!merge)
        return result;

    for (const auto &object : pendingChanged) {
        if (!object->isDeleted() && evaluate(predicate, *object))
            result.push_back(object);
    }
    for (const auto &object : pendingInserted) {
        if (evaluate(predicate, *object))
            result.push_back(object);
    }
    // Inserted objects have no key yet: they count as newer than every stored row.
    std::unordered_map<const ManagedObject *, qint64> insertionOrder;
    // Half of the largest value lies far above real keys and still leaves room to add i without
    // overflow. A later insertion gets the larger number and so counts as newer.
    for (size_t i = 0; i < pendingInserted.size(); ++i)
        insertionOrder[pendingInserted[i].get()] = std::numeric_limits<qint64>::max() / 2 + qint64(i);
    auto keyOf = [&](const ManagedObject &object) {
        return object.m_storeId ? object.m_storeId : insertionOrder[&object];
    };
    // Repeats the ORDER BY of the query. The SQL limit has already cut the rows by that order, so
    // both must rank values alike.
    std::stable_sort(result.begin(), result.end(), [&](const auto &a, const auto &b) {
        for (const auto &[index, ascending] : sort) {
            const int c = stored::compare(a->primitiveValue(index), b->primitiveValue(index));
            if (c != 0)
                return ascending ? c < 0 : c > 0;
        }
        return keysAscending ? keyOf(*a) < keyOf(*b) : keyOf(*a) > keyOf(*b);
    });
    // Capped at the size of the list: with 4 results and an offset of 10, skip is 4 and the list
    // becomes empty, not overrun.
    const size_t skip = std::min(result.size(), size_t(std::max(0, request.fetchOffset)));
    result.erase(result.begin(), result.begin() + qsizetype(skip));
    if (request.fetchLimit && result.size() > size_t(std::max(0, *request.fetchLimit)))
        result.resize(size_t(std::max(0, *request.fetchLimit)));
    return result;
}

// Lets SQL count when nothing of this entity is pending, which creates no objects. Any pending
// change of the entity, relevant or not, leads to a full fetch.
qint64 ManagedObjectContext::count(const FetchRequest &request)
{
    if (!request.entity)
        throw StoreError(QStringLiteral("A fetch request needs an entity."));
    const EntityDescription &entity = *request.entity;
    bool pending = false;
    for (const auto *list : {&m_inserted, &m_updated, &m_deleted}) {
        for (const auto &object : *list)
            pending = pending || &object->entity() == &entity;
    }
    if (pending)
        return qint64(fetchObjects(request).size());
    quint64 relevant = 0;
    const Resolved predicate = resolve(entity, request.predicate.root(), relevant);
    QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ").arg(quoted(entity.name));
    QVariantList binds;
    appendWhere(entity, predicate, sql, binds);
    QSqlQuery &query = m_database->statement(sql);
    for (qsizetype i = 0; i < binds.size(); ++i)
        query.bindValue(int(i), binds[i]);
    Database::exec(query, QStringLiteral("The store could not be read"));
    qint64 total = query.next() ? query.value(0).toLongLong() : 0;
    query.finish();
    // COUNT(*) returns a single row, so LIMIT and OFFSET in the SQL would not restrict what is
    // counted. They are worked in here: 50 rows with offset 45 and limit 10 give 5.
    total = std::max<qint64>(0, total - std::max(0, request.fetchOffset));
    if (request.fetchLimit)
        total = std::min<qint64>(total, std::max(0, *request.fetchLimit));
    return total;
}

// Hands the accounts of all stored rows to the secret store in one call. The test <> '' also drops
// NULL references, because a comparison with NULL is not true.
void ManagedObjectContext::prefetchSecrets(const EntityDescription &entity)
{
    if (!entity.secrets)
        return;
    QSqlQuery &query =
        m_database->statement(QStringLiteral("SELECT \"secretRef\" FROM %1 WHERE \"secretRef\" <> ''").arg(quoted(entity.name)));
    Database::exec(query, QStringLiteral("The store could not be read"));
    QStringList accounts;
    while (query.next())
        accounts.append(QStringLiteral("%1.%2").arg(QLatin1String(entity.secrets->accountPrefix), query.value(0).toString()));
    // The query is closed before the secret store is called, since that call may wait for the
    // keyring.
    query.finish();
    if (!accounts.isEmpty())
        m_secrets.prefetch(accounts);
}

// Deletes in the store at once, without waiting for save(). Only the entity and the predicate of
// the request are used, and the predicate is tested against stored rows, so pending changes do not
// influence which rows go.
qint64 ManagedObjectContext::batchDelete(const FetchRequest &request)
{
    if (!request.entity)
        throw StoreError(QStringLiteral("A fetch request needs an entity."));
    const EntityDescription &entity = *request.entity;
    // This path does not touch the secret store, so the entries of such rows would be left behind.
    if (entity.secrets)
        throw StoreError(QStringLiteral("Rows of %1 carry secrets and are deleted one by one.")
                             .arg(QLatin1String(entity.name)));
    quint64 relevant = 0;
    const Resolved predicate = resolve(entity, request.predicate.root(), relevant);
    QString sql = QStringLiteral("DELETE FROM %1 WHERE ").arg(quoted(entity.name));
    QVariantList binds;
    appendWhere(entity, predicate, sql, binds);
    // The keys of the deleted rows are needed to find the loaded objects that showed them.
    sql += QLatin1String(" RETURNING \"pk\"");
    QSqlQuery &query = m_database->statement(sql);
    for (qsizetype i = 0; i < binds.size(); ++i)
        query.bindValue(int(i), binds[i]);
    Database::exec(query, QStringLiteral("The rows could not be deleted"));
    std::vector<qint64> keys;
    while (query.next())
        keys.push_back(query.value(0).toLongLong());
    query.finish();

    // Merge the deletion: loaded objects of those rows become deleted.
    ContextChanges changes;
    auto &registry = m_registries[size_t(entity.modelIndex)];
    for (qint64 key : keys) {
        auto it = registry.objects.find(key);
        if (it == registry.objects.end())
            continue;
        auto object = it->second.lock();
        registry.objects.erase(it);
        if (!object)
            continue;
        auto self = object;
        // m_inserted needs no look: its objects have no key yet, so the registry lookup cannot
        // have found one.
        for (auto *list : {&m_updated, &m_deleted})
            list->erase(std::remove(list->begin(), list->end(), self), list->end());
        object->m_pending = ManagedObject::Pending::None;
        object->m_changedAttributes = 0;
        object->m_deleted = true;
        changes.deleted.push_back(std::move(object));
    }
    // The signal concerns loaded objects, while the return value counts rows: 100 deleted rows of
    // which 2 were loaded give a list of 2 and a result of 100.
    if (!changes.isEmpty())
        Q_EMIT didSave(changes);
    return qint64(keys.size());
}

// A live object is returned without asking the store, with its pending changes, even if it is
// waiting to be deleted. The result is null when no row has the key.
std::shared_ptr<ManagedObject> ManagedObjectContext::objectWithStoreId(const EntityDescription &entity, qint64 storeId)
{
    auto &registry = m_registries[size_t(entity.modelIndex)];
    auto it = registry.objects.find(storeId);
    if (it != registry.objects.end()) {
        if (auto object = it->second.lock())
            return object;
    }
    QSqlQuery &query = m_database->statement(
        QStringLiteral("SELECT %1 FROM %2 WHERE \"pk\" = ?").arg(selectColumns(entity), quoted(entity.name)));
    query.bindValue(0, qlonglong(storeId));
    Database::exec(query, QStringLiteral("The store could not be read"));
    std::shared_ptr<ManagedObject> object;
    try {
        if (query.next())
            object = objectForRow(entity, query);
    } catch (...) {
        query.finish();
        throw;
    }
    query.finish();
    return object;
}

// Keeps to one live object for each row. If one exists, the values just read are ignored, so a
// fetch does not overwrite unsaved changes.
std::shared_ptr<ManagedObject> ManagedObjectContext::objectForRow(const EntityDescription &entity, QSqlQuery &query)
{
    const qint64 key = query.value(0).toLongLong();
    auto &registry = m_registries[size_t(entity.modelIndex)];
    auto it = registry.objects.find(key);
    if (it != registry.objects.end()) {
        if (auto object = it->second.lock())
            return object;
    }
    auto object = entity.create();
    object->m_context = this;
    object->m_storeId = key;
    // Column 0 is the key; the rest follows the order set in statementsOf().
    int column = 1;
    if (entity.secrets)
        object->m_secretRef = query.value(column++).toString();
    for (size_t i = 0; i < entity.attributes.size(); ++i)
        object->m_values[i] = stored::fromColumn(entity.attributes[i].type, query.value(column++));
    // Read when the row's secret attribute is first read (ManagedObject::primitiveValue).
    object->m_secretsUnread = entity.secrets && !object->m_secretRef.isEmpty();
    // The registry does not keep the object alive; once its users let go, the entry expires and
    // the next fetch builds a new one.
    registry.objects[key] = object;
    if (registry.objects.size() >= registry.purgeAt)
        purgeRegistry(entity);
    return object;
}

// Reads the row's secrets and merges them into the attribute. It writes to m_values directly, so
// loading does not mark the object as changed.
void ManagedObjectContext::loadSecrets(ManagedObject &object)
{
    const SecretCodec &codec = *object.entity().secrets;
    // Cleared before the attempt, so it stays off even if the read fails. From then on
    // m_secretsUnknown carries that fact to save() and removeSecretsBeforeDeleting().
    object.m_secretsUnread = false;
    if (object.m_secretRef.isEmpty())
        return;
    QString secrets;
    try {
        secrets = m_secrets.read(secretAccount(object)).value_or(QString());
        // A refused read yields no exception, just an empty value, and has to be asked for
        // separately.
        object.m_secretsUnknown = m_secrets.readWasRefused(secretAccount(object));
    } catch (const std::exception &e) {
        // The row is still usable; its secret shows empty, and since the
        // remembered secrets are empty too, saving the row unchanged keeps the
        // stored secret instead of erasing it.
        VLOG_WARNING(storeLogger(), QStringLiteral("The secret of a %1 row could not be read: %2")
                                   .arg(QLatin1String(object.entity().name), errorMessage(e)));
        object.m_secretsUnknown = true;
    }
    object.m_storedSecrets = secrets;
    QVariant &value = object.m_values[size_t(codec.attribute)];
    // An attribute without a value stays that way; there is nothing to merge the secrets into.
    if (!secrets.isEmpty() && value.isValid())
        value = codec.merge(value.toString(), secrets);
}

void ManagedObjectContext::forget(ManagedObject &object)
{
    auto &registry = m_registries[size_t(object.entity().modelIndex)];
    auto it = registry.objects.find(object.m_storeId);
    if (it != registry.objects.end()) {
        auto current = it->second.lock();
        // The entry may by now belong to another object with the same key, which must stay
        // registered. An expired entry can go in any case.
        if (!current || current.get() == &object)
            registry.objects.erase(it);
    }
}

// Sweeps out expired entries, but not before the registry has reached its threshold, so calling it
// after each save or new object costs little.
void ManagedObjectContext::purgeRegistry(const EntityDescription &entity)
{
    auto &registry = m_registries[size_t(entity.modelIndex)];
    if (registry.objects.size() < registry.purgeAt)
        return;
    for (auto it = registry.objects.begin(); it != registry.objects.end();) {
        if (it->second.expired())
            it = registry.objects.erase(it);
        else
            ++it;
    }
    // Doubling spreads the cost of a sweep over many additions: 300 survivors put the next one at
    // 600, while 40 give the minimum of 256.
    registry.purgeAt = std::max<size_t>(256, registry.objects.size() * 2);
}

} // namespace velmora
