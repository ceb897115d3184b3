#pragma once

// A row object of the store. The context that fetched or inserted it keeps an
// identity map, so a row is represented by at most one object per context while
// anyone holds it: two objects are the same row exactly when they are the same
// object, and equality is identity.
//
// Values live in their stored form; the entity classes (StoredConversation, ...)
// give them their typed accessors. Setting a value that differs from the
// current one marks the attribute changed, registers the object as updated in
// its context and emits valueChanged() for that attribute, then changed();
// nothing reaches the database before the context's save().
//
// Objects are held by std::shared_ptr. A context holds the objects with pending
// changes; an unchanged object lives as long as someone else holds it.

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace velmora {

struct EntityDescription;
class ManagedObjectContext;

class ManagedObject : public QObject, public std::enable_shared_from_this<ManagedObject> {
    Q_OBJECT
public:
    ~ManagedObject() override;

    const EntityDescription &entity() const { return *m_entity; }
    // The context the object belongs to; null once that context is gone.
    ManagedObjectContext *managedObjectContext() const { return m_context; }

    // Inserted and not saved yet.
    bool isInserted() const { return m_pending == Pending::Inserted; }
    // A stored object with changes not saved yet.
    bool isUpdated() const { return m_pending == Pending::Updated; }
    // Marked for deletion, or removed from the store by a save or a batch delete.
    bool isDeleted() const { return m_pending == Pending::Deleted || m_deleted; }
    bool hasChanges() const { return m_pending != Pending::None; }
    // The row's key in this store; 0 before the object was first saved.
    qint64 storeId() const { return m_storeId; }

    // The stored form of an attribute: QString for text and UUIDs, qlonglong for
    // integers, Booleans and dates, double, QByteArray, or an invalid QVariant
    // for no value.
    //
    // The attribute that carries a stored row's secrets has them filled in on
    // its first read here: a row that is loaded but whose secrets nobody looks
    // at costs no round trip to the keyring (whose encrypted session alone
    // brings a cipher library's pages into memory).
    const QVariant &primitiveValue(int attribute) const
    {
        if (m_secretsUnread)
            readSecretsFor(attribute);
        return m_values[size_t(attribute)];
    }
    void setPrimitiveValue(int attribute, QVariant value);
    // Whether the row's secrets are still to be read: until then the attribute
    // that carries them holds, in storedPrimitiveValue(), what the database
    // keeps (the same value with every secret empty).
    bool secretsUnread() const { return m_secretsUnread; }
    const QVariant &storedPrimitiveValue(int attribute) const { return m_values[size_t(attribute)]; }
    // The row's secrets as last read or saved (the secret store's text), once read.
    const QString &storedSecrets() const { return m_storedSecrets; }

    template<class T>
    std::shared_ptr<T> sharedAs()
    {
        return std::static_pointer_cast<T>(shared_from_this());
    }

Q_SIGNALS:
    // This attribute got a different value; changed() follows. For those who
    // show a few values and would otherwise read them all again.
    void valueChanged(int attribute);
    // Some attribute got a different value.
    void changed();

protected:
    explicit ManagedObject(const EntityDescription &entity);

    // The factory of an entity description.
    template<class T>
    static std::shared_ptr<ManagedObject> create()
    {
        return std::shared_ptr<ManagedObject>(new T);
    }

    std::optional<QString> stringValue(int attribute) const;
    void setStringValue(int attribute, const std::optional<QString> &value);
    std::optional<QUuid> uuidValue(int attribute) const;
    void setUuidValue(int attribute, const std::optional<QUuid> &value);
    qint64 integerValue(int attribute) const;
    void setIntegerValue(int attribute, qint64 value);
    double doubleValue(int attribute) const;
    void setDoubleValue(int attribute, double value);
    bool boolValue(int attribute) const;
    void setBoolValue(int attribute, bool value);
    std::optional<QByteArray> dataValue(int attribute) const;
    void setDataValue(int attribute, const std::optional<QByteArray> &value);
    std::optional<QDateTime> dateValue(int attribute) const;
    void setDateValue(int attribute, const std::optional<QDateTime> &value);
    QList<QUrl> urlListValue(int attribute) const;
    void setUrlListValue(int attribute, const QList<QUrl> &value);
    // The target of a to-one relationship, loaded from the store on first use.
    std::shared_ptr<ManagedObject> relatedObject(int attribute) const;
    void setRelatedObject(int attribute, const std::shared_ptr<ManagedObject> &target);

private:
    friend class ManagedObjectContext;
    enum class Pending : quint8 { None, Inserted, Updated, Deleted };

    void markChanged(int attribute);
    void readSecretsFor(int attribute) const;

    const EntityDescription *m_entity;
    ManagedObjectContext *m_context = nullptr;
    std::vector<QVariant> m_values;
    // Targets of to-one relationships, by attribute.
    mutable std::vector<std::pair<int, std::shared_ptr<ManagedObject>>> m_related;
    quint64 m_changedAttributes = 0;
    qint64 m_storeId = 0;
    Pending m_pending = Pending::None;
    bool m_deleted = false;
    QString m_secretRef;      // names the row's secrets, see SecretCodec
    QString m_storedSecrets;  // the secrets as last read or saved
    // The read of the secrets failed or was refused when they were first
    // read: the row shows them empty, and what the store keeps is unknown.
    bool m_secretsUnknown = false;
    // Loaded from the store, its secrets not read yet (see primitiveValue).
    bool m_secretsUnread = false;
};

} // namespace velmora
