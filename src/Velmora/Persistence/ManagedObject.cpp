/*
 * Keeps a row's values in stored form and turns them into typed values and back. The typed setters
 * convert and hand over to setPrimitiveValue(), which drops a value equal to the current one and
 * otherwise calls markChanged() to record the attribute, tell the context and emit the signals.
 * The typed getters read through primitiveValue(), so a first read of the attribute that carries
 * secrets loads them. Relationships take their own path, with the target object cached beside the
 * key in m_values.
 */
#include "Velmora/Persistence/ManagedObject.h"

#include "Velmora/Persistence/EntityDescription.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/StoredValue.h"

#include "Foundation/Json.h"

namespace velmora {

ManagedObject::ManagedObject(const EntityDescription &entity) : m_entity(&entity)
{
    // m_changedAttributes has one bit for each attribute, 64 in all.
    Q_ASSERT(entity.attributes.size() <= 64);
    m_values.reserve(entity.attributes.size());
    for (const auto &attribute : entity.attributes)
        m_values.push_back(stored::defaultValue(attribute.type));
}

ManagedObject::~ManagedObject() = default;

void ManagedObject::setPrimitiveValue(int attribute, QVariant value)
{
    // What a new value is compared with, and what a save keeps of the secrets
    // it does not change, is the value with its secrets.
    if (m_secretsUnread)
        readSecretsFor(attribute);
    // No value becomes the type's default, so a null set on an integer attribute that holds 0 is
    // no change.
    if (value.isNull())
        value = stored::defaultValue(m_entity->attributes[size_t(attribute)].type);
    QVariant &slot = m_values[size_t(attribute)];
    // Two absent values are equal, and an absent one never equals a present one; values of
    // different types count as different without being compared.
    const bool same = slot.isValid() == value.isValid()
        && (!value.isValid() || (slot.metaType() == value.metaType() && stored::compare(slot, value) == 0));
    if (same)
        return;
    slot = std::move(value);
    markChanged(attribute);
}

void ManagedObject::readSecretsFor(int attribute) const
{
    if (m_entity->secrets && m_entity->secrets->attribute == attribute && m_context)
        m_context->loadSecrets(const_cast<ManagedObject &>(*this));
}

void ManagedObject::markChanged(int attribute)
{
    // Attribute 3 sets bit 3, value 8; the one is widened to 64 bits first because shifting an int
    // by 32 or more is undefined.
    m_changedAttributes |= quint64(1) << attribute;
    // The context hears of the change before the signals go out; an object without a context only
    // emits.
    if (m_context)
        m_context->objectDidChange(*this, attribute);
    Q_EMIT valueChanged(attribute);
    Q_EMIT changed();
}

std::optional<QString> ManagedObject::stringValue(int attribute) const
{
    const QVariant &v = primitiveValue(attribute);
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

void ManagedObject::setStringValue(int attribute, const std::optional<QString> &value)
{
    // An empty text is a value, distinct from no value.
    setPrimitiveValue(attribute, value ? QVariant(value->isNull() ? QStringLiteral("") : *value) : QVariant());
}

std::optional<QUuid> ManagedObject::uuidValue(int attribute) const
{
    const QVariant &v = primitiveValue(attribute);
    if (!v.isValid())
        return std::nullopt;
    return QUuid::fromString(v.toString());
}

void ManagedObject::setUuidValue(int attribute, const std::optional<QUuid> &value)
{
    setPrimitiveValue(attribute, value ? QVariant(uuidText(*value)) : QVariant());
}

qint64 ManagedObject::integerValue(int attribute) const
{
    return primitiveValue(attribute).toLongLong();
}

void ManagedObject::setIntegerValue(int attribute, qint64 value)
{
    setPrimitiveValue(attribute, QVariant(qlonglong(value)));
}

double ManagedObject::doubleValue(int attribute) const
{
    return primitiveValue(attribute).toDouble();
}

void ManagedObject::setDoubleValue(int attribute, double value)
{
    setPrimitiveValue(attribute, QVariant(value));
}

bool ManagedObject::boolValue(int attribute) const
{
    // Any stored number other than 0 reads as true, not just the 1 that setBoolValue() writes.
    return primitiveValue(attribute).toLongLong() != 0;
}

void ManagedObject::setBoolValue(int attribute, bool value)
{
    setPrimitiveValue(attribute, QVariant(qlonglong(value ? 1 : 0)));
}

std::optional<QByteArray> ManagedObject::dataValue(int attribute) const
{
    const QVariant &v = primitiveValue(attribute);
    if (!v.isValid())
        return std::nullopt;
    return v.toByteArray();
}

void ManagedObject::setDataValue(int attribute, const std::optional<QByteArray> &value)
{
    setPrimitiveValue(attribute, value ? QVariant(value->isNull() ? QByteArray("") : *value) : QVariant());
}

std::optional<QDateTime> ManagedObject::dateValue(int attribute) const
{
    const QVariant &v = primitiveValue(attribute);
    if (!v.isValid())
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(v.toLongLong(), Qt::UTC);
}

void ManagedObject::setDateValue(int attribute, const std::optional<QDateTime> &value)
{
    // An invalid date is stored as no value; a valid one loses its time zone and reads back as the
    // same instant in UTC.
    setPrimitiveValue(attribute,
                      value && value->isValid() ? QVariant(qlonglong(value->toMSecsSinceEpoch())) : QVariant());
}

QList<QUrl> ManagedObject::urlListValue(int attribute) const
{
    const QVariant &v = primitiveValue(attribute);
    QList<QUrl> urls;
    if (!v.isValid())
        return urls;
    try {
        const Json list = json::parse(v.toString().toUtf8());
        if (!list.is_array())
            return urls;
        for (const auto &entry : list) {
            // Entries that are not strings are skipped, so ["a", 5] gives one URL.
            if (entry.is_string())
                urls.append(QUrl(QString::fromStdString(entry.get<std::string>())));
        }
    } catch (const std::exception &) {
        // An unreadable list reads as no URLs.
    }
    return urls;
}

void ManagedObject::setUrlListValue(int attribute, const QList<QUrl> &value)
{
    if (value.isEmpty()) {
        setPrimitiveValue(attribute, QVariant());
        return;
    }
    Json list = Json::array();
    for (const QUrl &url : value)
        list.push_back(url.toString(QUrl::FullyEncoded).toStdString());
    setPrimitiveValue(attribute, QVariant(QString::fromUtf8(json::dump(list))));
}

std::shared_ptr<ManagedObject> ManagedObject::relatedObject(int attribute) const
{
    // An entry may hold null, left by setRelatedObject() clearing the relationship; it answers
    // without a lookup.
    for (const auto &[index, target] : m_related) {
        if (index == attribute)
            return target;
    }
    const QVariant &key = primitiveValue(attribute);
    if (!key.isValid() || !m_context)
        return nullptr;
    const auto *target = m_entity->attributes[size_t(attribute)].target();
    auto object = m_context->objectWithStoreId(*target, key.toLongLong());
    // Only a target that was found is cached; a missing one is looked up again on the next call.
    if (object)
        m_related.emplace_back(attribute, object);
    return object;
}

// Compares target objects rather than keys and so bypasses setPrimitiveValue(): an unsaved target
// has key 0 and is stored as no value, which would look the same as no target.
void ManagedObject::setRelatedObject(int attribute, const std::shared_ptr<ManagedObject> &target)
{
    auto current = std::find_if(m_related.begin(), m_related.end(), [&](const auto &entry) { return entry.first == attribute; });
    if (current != m_related.end()) {
        if (current->second == target)
            return;
        current->second = target;
    } else {
        // With no cached entry, clearing is no change if the key is absent; a key of 7 whose row
        // was never loaded goes on to a null entry and a cleared key.
        if (!target && !primitiveValue(attribute).isValid())
            return;
        m_related.emplace_back(attribute, target);
    }
    // The key is filled in by the save when the target has none yet.
    m_values[size_t(attribute)] = target && target->storeId() ? QVariant(qlonglong(target->storeId())) : QVariant();
    markChanged(attribute);
}

} // namespace velmora
