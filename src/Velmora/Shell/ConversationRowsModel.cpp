#include "Velmora/Shell/ConversationRowsModel.h"

#include "Foundation/UuidText.h"
#include "Velmora/Persistence/CDConversation.h"
#include "Velmora/Persistence/FetchedResultsModel.h"

namespace velmora {

ConversationRowsModel::ConversationRowsModel(std::unique_ptr<FetchedResultsModel> source,
                                             std::function<int(const CDConversation &)> number, QObject *parent)
    : QIdentityProxyModel(parent), m_results(std::move(source)), m_number(std::move(number))
{
    setSourceModel(m_results.get());
    connect(this, &QAbstractItemModel::rowsInserted, this, &ConversationRowsModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &ConversationRowsModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &ConversationRowsModel::countChanged);
}

ConversationRowsModel::~ConversationRowsModel()
{
    setSourceModel(nullptr);
}

QString ConversationRowsModel::idText(const CDConversation &conversation)
{
    const auto id = conversation.id();
    return uuidText(id);
}

std::shared_ptr<CDConversation> ConversationRowsModel::conversationAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    return m_results->objectAt<CDConversation>(row);
}

QVariant ConversationRowsModel::data(const QModelIndex &index, int role) const
{
    const auto conversation = conversationAt(index.row());
    if (!conversation)
        return {};
    switch (role) {
    case ConversationIdRole:
        return idText(*conversation);
    case Qt::DisplayRole:
    case TitleRole:
        return conversation->displayTitle();
    case IconRole:
        return conversation->systemIcon().value_or(QString());
    case PinnedRole:
        return conversation->isPinned();
    case ArchivedRole:
        return conversation->isArchived();
    case ShortcutNumberRole:
        return m_number ? m_number(*conversation) : 0;
    default:
        return QIdentityProxyModel::data(index, role);
    }
}

QHash<int, QByteArray> ConversationRowsModel::roleNames() const
{
    return {{ConversationIdRole, "conversationId"}, {TitleRole, "title"},     {IconRole, "icon"},
            {PinnedRole, "pinned"},                 {ArchivedRole, "archived"}, {ShortcutNumberRole, "shortcutNumber"}};
}

void ConversationRowsModel::refreshNumbers()
{
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0), {ShortcutNumberRole});
}

} // namespace velmora
