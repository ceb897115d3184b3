/*
 * Serves a fixed list of tool providers as flat rows, reading each value from the provider when it
 * is asked for, and makes a detail model for a row on demand. The list is filled at construction
 * and not changed here, so no row signals are sent.
 */
#include "Velmora/MCPSettings/ToolProvidersModel.h"

#include "Foundation/UuidText.h"
#include "Velmora/MCPSettings/ProviderDetailModel.h"
#include "Velmora/Tools/ToolService.h"

namespace velmora {

ToolProvidersModel::ToolProvidersModel(QObject *parent) : ToolProvidersModel(ToolService::shared().providers(), parent) {}

ToolProvidersModel::ToolProvidersModel(ProviderList providers, QObject *parent)
    : QAbstractListModel(parent), m_providers(std::move(providers))
{
}

int ToolProvidersModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_providers.size());
}

QHash<int, QByteArray> ToolProvidersModel::roleNames() const
{
    return {{ProviderIdRole, "providerId"}, {NameRole, "name"}, {DescriptionsRole, "descriptions"}};
}

QVariant ToolProvidersModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_providers.size())
        return {};
    const auto &provider = m_providers.at(index.row());
    switch (role) {
    case ProviderIdRole:
        return uuidText(provider->id());
    case Qt::DisplayRole:
    case NameRole:
        return provider->name();
    case DescriptionsRole:
        // "" for none: the row then shows no second line.
        return provider->descriptions().value_or(QString());
    default:
        return {};
    }
}

ProviderDetailModel *ToolProvidersModel::detail(int row) const
{
    if (row < 0 || row >= m_providers.size())
        return nullptr;
    // Made without a parent, so that QML can take ownership of it; it shares the provider and can
    // outlive this list.
    return new ProviderDetailModel(m_providers.at(row));
}

} // namespace velmora
