#pragma once

// The tool providers of the provider list screen, taken once when the screen
// is made: the list stays as it was while the screen is open, whatever the
// tool service reloads meanwhile.

#include "ToolProviders/ToolProviderProtocol.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace velmora {

class ProviderDetailModel;
class ToolService;

class ToolProvidersModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ rowCount CONSTANT)

public:
    enum Role { ProviderIdRole = Qt::UserRole + 1, NameRole, DescriptionsRole };
    using ProviderList = QList<std::shared_ptr<ToolProviderProtocol>>;

    // The application's tool service's providers now.
    explicit ToolProvidersModel(QObject *parent = nullptr);
    explicit ToolProvidersModel(ProviderList providers, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The detail screen's model of a row's provider (owned by the caller,
    // JavaScript in QML); null for a row out of range.
    Q_INVOKABLE velmora::ProviderDetailModel *detail(int row) const;

private:
    ProviderList m_providers;
};

} // namespace velmora
