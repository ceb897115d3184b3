#pragma once

// The rows of the model-fetch sheet: the ids a provider reported, narrowed by
// the search text, each with a switch that says whether the editor's custom
// model list holds it. A switch writes the editor's list at once; there is no
// separate save step.

#include <QAbstractListModel>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class ProviderEditor;

class FetchModelSheetModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by a provider editor")
    // Ids containing it, ignoring case; not trimmed. Empty shows every id.
    Q_PROPERTY(QString keyword READ keyword WRITE setKeyword NOTIFY keywordChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { ModelIdRole = Qt::UserRole + 1, SelectedRole };

    FetchModelSheetModel(ProviderEditor *editor, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString keyword() const { return m_keyword; }
    void setKeyword(const QString &keyword);
    QStringList shownModels() const { return m_shown; }

    // On: appended to the custom models unless listed. Off: every copy removed.
    Q_INVOKABLE void setSelected(const QString &modelId, bool selected);
    // A new presentation starts with an empty search.
    Q_INVOKABLE void reset() { setKeyword(QString()); }

Q_SIGNALS:
    void keywordChanged();
    void countChanged();

private:
    void rebuild();

    QPointer<ProviderEditor> m_editor;
    QString m_keyword;
    QStringList m_shown;
};

} // namespace velmora
