#pragma once

// The unit of work over the store, used on the thread that created it (the
// main thread for the application's view context).
//
// - Identity map: a row fetched twice while someone holds it is the same
//   object; equality of rows is identity of objects.
// - Pending changes: insertObject(), value setters and deleteObject() only
//   change memory and mark the objects inserted, updated or deleted.
// - save() writes every pending change in one transaction. When it fails it
//   throws StoreError and rolls the transaction back; the pending changes stay
//   exactly as they were, so a later save can write them.
// - Fetches see the pending changes: inserted objects that match are included,
//   deleted ones left out, and objects changed in memory are matched and
//   sorted by their in-memory values.
// - didSave() tells observers (live queries, FetchedResultsModel) what every
//   successful save and every batch delete changed.
// - Secrets: for entities with a SecretCodec the secret values never reach
//   SQL. They go to the secret store under an account of their own row when
//   the row is saved, are filled in when the attribute that carries them is
//   first read (not when the row is loaded: a row fetched for its other
//   values asks the keyring nothing), and are removed when the row is
//   deleted. A secret that cannot be stored fails the save.

#include "Velmora/Persistence/FetchRequest.h"
#include "Velmora/Persistence/ManagedObject.h"

#include <QObject>

#include <memory>
#include <unordered_map>
#include <vector>

class QSqlQuery;

namespace velmora {

class Database;
class SecretStore;
struct EntityDescription;

// What a save (or a batch delete) changed, in the order the store applied it.
struct ContextChanges {
    std::vector<std::shared_ptr<ManagedObject>> inserted;
    std::vector<std::shared_ptr<ManagedObject>> updated;
    // For each object of updated, bit i set when attribute i changed.
    std::vector<quint64> updatedAttributes;
    std::vector<std::shared_ptr<ManagedObject>> deleted;

    bool isEmpty() const { return inserted.empty() && updated.empty() && deleted.empty(); }
};

class ManagedObjectContext : public QObject {
    Q_OBJECT
public:
    ManagedObjectContext(std::shared_ptr<Database> database, SecretStore &secrets, QObject *parent = nullptr);
    ~ManagedObjectContext() override;

    // A new object of the entity, pending insertion.
    std::shared_ptr<ManagedObject> insertObject(const EntityDescription &entity);
    template<class T>
    std::shared_ptr<T> insertNew()
    {
        return std::static_pointer_cast<T>(insertObject(T::entityDescription()));
    }

    // Marks the object for deletion (an inserted object is simply dropped), and
    // with it the loaded objects that its cascade rules name.
    void deleteObject(ManagedObject &object);

    // The secrets of stored objects that are about to be deleted, removed from
    // the secret store ahead of the deletion: a keyring that refuses (locked,
    // its unlock prompt dismissed) then refuses the deletion, rather than the
    // rows going while their secrets stay behind where nothing reads or
    // removes them. Throws StoreError, with the secrets it removed put back;
    // nothing is marked deleted. A deletion whose save then fails puts back
    // what this returned (putBackSecrets): the rows are still stored.
    struct RemovedSecrets {
        std::vector<std::pair<QString, QString>> accounts; // account, secrets as stored
    };
    RemovedSecrets removeSecretsBeforeDeleting(const std::vector<std::shared_ptr<ManagedObject>> &objects);
    void putBackSecrets(const RemovedSecrets &removed);
    // The secrets stored under account, read again where an earlier read was
    // refused; throws SecretStoreError while the store still refuses.
    std::optional<QString> knownSecrets(const QString &account);

    bool hasChanges() const;
    // Writes all pending changes in one transaction. Throws StoreError; on
    // failure nothing is written and every pending change stays pending.
    void save();
    // Writes the pending changes of these objects only, the same way; every
    // other pending change stays pending, saved or not. An object that is not
    // pending is skipped.
    void save(const std::vector<std::shared_ptr<ManagedObject>> &objects);

    // Throws StoreError.
    std::vector<std::shared_ptr<ManagedObject>> fetchObjects(const FetchRequest &request);
    template<class T>
    std::vector<std::shared_ptr<T>> fetch(const FetchRequest &request)
    {
        checkEntity(request, T::entityDescription());
        auto objects = fetchObjects(request);
        std::vector<std::shared_ptr<T>> typed;
        typed.reserve(objects.size());
        for (auto &object : objects)
            typed.push_back(std::static_pointer_cast<T>(std::move(object)));
        return typed;
    }
    template<class T>
    std::shared_ptr<T> fetchFirst(FetchRequest request)
    {
        request.fetchLimit = 1;
        auto objects = fetch<T>(request);
        return objects.empty() ? nullptr : objects.front();
    }
    // The number of objects fetchObjects(request) would return. Throws StoreError.
    qint64 count(const FetchRequest &request);
    // Asks the secret store to read the secrets of every stored row of entity
    // in the background (SecretStore::prefetch), so that loading those rows
    // later need not wait for it. Throws StoreError.
    void prefetchSecrets(const EntityDescription &entity);

    // Deletes every stored row that the request's predicate matches, in one
    // statement, without loading them; loaded objects of those rows become
    // deleted and observers are told. Pending inserts are not touched. Returns
    // the number of rows deleted. Throws StoreError.
    qint64 batchDelete(const FetchRequest &request);

    // The object of a stored row, loading it when needed; null when there is none.
    std::shared_ptr<ManagedObject> objectWithStoreId(const EntityDescription &entity, qint64 storeId);

    std::vector<std::shared_ptr<ManagedObject>> insertedObjects() const { return m_inserted; }
    std::vector<std::shared_ptr<ManagedObject>> updatedObjects() const { return m_updated; }
    std::vector<std::shared_ptr<ManagedObject>> deletedObjects() const { return m_deleted; }

    Database &database() { return *m_database; }

Q_SIGNALS:
    // After every successful save and every batch delete that removed loaded objects.
    void didSave(const velmora::ContextChanges &changes);

private:
    friend class ManagedObject;
    struct Resolved;

    void objectDidChange(ManagedObject &object, int attribute);
    static Resolved resolve(const EntityDescription &entity, const Predicate::Node &node, quint64 &attributes);
    static bool evaluate(const Resolved &predicate, const ManagedObject &object);
    static void appendWhere(const EntityDescription &entity, const Resolved &node, QString &sql, QVariantList &binds);
    static const ManagedObject *loadedTarget(const ManagedObject &object, int attribute, bool &known);
    static void checkEntity(const FetchRequest &request, const EntityDescription &entity);
    std::shared_ptr<ManagedObject> objectForRow(const EntityDescription &entity, QSqlQuery &query);
    void loadSecrets(ManagedObject &object);
    void forget(ManagedObject &object);
    void purgeRegistry(const EntityDescription &entity);
    QString secretAccount(const ManagedObject &object) const;

    std::shared_ptr<Database> m_database;
    SecretStore &m_secrets;
    struct Registry {
        std::unordered_map<qint64, std::weak_ptr<ManagedObject>> objects;
        size_t purgeAt = 256;
    };
    std::vector<Registry> m_registries; // by model index
    std::vector<std::shared_ptr<ManagedObject>> m_inserted;
    std::vector<std::shared_ptr<ManagedObject>> m_updated;
    std::vector<std::shared_ptr<ManagedObject>> m_deleted;
};

} // namespace velmora
