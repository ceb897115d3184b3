#pragma once

// A list of local models for a view: one row per model with its id (a
// repository id, or a folder's path starting with "/"), its display name and
// its kind ("llm" or "vlm").

#include "LocalLLMClient/LocalModelInfo.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class LocalModelListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a list of a screen's view model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { ModelIdRole = Qt::UserRole + 1, NameRole, TypeRole };

    explicit LocalModelListModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_models.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_models.size()); }
    const QList<LocalModelInfo> &models() const { return m_models; }
    // Rows are replaced only when the list changed.
    void setModels(QList<LocalModelInfo> models);

    // The model of a row's id: "/" begins a folder model.
    static LocalModelInfo modelFor(const QString &modelId, const QString &type);

Q_SIGNALS:
    void countChanged();

private:
    QList<LocalModelInfo> m_models;
};

} // namespace velmora
