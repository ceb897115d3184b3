#pragma once

// The rows of the cloud's recent charges and recent usage lists, already in
// the words they are shown in: two lines each, the date and the units
// ("100 → 20") above the model and the amount ("$0.05", or tokens).

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class CloudRecordRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the cloud pages")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    struct Row {
        QString date;
        QString units; // "" when the record has none
        QString model;
        QString amount; // "" when the record has none
        friend bool operator==(const Row &, const Row &) = default;
    };
    enum Role { DateRole = Qt::UserRole + 1, UnitsRole, ModelRole, AmountRole };

    explicit CloudRecordRows(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const QList<Row> &rows() const { return m_rows; }
    void setRows(QList<Row> rows);

Q_SIGNALS:
    void countChanged();

private:
    QList<Row> m_rows;
};

} // namespace velmora
