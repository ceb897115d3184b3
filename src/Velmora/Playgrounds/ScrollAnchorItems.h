#pragma once

// The growing list of the scroll-anchor playground: five cards at first (ids
// 0 to 4, 100 high); add() appends one with the next id, 100 high, and grow()
// makes the last one 50 taller. Nothing is ever removed.

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace velmora::playgrounds {

class ScrollAnchorItems : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int nextId READ nextId NOTIFY nextIdChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, HeightRole, HueRole };

    explicit ScrollAnchorItems(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int nextId() const { return m_nextId; }
    Q_INVOKABLE void add();
    Q_INVOKABLE void grow();

    // The card colour's hue for an id: the tenths of its last digit.
    static double hue(int id) { return (id % 10) / 10.0; }

Q_SIGNALS:
    void nextIdChanged();
    void countChanged();

private:
    struct Item {
        int id;
        double height;
    };
    QList<Item> m_items;
    int m_nextId = 5;
};

} // namespace velmora::playgrounds
