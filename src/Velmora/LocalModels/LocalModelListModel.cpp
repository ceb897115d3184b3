/*
 * Serves a list of local models to a view by role, swaps the whole list under a model reset when
 * it differs, and turns a row's id and kind text back into a model.
 */
#include "Velmora/LocalModels/LocalModelListModel.h"

namespace velmora {

QVariant LocalModelListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_models.size())
        return {};
    const LocalModelInfo &m = m_models.at(index.row());
    switch (role) {
    case ModelIdRole: return m.modelId();
    case NameRole:
    case Qt::DisplayRole: return m.name();
    case TypeRole: return rawValue(m.type);
    default: return {};
    }
}

QHash<int, QByteArray> LocalModelListModel::roleNames() const
{
    return {{ModelIdRole, "modelId"}, {NameRole, "name"}, {TypeRole, "modelType"}};
}

void LocalModelListModel::setModels(QList<LocalModelInfo> models)
{
    // Length and order count too, and the kind is compared beside ==, so a change of kind alone
    // also replaces the rows.
    const bool same = std::equal(models.begin(), models.end(), m_models.begin(), m_models.end(),
                                 [](const LocalModelInfo &a, const LocalModelInfo &b) { return a == b && a.type == b.type; });
    if (same)
        return;
    beginResetModel();
    m_models = std::move(models);
    endResetModel();
    Q_EMIT countChanged();
}

LocalModelInfo LocalModelListModel::modelFor(const QString &modelId, const QString &type)
{
    const LocalModelType kind = modelTypeFromRawValue(type).value_or(LocalModelType::llm);
    // "/data/m" becomes a folder model, "org/m" one known by that id.
    return modelId.startsWith(u'/') ? LocalModelInfo(QUrl::fromLocalFile(modelId), kind) : LocalModelInfo(modelId, kind);
}

} // namespace velmora
