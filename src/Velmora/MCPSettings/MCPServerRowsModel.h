#pragma once

// The stored MCP servers by name, descending, following the store: each with
// its name, the symbol of its transport, its switch and what it runs or
// reaches.

#include <QIdentityProxyModel>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace velmora {

class StoredMCPServer;
class FetchedResultsModel;
class ManagedObjectContext;

class MCPServerRowsModel : public QIdentityProxyModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the MCP servers screen")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        NameRole = Qt::UserRole + 100,
        TransportRole, // the stored text, "" for none
        SymbolRole,
        IsEnabledRole,
        SummaryRole, // command line or address; "" when there is none
        ServerIdRole,
    };

    // Throws StoreError when the servers cannot be read.
    explicit MCPServerRowsModel(ManagedObjectContext &context, QObject *parent = nullptr);
    ~MCPServerRowsModel() override;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    std::shared_ptr<StoredMCPServer> serverAt(int row) const;
    // Tells the views that a row's values changed without a save (a switch
    // that returned to its stored state).
    void refreshRow(int row);

Q_SIGNALS:
    void countChanged();

private:
    std::unique_ptr<FetchedResultsModel> m_rows;
};

} // namespace velmora
