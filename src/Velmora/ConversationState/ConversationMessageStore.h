#pragma once

// The loaded messages of one open conversation, oldest first, and the scroll
// requests the message list exchanges with it.
//
// The store never fetches a whole conversation: the newest 15 rows first, then
// 20 older ones each time the list reaches its top. Rows the conversation
// state creates are handed in with append(); rows deleted anywhere in the view
// context leave both lists at the save that deletes them, so the list never
// shows, and the paging never counts, a row that is gone. An older page starts
// right behind the oldest loaded row, however many rows were added or deleted
// in the meantime.
//
// Main thread only. Assigning a field notifies only when the value changed;
// appending to or removing from the lists always notifies.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class StoredConversation;
class StoredMessage;
class ManagedObjectContext;
class UserSettings;
struct ContextChanges;
struct FetchRequest;

class ConversationMessageStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool contentExceedBottomEdge READ contentExceedBottomEdge WRITE setContentExceedBottomEdge NOTIFY
                   contentExceedBottomEdgeChanged)
    Q_PROPERTY(bool userSentMessage READ userSentMessage NOTIFY userSentMessageChanged)
    Q_PROPERTY(bool scrollAnimated READ scrollAnimated NOTIFY scrollAnimatedChanged)
    Q_PROPERTY(bool hasLoadedAll READ hasLoadedAll NOTIFY hasLoadedAllChanged)
    Q_PROPERTY(bool loadingPrevious READ loadingPrevious NOTIFY loadingPreviousChanged)

public:
    enum class ScrollAnchor { top, bottom };

    // One row of the list.
    struct Item {
        std::shared_ptr<StoredMessage> message;
        // The message's id as upper-case canonical UUID text. A message without
        // id gets a random one, kept for as long as the store holds the row.
        QString id;

        // Equal when the messages' ids are equal (two messages without id too).
        friend bool operator==(const Item &a, const Item &b);
    };

    static constexpr int firstPageSize = 15;
    static constexpr int olderPageSize = 20;

    // settings gives the font size for prerendering; the shared settings when null.
    ConversationMessageStore(std::shared_ptr<StoredConversation> conversation, ManagedObjectContext &viewContext,
                             bool loadCasualChat, UserSettings *settings = nullptr, QObject *parent = nullptr);
    ~ConversationMessageStore() override;

    const std::shared_ptr<StoredConversation> &conversation() const { return m_conversation; }
    ManagedObjectContext &viewContext() const { return m_viewContext; }
    bool loadCasualChat() const { return m_loadCasualChat; }

    const std::vector<std::shared_ptr<StoredMessage>> &messageRows() const { return m_messageRows; }
    const QList<Item> &messages() const { return m_messages; }

    bool contentExceedBottomEdge() const { return m_contentExceedBottomEdge; }
    void setContentExceedBottomEdge(bool value);
    bool userSentMessage() const { return m_userSentMessage; }
    const std::optional<QString> &scrollPositionID() const { return m_scrollPositionID; }
    const std::optional<ScrollAnchor> &scrollPositionAnchor() const { return m_scrollPositionAnchor; }
    bool scrollAnimated() const { return m_scrollAnimated; }
    const std::optional<QString> &scrolledPositionID() const { return m_scrolledPositionID; }
    void setScrolledPositionID(const std::optional<QString> &value);
    const std::optional<QDateTime> &lastCheckTime() const { return m_lastCheckTime; }
    bool hasLoadedAll() const { return m_hasLoadedAll; }
    bool loadingPrevious() const { return m_loadingPrevious; }

    // Replaces the loaded rows by the newest page and asks the list to show the
    // newest row at the bottom.
    QCoro::Task<> loadMessages();
    // A request to load the next older page, throttled to one every 0.5
    // seconds; the page loads in a task of its own. Returns whether the call
    // was accepted by the throttle.
    bool loadPreviousIfNeeded();
    // The older-page load itself (what an accepted loadPreviousIfNeeded runs).
    QCoro::Task<> loadPreviousPage();
    // Adds a row the caller has inserted in the view context as the newest row.
    void append(std::shared_ptr<StoredMessage> message);
    // Takes the row out of the lists now and deletes it from the store in a
    // later main-thread task; a failed delete or save is ignored.
    void remove(std::shared_ptr<StoredMessage> message);
    // The conversation was deleted: the store shows nothing of it any more and
    // goes on as the store of a new chat (rows handed in with append()).
    void forgetConversation();
    // Sets the scroll request 5 ms from now; an absent id does nothing.
    void scrollTo(const std::optional<QString> &id, ScrollAnchor anchor, bool animated);

    // The row ids of the list as the list sees them.
    static QString identifier(const StoredMessage &message);

    // The clock of the throttle (tests).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

Q_SIGNALS:
    void contentExceedBottomEdgeChanged();
    void userSentMessageChanged();
    void scrollPositionIDChanged();
    void scrollPositionAnchorChanged();
    void scrollAnimatedChanged();
    void scrolledPositionIDChanged();
    void lastCheckTimeChanged();
    void hasLoadedAllChanged();
    void messageRowsChanged();
    void loadingPreviousChanged();
    void messagesChanged();
    // A change the store could not write (a removed message stays pending for a later save).
    void saveFailed(const QString &message);

private:
    std::optional<FetchRequest> pageRequest(int offset, int limit) const;
    int olderPageOffset() const;
    QCoro::Task<> prerender(std::vector<std::shared_ptr<StoredMessage>> rows);
    void setCdMessages(std::vector<std::shared_ptr<StoredMessage>> rows);
    void rebuildMessages();
    Item makeItem(const std::shared_ptr<StoredMessage> &message);
    void setLoadingPrevious(bool value);
    void setHasLoadedAll(bool value);
    void contextDidSave(const ContextChanges &changes);

    bool m_contentExceedBottomEdge = false;
    bool m_userSentMessage = false;
    std::optional<QString> m_scrollPositionID;
    std::optional<ScrollAnchor> m_scrollPositionAnchor;
    bool m_scrollAnimated = false;
    std::optional<QString> m_scrolledPositionID;
    std::optional<QDateTime> m_lastCheckTime;
    bool m_hasLoadedAll = false;
    std::shared_ptr<StoredConversation> m_conversation;
    ManagedObjectContext &m_viewContext;
    bool m_loadCasualChat;
    std::vector<std::shared_ptr<StoredMessage>> m_messageRows;
    bool m_loadingPrevious = false;
    QList<Item> m_messages;

    UserSettings *m_settings;
    std::function<QDateTime()> m_clock;
    // Ids handed to rows without id, so that their list identity stays put.
    QHash<const StoredMessage *, QString> m_generatedIds;
};

} // namespace velmora
