/*
 * Presents a live query of stored conversations to the sidebar's rows without copying them. Row
 * numbers pass straight through the identity proxy, so a read finds the conversation in the
 * query's results and takes the role's value from it. The shortcut number is the exception: a
 * callback supplies it, so a change in it has to be announced separately.
 */
#include "Velmora/Shell/ConversationRowsModel.h"

#include "Foundation/UuidText.h"
#include "Velmora/Persistence/FetchedResultsModel.h"
#include "Velmora/Persistence/StoredConversation.h"

#include <algorithm>

namespace velmora {

ConversationRowsModel::ConversationRowsModel(std::unique_ptr<FetchedResultsModel> source,
                                             std::function<int(const StoredConversation &)> number, QObject *parent)
    : QIdentityProxyModel(parent), m_results(std::move(source)), m_number(std::move(number))
{
    setSourceModel(m_results.get());
    connect(this, &QAbstractItemModel::rowsInserted, this, &ConversationRowsModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &ConversationRowsModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &ConversationRowsModel::countChanged);
}

ConversationRowsModel::~ConversationRowsModel()
{
    // Members are destroyed before the base class, so the proxy lets go of the source here, while
    // m_results still exists.
    setSourceModel(nullptr);
}

QString ConversationRowsModel::idText(const StoredConversation &conversation)
{
    const auto id = conversation.id();
    return uuidText(id);
}

std::shared_ptr<StoredConversation> ConversationRowsModel::conversationAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    return m_results->objectAt<StoredConversation>(row);
}

QVariant ConversationRowsModel::data(const QModelIndex &index, int role) const
{
    // An invalid index has row -1, which the range check turns into null and so into an empty
    // QVariant.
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

QList<int> ConversationRowsModel::changedRoles(const QList<int> &roles)
{
    // The attributes the roles show; every other attribute is shown by none.
    static constexpr std::pair<int, int> shown[] = {
        {StoredConversation::Id, ConversationIdRole},   {StoredConversation::Title, TitleRole},
        {StoredConversation::SystemIcon, IconRole},     {StoredConversation::IsPinned, PinnedRole},
        {StoredConversation::IsArchived, ArchivedRole},
    };
    QList<int> changed;
    // Tells "names only attributes that no role shows" (empty result, nothing to redraw) from
    // "names nothing known" (all six roles). An empty result must not be passed on to dataChanged,
    // where Qt reads an empty list as every role.
    bool named = false;
    for (const int role : roles) {
        int ours = role >= ConversationIdRole && role <= ShortcutNumberRole ? role : 0;
        if (const int attribute = FetchedResultsModel::attributeOfRole(role); attribute >= 0) {
            const auto *found = std::find_if(std::begin(shown), std::end(shown),
                                             [attribute](const auto &entry) { return entry.first == attribute; });
            // The title's attribute gives TitleRole; an attribute missing from the table gives 0,
            // which counts as named but adds nothing.
            ours = found != std::end(shown) ? found->second : 0;
        } else if (!ours) {
            continue;
        }
        named = true;
        if (ours && !changed.contains(ours))
            changed.append(ours);
    }
    if (!named)
        return {ConversationIdRole, TitleRole, IconRole, PinnedRole, ArchivedRole, ShortcutNumberRole};
    return changed;
}

void ConversationRowsModel::refreshNumbers(int first, int last)
{
    first = std::max(first, 0);
    // With five rows, the defaults 0 and -1 cover rows 0 to 4, and 3 to 9 is cut to 3 to 4. An
    // empty list makes last -1, so nothing is emitted.
    last = last < 0 ? rowCount() - 1 : std::min(last, rowCount() - 1);
    if (first <= last)
        Q_EMIT dataChanged(index(first, 0), index(last, 0), {ShortcutNumberRole});
}

} // namespace velmora
