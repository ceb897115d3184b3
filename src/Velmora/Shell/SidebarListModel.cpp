/*
 * Lays the fixed entries and three section lists end to end as one flat list and translates
 * between flat rows and each section's own rows. No row map is stored: headerRow() and placeOf()
 * count afresh from the entries, the expanded flags and the sections' current row counts. Changes
 * reach the view from three sides: setEntries() for the entries, setExpanded() for whole sections,
 * and the connections made in follow() for single rows. Because the positions are computed live,
 * each begin call must come before the state it announces changes, and its end call after.
 */
#include "Velmora/Shell/SidebarListModel.h"

#include "Velmora/Shell/ConversationRowsModel.h"

#include <algorithm>

namespace velmora {

// The section lists are borrowed: they are not deleted here and must stay alive while this model
// is read.
SidebarListModel::SidebarListModel(const std::array<ConversationRowsModel *, kSectionCount> &sections,
                                   const std::array<bool, kSectionCount> &expanded, QObject *parent)
    : QAbstractListModel(parent), m_sections(sections), m_expanded(expanded)
{
    for (int section = 0; section < kSectionCount; ++section)
        follow(Section(section));
}

// These names are also what SidebarModel compares in toggleSection() and isHighlighted(), so both
// sides must use this function.
QString SidebarListModel::sectionName(Section section)
{
    switch (section) {
    case Prompts:
        return QStringLiteral("prompts");
    case Recent:
        return QStringLiteral("recent");
    case Archived:
        return QStringLiteral("archived");
    }
    return {};
}

// Conversation rows the section adds to the flat list, without its header.
int SidebarListModel::shownCount(Section section) const
{
    return m_expanded[section] ? m_sections[section]->rowCount() : 0;
}

int SidebarListModel::headerRow(Section section) const
{
    // Only the sections before this one are counted, so the result does not depend on this
    // section's own flag or size. With 4 entries and 2 prompts shown, the header of Recent is at 4
    // + 1 + 2 = 7.
    int row = int(m_entries.size());
    for (int s = 0; s < section; ++s)
        row += 1 + shownCount(Section(s));
    return row;
}

int SidebarListModel::rowCount(const QModelIndex &parent) const
{
    // The last header's row, the header itself and its shown rows. With that header at 18 and
    // Archived collapsed, the count is 19. A valid parent has no children, as the list is flat.
    return parent.isValid() ? 0 : headerRow(Archived) + 1 + shownCount(Archived);
}

// The inverse of headerRow() and firstRow(): takes off the entries, then one section after
// another, until the row falls inside one. With 4 entries and 2 prompts shown, row 4 is the
// Prompts header, row 6 leaves 2 and is prompt 1, and row 7 leaves 3, which passes Prompts and
// becomes 0, the Recent header.
SidebarListModel::Place SidebarListModel::placeOf(int row) const
{
    if (row < m_entries.size())
        return {Place::Entry, Prompts, row};
    row -= int(m_entries.size());
    for (int s = 0; s < kSectionCount; ++s) {
        const auto section = Section(s);
        if (row == 0)
            return {Place::Header, section, 0};
        const int shown = shownCount(section);
        // Zero was the header, so 1 to shown are conversations; a collapsed section shows 0 and
        // matches none.
        if (row <= shown)
            return {Place::Conversation, section, row - 1};
        row -= 1 + shown;
    }
    return {Place::Header, Archived, -1}; // past the end; callers check the row first
}

QVariant SidebarListModel::data(const QModelIndex &index, int role) const
{
    // placeOf() does not check its row, so anything outside the list must stop here.
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const Place place = placeOf(index.row());
    switch (place.kind) {
    case Place::Entry: {
        const Entry &entry = m_entries[place.row];
        switch (role) {
        case KindRole:
            return QStringLiteral("entry");
        case Qt::DisplayRole:
        case TitleRole:
            return entry.title;
        case NumberRole:
            // Entries are numbered from 1 by their place; SidebarModel::selectNumber() turns the
            // number back with entries[number - 1].
            return place.row + 1;
        case SceneKindRole:
            return entry.sceneKind;
        case SectionRole:
        case IconRole:
        case ConversationIdRole:
            return QString();
        case PinnedRole:
        case ExpandedRole:
            return false;
        default:
            return {};
        }
    }
    case Place::Header:
        switch (role) {
        case KindRole:
            return QStringLiteral("header");
        case SectionRole:
            return sectionName(place.section);
        case ExpandedRole:
            return m_expanded[place.section];
        case NumberRole:
        case SceneKindRole:
            return 0;
        case PinnedRole:
            return false;
        case Qt::DisplayRole:
        case TitleRole:
        case IconRole:
        case ConversationIdRole:
            return QString(); // the view names its sections
        default:
            return {};
        }
    case Place::Conversation: {
        // The section's list has role numbers of its own, so each role is translated before it is
        // asked there.
        const QModelIndex source = m_sections[place.section]->index(place.row, 0);
        switch (role) {
        case KindRole:
            return QStringLiteral("conversation");
        case SectionRole:
            return sectionName(place.section);
        case Qt::DisplayRole:
        case TitleRole:
            return source.data(ConversationRowsModel::TitleRole);
        case IconRole:
            return source.data(ConversationRowsModel::IconRole);
        case PinnedRole:
            return source.data(ConversationRowsModel::PinnedRole);
        case NumberRole:
            return source.data(ConversationRowsModel::ShortcutNumberRole);
        case ConversationIdRole:
            return source.data(ConversationRowsModel::ConversationIdRole);
        case SceneKindRole:
            return 0;
        case ExpandedRole:
            return false;
        default:
            return {};
        }
    }
    }
    return {};
}

QHash<int, QByteArray> SidebarListModel::roleNames() const
{
    return {{KindRole, "kind"},     {SectionRole, "section"},       {TitleRole, "title"},
            {IconRole, "icon"},     {PinnedRole, "pinned"},         {NumberRole, "number"},
            {ConversationIdRole, "conversationId"}, {SceneKindRole, "sceneKind"}, {ExpandedRole, "expanded"}};
}

void SidebarListModel::setEntries(const QList<Entry> &entries)
{
    // SidebarModel::syncList() hands the entries over on each toggle too, so an equal list must
    // cause no signals.
    if (entries == m_entries)
        return;
    // The entries keep one order; each one missing from the new list goes,
    // each new one comes in at its place, and the rest are told of titles.
    const auto contains = [](const QList<Entry> &list, int kind) {
        return std::any_of(list.begin(), list.end(), [kind](const Entry &e) { return e.sceneKind == kind; });
    };
    // Backwards, so that a removal does not shift the rows still to be checked.
    for (int row = int(m_entries.size()) - 1; row >= 0; --row) {
        if (contains(entries, m_entries[row].sceneKind))
            continue;
        beginRemoveRows(QModelIndex(), row, row);
        m_entries.removeAt(row);
        endRemoveRows();
    }
    // Relies on each sceneKind occurring once and on the kept entries having the same order in
    // both lists. When Translation returns between New Chat and Image Generation, row 1 differs,
    // Translation goes in there, and the later rows match again.
    for (int row = 0; row < entries.size(); ++row) {
        if (row < m_entries.size() && m_entries[row].sceneKind == entries[row].sceneKind)
            continue;
        beginInsertRows(QModelIndex(), row, row);
        m_entries.insert(row, entries[row]);
        endInsertRows();
    }
    // Both lists now hold the same kinds in the same places, so this replaces titles and needs no
    // row signals.
    m_entries = entries;
    // Numbers are told along with titles because an entry that came or went shifts those after it.
    if (!m_entries.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_entries.size()) - 1), {TitleRole, NumberRole});
}

void SidebarListModel::setExpanded(Section section, bool expanded)
{
    if (m_expanded[section] == expanded)
        return;
    // Neither value depends on this section's flag, so they hold for collapsing and expanding
    // alike.
    const int first = firstRow(section);
    const int count = m_sections[section]->rowCount();
    // An empty section has no range to announce: last would lie before first, which Qt's begin
    // calls do not accept.
    if (count > 0) {
        if (expanded)
            beginInsertRows(QModelIndex(), first, first + count - 1);
        else
            beginRemoveRows(QModelIndex(), first, first + count - 1);
    }
    // The flag alone changes rowCount(), so it must flip between the begin and the end call.
    m_expanded[section] = expanded;
    if (count > 0) {
        if (expanded)
            endInsertRows();
        else
            endRemoveRows();
    }
    // The header stays in place, and the view learns of its new state only through this signal.
    const QModelIndex header = index(headerRow(section));
    Q_EMIT dataChanged(header, header, {ExpandedRole});
}

void SidebarListModel::follow(Section section)
{
    ConversationRowsModel *rows = m_sections[section];
    // While the section is collapsed its rows are not in the list, and
    // nothing needs saying; expanding reads the count afresh.
    connect(rows, &QAbstractItemModel::rowsAboutToBeInserted, this, [this, section](const QModelIndex &, int first, int last) {
        // The section's offset is added to its own row numbers: with the first conversation at
        // flat row 8, its rows 0 to 1 become 8 to 9. The flag must not change before the matching
        // end call, or the pair would be broken.
        if (m_expanded[section])
            beginInsertRows(QModelIndex(), firstRow(section) + first, firstRow(section) + last);
    });
    connect(rows, &QAbstractItemModel::rowsInserted, this, [this, section] {
        if (m_expanded[section])
            endInsertRows();
    });
    connect(rows, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this, section](const QModelIndex &, int first, int last) {
        if (m_expanded[section])
            beginRemoveRows(QModelIndex(), firstRow(section) + first, firstRow(section) + last);
    });
    connect(rows, &QAbstractItemModel::rowsRemoved, this, [this, section] {
        if (m_expanded[section])
            endRemoveRows();
    });
    connect(rows, &QAbstractItemModel::rowsAboutToBeMoved, this,
            [this, section](const QModelIndex &, int first, int last, const QModelIndex &, int destination) {
                if (m_expanded[section]) {
                    const int base = firstRow(section);
                    // Qt gives the destination as the row before which the block lands, counted
                    // before the move; adding the same base keeps that meaning.
                    beginMoveRows(QModelIndex(), base + first, base + last, QModelIndex(), base + destination);
                }
            });
    connect(rows, &QAbstractItemModel::rowsMoved, this, [this, section] {
        if (m_expanded[section])
            endMoveRows();
    });
    // A list read anew as a whole (it never reorders by itself) is read anew here too.
    const auto aboutToReset = [this, section] {
        // Even one section's reset resets the whole flat list, as Qt has no reset for a part of
        // it.
        if (m_expanded[section])
            beginResetModel();
    };
    const auto reset = [this, section] {
        if (m_expanded[section])
            endResetModel();
    };
    connect(rows, &QAbstractItemModel::modelAboutToBeReset, this, aboutToReset);
    connect(rows, &QAbstractItemModel::modelReset, this, reset);
    connect(rows, &QAbstractItemModel::layoutAboutToBeChanged, this, aboutToReset);
    connect(rows, &QAbstractItemModel::layoutChanged, this, reset);
    connect(rows, &QAbstractItemModel::dataChanged, this,
            [this, section](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
                if (!m_expanded[section])
                    return;
                // Only the values that changed are read again: every window
                // shows every chat, and a reply's end changes none of them.
                static const QHash<int, int> ours{
                    {ConversationRowsModel::ConversationIdRole, ConversationIdRole},
                    {ConversationRowsModel::TitleRole, TitleRole},
                    {ConversationRowsModel::IconRole, IconRole},
                    {ConversationRowsModel::PinnedRole, PinnedRole},
                    {ConversationRowsModel::ShortcutNumberRole, NumberRole},
                };
                QList<int> changed;
                for (const int role : ConversationRowsModel::changedRoles(roles)) {
                    if (const auto found = ours.constFind(role); found != ours.constEnd())
                        changed.append(*found);
                }
                // Must not be passed on: to Qt an empty role list means that all roles may have
                // changed.
                if (changed.isEmpty())
                    return;
                const int base = firstRow(section);
                Q_EMIT dataChanged(index(base + topLeft.row()), index(base + bottomRight.row()), changed);
            });
}

} // namespace velmora
