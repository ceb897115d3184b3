/*
 * Presents the fetched server objects to QML as named roles. A FetchedResultsModel holds the rows,
 * and this identity proxy on top keeps its row numbers, so a position in one is the same position
 * in the other. Values are read from the server object whenever a view asks; nothing is cached
 * here, so a change shows only once dataChanged is emitted.
 */
#include "Velmora/MCPSettings/MCPServerRowsModel.h"

#include "Foundation/UuidText.h"
#include "Velmora/MCPSettings/MCPServerFields.h"
#include "Velmora/Persistence/FetchedResultsModel.h"
#include "Velmora/Persistence/StoredMCPServer.h"

namespace velmora {

MCPServerRowsModel::MCPServerRowsModel(ManagedObjectContext &context, QObject *parent)
    : QIdentityProxyModel(parent),
      m_rows(std::make_unique<FetchedResultsModel>(context, StoredMCPServer::sortedFetchRequest()))
{
    setSourceModel(m_rows.get());
    // Connected to the proxy's own signals rather than the source's, so the count is announced
    // when rowCount() of this model already gives the new number.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(this, signal, this, &MCPServerRowsModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &MCPServerRowsModel::countChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &MCPServerRowsModel::countChanged);
    // The store names the object role; every role of a changed row is derived from it.
    connect(m_rows.get(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
                // The proxy forwards the source's signal with its role list, which names none of
                // the roles defined here. A second signal without roles makes views read them all
                // again. An empty list already means every role, so it needs no repeat.
                if (!roles.isEmpty())
                    Q_EMIT dataChanged(mapFromSource(topLeft), mapFromSource(bottomRight));
            });
}

MCPServerRowsModel::~MCPServerRowsModel()
{
    // Members are destroyed before the base class, so the proxy lets go of its source here, while
    // m_rows still exists.
    setSourceModel(nullptr);
}

QHash<int, QByteArray> MCPServerRowsModel::roleNames() const
{
    return {{NameRole, "name"},           {TransportRole, "transport"}, {SymbolRole, "symbol"},
            {IsEnabledRole, "isEnabled"}, {SummaryRole, "summary"},     {ServerIdRole, "serverId"}};
}

std::shared_ptr<StoredMCPServer> MCPServerRowsModel::serverAt(int row) const
{
    // The negative test comes first because the cast to size_t would turn -1 into a huge number.
    // Callers get null for a position outside the list.
    if (row < 0 || size_t(row) >= m_rows->objects().size())
        return nullptr;
    return m_rows->objectAt<StoredMCPServer>(row);
}

void MCPServerRowsModel::refreshRow(int row)
{
    if (row >= 0 && row < rowCount())
        Q_EMIT dataChanged(index(row, 0), index(row, 0));
}

QVariant MCPServerRowsModel::data(const QModelIndex &index, int role) const
{
    const auto server = serverAt(index.row());
    if (!server)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return server->name().value_or(QString());
    case TransportRole:
        return server->transport().value_or(QString());
    case SymbolRole:
        return MCPServerFields::transportSymbol(server->transport());
    case IsEnabledRole:
        return server->isEnabled();
    case SummaryRole:
        return MCPServerFields::summary(*server);
    case ServerIdRole:
        return uuidText(server->id());
    default:
        // Other roles, such as the source's object role, are answered by the source model through
        // the proxy.
        return QIdentityProxyModel::data(index, role);
    }
}

} // namespace velmora
