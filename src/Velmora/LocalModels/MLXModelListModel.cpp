/*
 * Exposes a list of MLXModelInfo to a view through three named roles, with Qt::DisplayRole giving
 * the name as well; setModels resets the rows for a list that differs, and modelFor rebuilds a
 * model from a row's id and kind text.
 */
#include "Velmora/LocalModels/MLXModelListModel.h"

namespace velmora {

QVariant MLXModelListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_models.size())
        return {};
    const MLXModelInfo &m = m_models.at(index.row());
    switch (role) {
    case ModelIdRole: return m.modelId();
    case NameRole:
    case Qt::DisplayRole: return m.name();
    case TypeRole: return rawValue(m.type);
    default: return {};
    }
}

QHash<int, QByteArray> MLXModelListModel::roleNames() const
{
    return {{ModelIdRole, "modelId"}, {NameRole, "name"}, {TypeRole, "modelType"}};
}

void MLXModelListModel::setModels(QList<MLXModelInfo> models)
{
    const bool same = std::equal(models.begin(), models.end(), m_models.begin(), m_models.end(),
                                 [](const MLXModelInfo &a, const MLXModelInfo &b) { return a == b && a.type == b.type; });
    if (same)
        return;
    // The swap happens inside the reset, so views drop old indexes before reading new rows;
    // countChanged follows with the new size in place.
    beginResetModel();
    m_models = std::move(models);
    endResetModel();
    Q_EMIT countChanged();
}

MLXModelInfo MLXModelListModel::modelFor(const QString &modelId, const QString &type)
{
    // A kind text that is not recognised counts as llm.
    const MLXModelType kind = modelTypeFromRawValue(type).value_or(MLXModelType::llm);
    return modelId.startsWith(u'/') ? MLXModelInfo(QUrl::fromLocalFile(modelId), kind) : MLXModelInfo(modelId, kind);
}

} // namespace velmora
