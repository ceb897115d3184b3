/*
 * Serves finished text rows to a list view: each role returns one string of a row, and new
 * contents arrive by replacing the whole list in a model reset.
 */
#include "Velmora/Accounts/CloudRecordRows.h"

namespace velmora {

CloudRecordRows::CloudRecordRows(QObject *parent) : QAbstractListModel(parent) {}

int CloudRecordRows::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CloudRecordRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case DateRole: return row.date;
    case UnitsRole: return row.units;
    case ModelRole: return row.model;
    case AmountRole: return row.amount;
    default: return {};
    }
}

QHash<int, QByteArray> CloudRecordRows::roleNames() const
{
    return {{DateRole, "date"}, {UnitsRole, "units"}, {ModelRole, "model"}, {AmountRole, "amount"}};
}

void CloudRecordRows::setRows(QList<Row> rows)
{
    // Compared before the move, because afterwards m_rows already holds the new list. Replacing 20
    // rows by 20 others resets the model but emits no countChanged().
    const bool countChanges = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
}

} // namespace velmora
