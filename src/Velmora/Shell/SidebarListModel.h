#pragma once

// Everything the sidebar's scroll area shows, as one flat list for one
// virtualised view: the fixed entries, then for Prompts, Recent chats and
// Archived chats a header row followed by the section's conversation rows.
// A collapsed section keeps its header and drops its rows, so the view
// builds delegates only for the rows in sight, however long the history, and
// collapsing or expanding reaches it as rows removed or inserted (which it
// animates). Changes of the three live lists are passed on row by row.

#include <QAbstractListModel>
#include <QList>

#include <array>

namespace velmora {

class ConversationRowsModel;

class SidebarListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        KindRole = Qt::UserRole + 200, // "entry", "header" or "conversation"
        SectionRole,                   // "prompts", "recent", "archived"; empty for an entry
        TitleRole,
        IconRole,           // a conversation's symbol, empty when unset (entries use their scene's)
        PinnedRole,
        NumberRole,         // the shortcut number; 0 for none
        ConversationIdRole, // upper-case canonical UUID text
        SceneKindRole,      // an entry's RootViewModel::SceneKind
        ExpandedRole,       // a header's section is open
    };

    enum Section { Prompts, Recent, Archived };
    static constexpr int kSectionCount = 3;

    struct Entry {
        int sceneKind = 0;
        QString title;
        bool operator==(const Entry &other) const = default;
    };

    // The sections' rows in their order (Prompts, Recent chats, Archived chats).
    SidebarListModel(const std::array<ConversationRowsModel *, kSectionCount> &sections,
                     const std::array<bool, kSectionCount> &expanded, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The fixed entries; entries that come or go are inserted or removed in place.
    void setEntries(const QList<Entry> &entries);
    const QList<Entry> &entries() const { return m_entries; }

    bool isExpanded(Section section) const { return m_expanded[section]; }
    void setExpanded(Section section, bool expanded);

    // The flat row of a section's header.
    int headerRow(Section section) const;
    static QString sectionName(Section section);

private:
    struct Place {
        enum Kind { Entry, Header, Conversation } kind;
        Section section;
        int row; // in the entries or the section's own list
    };
    Place placeOf(int row) const;
    // The flat row of the section's first conversation row.
    int firstRow(Section section) const { return headerRow(section) + 1; }
    int shownCount(Section section) const;
    void follow(Section section);

    std::array<ConversationRowsModel *, kSectionCount> m_sections;
    std::array<bool, kSectionCount> m_expanded;
    QList<Entry> m_entries;
};

} // namespace velmora
