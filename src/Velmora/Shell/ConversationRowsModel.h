#pragma once

// One list of the sidebar (prompts, recent or archived chats): a live query of
// conversations presented with the roles the rows draw.

#include <QIdentityProxyModel>

#include <functional>
#include <memory>

namespace velmora {

class StoredConversation;
class FetchedResultsModel;

class ConversationRowsModel : public QIdentityProxyModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        ConversationIdRole = Qt::UserRole + 100, // upper-case canonical UUID text
        TitleRole,                               // displayTitle
        IconRole,                                // systemIcon, empty when unset
        PinnedRole,
        ArchivedRole,
        ShortcutNumberRole, // 0 when the row has no number
    };

    // number: the shortcut number of a row's conversation (0 for none).
    ConversationRowsModel(std::unique_ptr<FetchedResultsModel> source,
                          std::function<int(const StoredConversation &)> number, QObject *parent = nullptr);
    ~ConversationRowsModel() override;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return rowCount(); }
    FetchedResultsModel &results() const { return *m_results; }
    std::shared_ptr<StoredConversation> conversationAt(int row) const;
    // The numbers may have changed (another list moved); of the rows first to
    // last only, when given.
    void refreshNumbers(int first = 0, int last = -1);
    // For rows made before the lists that number them (a launch's sidebar).
    void setNumber(std::function<int(const StoredConversation &)> number) { m_number = std::move(number); }

    static QString idText(const StoredConversation &conversation);
    // The roles of this model that a dataChanged with these roles changed:
    // the values of the attributes it names (none for an attribute no role
    // shows), or every role when it names none.
    static QList<int> changedRoles(const QList<int> &roles);

Q_SIGNALS:
    void countChanged();

private:
    std::unique_ptr<FetchedResultsModel> m_results;
    std::function<int(const StoredConversation &)> m_number;
};

} // namespace velmora
