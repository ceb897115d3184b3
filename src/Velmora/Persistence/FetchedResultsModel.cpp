/*
 * Keeps the rows of a list model in step with a fetch request. The constructor fetches once and
 * then listens to the context's saves; a save that can change which rows match, or their order,
 * runs the fetch again, and apply() turns the difference into row signals. Updated objects that
 * are still listed are then announced through dataChanged.
 */
#include "Velmora/Persistence/FetchedResultsModel.h"

#include "Velmora/Persistence/EntityDescription.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/StoreError.h"

#include <algorithm>
#include <bit>
#include <unordered_map>
#include <unordered_set>

namespace velmora {

namespace {
// Sets bit i for the attribute at index i, over the whole predicate tree. A name the entity lacks
// gives -1 and is skipped, but its children are still visited. The mask has room for 64
// attributes.
void collectAttributes(const EntityDescription &entity, const Predicate::Node &node, quint64 &mask)
{
    const int index = entity.attributeIndex(node.attribute);
    if (index >= 0)
        mask |= quint64(1) << index;
    for (const auto &child : node.children)
        collectAttributes(entity, *child, mask);
}
} // namespace

FetchedResultsModel::FetchedResultsModel(ManagedObjectContext &context, FetchRequest request, QObject *parent)
    : QAbstractListModel(parent), m_context(&context), m_request(std::move(request))
{
    if (!m_request.entity)
        throw StoreError(QStringLiteral("A fetch request needs an entity."));
    collectAttributes(*m_request.entity, m_request.predicate.root(), m_dependsOn);
    for (const auto &descriptor : m_request.sortDescriptors) {
        const int index = m_request.entity->attributeIndex(descriptor.attribute);
        if (index >= 0)
            m_dependsOn |= quint64(1) << index;
    }
    // A failure here leaves the constructor as an exception, before anything is connected; one
    // after a save becomes fetchFailed instead.
    m_objects = context.fetchObjects(m_request);
    connect(&context, &ManagedObjectContext::didSave, this, &FetchedResultsModel::contextDidSave);
}

FetchedResultsModel::~FetchedResultsModel() = default;

int FetchedResultsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_objects.size());
}

QVariant FetchedResultsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || size_t(index.row()) >= m_objects.size() || role != ObjectRole)
        return QVariant();
    // The pointer handed out shares no ownership; the model's own shared_ptr keeps the object
    // alive only while it is a row.
    return QVariant::fromValue(static_cast<QObject *>(m_objects[size_t(index.row())].get()));
}

QHash<int, QByteArray> FetchedResultsModel::roleNames() const
{
    return {{ObjectRole, QByteArrayLiteral("object")}};
}

void FetchedResultsModel::refetch()
{
    if (!m_context)
        return;
    apply(m_context->fetchObjects(m_request));
}

void FetchedResultsModel::contextDidSave(const ContextChanges &changes)
{
    const EntityDescription *entity = m_request.entity;
    // Entities are compared by address, so each must have a single description.
    auto ours = [entity](const std::shared_ptr<ManagedObject> &object) { return &object->entity() == entity; };
    bool rerun = std::any_of(changes.inserted.begin(), changes.inserted.end(), ours)
        || std::any_of(changes.deleted.begin(), changes.deleted.end(), ours);
    // updatedAttributes runs parallel to updated. With a request that names only isPinned and
    // updatedAt, a changed title causes no new fetch.
    for (size_t i = 0; !rerun && i < changes.updated.size(); ++i)
        rerun = ours(changes.updated[i]) && (changes.updatedAttributes[i] & m_dependsOn);
    if (rerun) {
        try {
            refetch();
        } catch (const StoreError &e) {
            // The old rows stay, and the updates below are still announced for them.
            Q_EMIT fetchFailed(e.message());
        }
    }
    // Filled after the refetch, so that the row numbers are the current ones, and only once an
    // updated object of this entity turns up.
    std::unordered_map<const ManagedObject *, int> rows;
    for (size_t i = 0; i < changes.updated.size(); ++i) {
        const auto &object = changes.updated[i];
        if (!ours(object))
            continue;
        if (rows.empty()) {
            for (size_t row = 0; row < m_objects.size(); ++row)
                rows[m_objects[row].get()] = int(row);
        }
        auto it = rows.find(object.get());
        if (it == rows.end())
            continue;
        QList<int> roles{ObjectRole};
        // Each round takes the lowest set bit and clears it: 0b1001 gives attributes 0 and 3.
        for (quint64 attributes = changes.updatedAttributes[i]; attributes; attributes &= attributes - 1)
            roles.append(attributeRole(std::countr_zero(attributes)));
        Q_EMIT dataChanged(index(it->second), index(it->second), roles);
    }
}

// Objects are matched by address. Rows A B C D with fresh D A: B and C go as one range, then D
// moves from row 1 to row 0.
void FetchedResultsModel::apply(std::vector<std::shared_ptr<ManagedObject>> fresh)
{
    // Removals, from the bottom so that earlier rows keep their numbers.
    std::unordered_set<const ManagedObject *> keep;
    for (const auto &object : fresh)
        keep.insert(object.get());
    for (int row = int(m_objects.size()) - 1; row >= 0;) {
        if (keep.count(m_objects[size_t(row)].get())) {
            --row;
            continue;
        }
        int first = row;
        while (first > 0 && !keep.count(m_objects[size_t(first - 1)].get()))
            --first;
        beginRemoveRows(QModelIndex(), first, row);
        m_objects.erase(m_objects.begin() + first, m_objects.begin() + row + 1);
        endRemoveRows();
        row = first - 1;
    }
    // Then moves and insertions in the new order.
    for (size_t row = 0; row < fresh.size(); ++row) {
        // Rows before this one already equal fresh, so the search starts here and a move always
        // goes upwards, which keeps the destination number valid.
        if (row < m_objects.size() && m_objects[row] == fresh[row])
            continue;
        auto found = std::find(m_objects.begin() + qsizetype(row), m_objects.end(), fresh[row]);
        if (found != m_objects.end()) {
            const int from = int(found - m_objects.begin());
            beginMoveRows(QModelIndex(), from, from, QModelIndex(), int(row));
            // Holds a reference across the erase, which invalidates found.
            auto object = *found;
            m_objects.erase(found);
            m_objects.insert(m_objects.begin() + qsizetype(row), std::move(object));
            endMoveRows();
        } else {
            beginInsertRows(QModelIndex(), int(row), int(row));
            m_objects.insert(m_objects.begin() + qsizetype(row), fresh[row]);
            endInsertRows();
        }
    }
}

} // namespace velmora
