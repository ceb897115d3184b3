#pragma once

// A live query: the result of a fetch request as a list model that follows
// every save of its context. After a save that inserted or deleted objects of
// its entity, or changed an attribute its predicate or order depends on, the
// request runs again and the model announces the difference as row removals,
// moves and insertions; rows whose objects changed otherwise get dataChanged,
// with ObjectRole and the attributeRole() of every attribute the save changed.

#include "Velmora/Persistence/FetchRequest.h"

#include <QAbstractListModel>
#include <QPointer>

#include <memory>
#include <vector>

namespace velmora {

class ManagedObject;
class ManagedObjectContext;
struct ContextChanges;

class FetchedResultsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { ObjectRole = Qt::UserRole + 1, FirstAttributeRole = Qt::UserRole + 1000 };
    // The role that names an attribute in dataChanged's roles; it has no data.
    static int attributeRole(int attribute) { return FirstAttributeRole + attribute; }
    // The attribute a role of dataChanged names; -1 for any other role.
    static int attributeOfRole(int role)
    {
        return role >= FirstAttributeRole && role < FirstAttributeRole + 64 ? role - FirstAttributeRole : -1;
    }

    // Runs the request at once; throws StoreError when that fails.
    FetchedResultsModel(ManagedObjectContext &context, FetchRequest request, QObject *parent = nullptr);
    ~FetchedResultsModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // ObjectRole: the row's object as a QObject pointer.
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<std::shared_ptr<ManagedObject>> &objects() const { return m_objects; }
    template<class T>
    std::shared_ptr<T> objectAt(int row) const
    {
        return std::static_pointer_cast<T>(m_objects.at(size_t(row)));
    }
    const FetchRequest &request() const { return m_request; }

    // Runs the request again. Throws StoreError.
    void refetch();

Q_SIGNALS:
    // Running the request again after a save failed; the rows stay as they were.
    void fetchFailed(const QString &message);

private:
    void contextDidSave(const ContextChanges &changes);
    void apply(std::vector<std::shared_ptr<ManagedObject>> fresh);

    QPointer<ManagedObjectContext> m_context;
    FetchRequest m_request;
    quint64 m_dependsOn = 0;
    std::vector<std::shared_ptr<ManagedObject>> m_objects;
};

} // namespace velmora
