/*
 * Filters the editor's available models by a keyword and exposes the result as list rows. The
 * filtered ids are cached in m_shown and rebuilt when the editor's list or the keyword changes.
 * The selected state is not cached: it is read from the editor's custom models on each request,
 * and setSelected() writes there.
 */
#include "Velmora/ProviderSettings/FetchModelSheetModel.h"

#include "Velmora/ProviderSettings/ProviderEditor.h"

namespace velmora {

FetchModelSheetModel::FetchModelSheetModel(ProviderEditor *editor, QObject *parent)
    : QAbstractListModel(parent), m_editor(editor)
{
    connect(editor, &ProviderEditor::availableModelsChanged, this, &FetchModelSheetModel::rebuild);
    connect(editor, &ProviderEditor::settingsChanged, this, [this] {
        // The signal does not say which ids changed, so the selected role of every row is
        // refreshed. With no rows there is no valid index range to report.
        if (!m_shown.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_shown.size()) - 1), {SelectedRole});
    });
    rebuild();
}

int FetchModelSheetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant FetchModelSheetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size())
        return {};
    const QString &id = m_shown.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case ModelIdRole:
        return id;
    case SelectedRole:
        // m_editor is a QPointer and turns null when the editor is destroyed; rows then read as
        // not selected.
        return m_editor && m_editor->customModels().contains(id);
    default:
        return {};
    }
}

QHash<int, QByteArray> FetchModelSheetModel::roleNames() const
{
    return {{ModelIdRole, "modelId"}, {SelectedRole, "selected"}};
}

void FetchModelSheetModel::setKeyword(const QString &keyword)
{
    if (m_keyword == keyword)
        return;
    m_keyword = keyword;
    Q_EMIT keywordChanged();
    rebuild();
}

void FetchModelSheetModel::rebuild()
{
    const QStringList available = m_editor ? m_editor->availableModels() : QStringList();
    QStringList shown;
    if (m_keyword.isEmpty()) {
        shown = available;
    } else {
        for (const QString &id : available)
            if (id.contains(m_keyword, Qt::CaseInsensitive))
                shown.append(id);
    }
    // An unchanged result skips the reset, which would make views rebuild their rows and lose
    // their state.
    if (shown == m_shown)
        return;
    beginResetModel();
    m_shown = shown;
    endResetModel();
    Q_EMIT countChanged();
}

void FetchModelSheetModel::setSelected(const QString &modelId, bool selected)
{
    if (!m_editor)
        return;
    QStringList models = m_editor->customModels();
    if (selected) {
        if (models.contains(modelId))
            return;
        models.append(modelId);
    } else if (models.removeAll(modelId) == 0) {
        return;
    }
    // Nothing is emitted here; the switches refresh through the editor's settingsChanged signal.
    m_editor->setCustomModels(models);
}

} // namespace velmora
