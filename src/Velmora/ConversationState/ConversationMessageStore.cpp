/*
 * Keeps a window of stored chat rows in memory, pages older ones in from the view context and
 * issues scroll requests to the list that displays them. Two lists run in parallel: m_messageRows
 * holds the stored rows and drives the paging, while m_messages holds the same rows as items with
 * an id for the view. Page loads and save notifications change the first through setCdMessages and
 * then derive the second with rebuildMessages; append and remove edit both directly. Page loads
 * are coroutines that wait while markdown is rendered, so the lists can change, or the store can
 * be destroyed, before they resume.
 */
#include "Velmora/ConversationState/ConversationMessageStore.h"

#include "Foundation/UuidText.h"
#include "Velmora/ConversationState/ConversationLogger.h"
#include "Velmora/ConversationState/MarkdownPrerenderer.h"
#include "Velmora/Persistence/FetchRequest.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/MessageManager.h"
#include "Velmora/Persistence/StoreError.h"
#include "Velmora/Persistence/StoredConversation.h"
#include "Velmora/Persistence/StoredMessage.h"
#include "Velmora/Preferences/UserSettings.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <algorithm>
#include <chrono>
#include <unordered_set>

namespace velmora {

namespace {

// Judges by the palette's window colour. A window of #202020 has lightness 32 and counts as dark,
// #f0f0f0 has 240 and does not.
bool isDarkAppearance()
{
    // Without a GUI application there is no palette to ask, so the answer is light.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

// Compares the pointers, not the contents, so an edited row still counts as the same row.
bool sameRows(const std::vector<std::shared_ptr<StoredMessage>> &a, const std::vector<std::shared_ptr<StoredMessage>> &b)
{
    // The sizes must be compared first: this form of std::equal reads as many elements from b as a
    // has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// An absent role becomes an empty string, which matches none of the role names the callers compare
// with.
QString storedRole(const StoredMessage &message)
{
    return message.role().value_or(QString());
}

} // namespace

bool operator==(const ConversationMessageStore::Item &a, const ConversationMessageStore::Item &b)
{
    // An item without a message is treated like one without an id. Because only ids are compared,
    // rebuildMessages sees rows added, removed or moved, but not a change of their text.
    const auto idA = a.message ? a.message->id() : std::nullopt;
    const auto idB = b.message ? b.message->id() : std::nullopt;
    return idA == idB;
}

// Fetches nothing: both lists stay empty until loadMessages or append is called. The context is
// held by reference and must outlive the store's use of it.
ConversationMessageStore::ConversationMessageStore(std::shared_ptr<StoredConversation> conversation,
                                                   ManagedObjectContext &viewContext, bool loadCasualChat,
                                                   UserSettings *settings, QObject *parent)
    : QObject(parent), m_conversation(std::move(conversation)), m_viewContext(viewContext),
      m_loadCasualChat(loadCasualChat), m_settings(settings), m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    // Deletions made elsewhere in the context reach the lists only through this signal. Qt drops
    // the connection when the store is destroyed.
    connect(&m_viewContext, &ManagedObjectContext::didSave, this, &ConversationMessageStore::contextDidSave);
}

ConversationMessageStore::~ConversationMessageStore() = default;

// makeItem takes an empty result to mean that the row has no stored id.
QString ConversationMessageStore::identifier(const StoredMessage &message)
{
    const auto id = message.id();
    return uuidText(id);
}

void ConversationMessageStore::setContentExceedBottomEdge(bool value)
{
    // Returning on an equal value also ends the round trip when a slot writes the value straight
    // back.
    if (m_contentExceedBottomEdge == value)
        return;
    m_contentExceedBottomEdge = value;
    Q_EMIT contentExceedBottomEdgeChanged();
}

// Written from outside the store, unlike m_scrollPositionID, which scrollTo sets as a request to
// the list.
void ConversationMessageStore::setScrolledPositionID(const std::optional<QString> &value)
{
    if (m_scrolledPositionID == value)
        return;
    m_scrolledPositionID = value;
    Q_EMIT scrolledPositionIDChanged();
}

// Also serves as the lock of loadPreviousPage: while it is true a second page load returns at
// once, so each path out of a started load has to clear it unless the store is gone.
void ConversationMessageStore::setLoadingPrevious(bool value)
{
    if (m_loadingPrevious == value)
        return;
    m_loadingPrevious = value;
    Q_EMIT loadingPreviousChanged();
}

// Only ever called with true, after which loadPreviousPage fetches nothing more.
void ConversationMessageStore::setHasLoadedAll(bool value)
{
    if (m_hasLoadedAll == value)
        return;
    m_hasLoadedAll = value;
    Q_EMIT hasLoadedAllChanged();
}

// Changes only the rows; callers follow it with rebuildMessages to bring m_messages in line. The
// two steps are separate so that loadMessages can render the page in between.
void ConversationMessageStore::setCdMessages(std::vector<std::shared_ptr<StoredMessage>> rows)
{
    if (sameRows(m_messageRows, rows))
        return;
    m_messageRows = std::move(rows);
    Q_EMIT messageRowsChanged();
}

// A made-up id is looked up by the row's address before a new one is drawn, so rebuilding the list
// gives the same row the same id again.
ConversationMessageStore::Item ConversationMessageStore::makeItem(const std::shared_ptr<StoredMessage> &message)
{
    QString id = identifier(*message);
    if (id.isEmpty()) {
        auto it = m_generatedIds.find(message.get());
        if (it == m_generatedIds.end())
            it = m_generatedIds.insert(message.get(), newUuidText());
        id = *it;
    }
    return Item{message, id};
}

void ConversationMessageStore::rebuildMessages()
{
    // A listed row keeps its item: a stored id never changes, and reading and
    // formatting the ids of a thousand rows again took much of a frame at every
    // page. A row listed under a made-up id may have been given one since.
    QHash<const StoredMessage *, qsizetype> listed;
    // Maps each row's address to its index in the current list, so that finding the item to reuse
    // does not need a search per row.
    listed.reserve(m_messages.size());
    for (qsizetype i = 0; i < m_messages.size(); ++i)
        listed.insert(m_messages[i].message.get(), i);
    QList<Item> items;
    items.reserve(qsizetype(m_messageRows.size()));
    for (const auto &row : m_messageRows) {
        const auto known = listed.constFind(row.get());
        if (known != listed.cend() && !m_generatedIds.contains(row.get()))
            items.append(m_messages[*known]);
        else
            items.append(makeItem(row));
    }
    // Forget the generated ids of rows that left the list.
    for (auto it = m_generatedIds.begin(); it != m_generatedIds.end();) {
        // The map is keyed by address: an entry kept after its row was freed could be handed to a
        // new row at the same address.
        const bool held = std::any_of(m_messageRows.begin(), m_messageRows.end(),
                                      [&](const auto &row) { return row.get() == it.key(); });
        // erase returns the next valid iterator, which is why the loop header does not advance it.
        it = held ? std::next(it) : m_generatedIds.erase(it);
    }
    // Equal id sequences leave the old list in place and emit nothing, so the view is not reset
    // for no reason.
    if (items == m_messages)
        return;
    m_messages = std::move(items);
    Q_EMIT messagesChanged();
}

// Builds the query shared by all page loads, newest row first, so offset 0 is the newest. A
// conversation with an id selects its own rows, otherwise casual chat selects the rows without a
// chatId, and with neither there is nothing to query and the result is empty.
std::optional<FetchRequest> ConversationMessageStore::pageRequest(int offset, int limit) const
{
    FetchRequest request = StoredMessage::fetchRequest();
    request.sortDescriptors = {{"createdAt", false}};
    request.fetchOffset = offset;
    request.fetchLimit = limit;
    if (m_conversation && m_conversation->id())
        request.predicate = Predicate::equal("chatId", QVariant::fromValue(*m_conversation->id()));
    else if (m_loadCasualChat)
        request.predicate = Predicate::isNull("chatId");
    else
        return std::nullopt;
    return request;
}

// The number of the conversation's rows, newest first, up to and including the
// oldest loaded row: the older page starts right behind it, whatever was added
// or deleted since the rows were loaded. Rows created in the same millisecond
// are told apart by their position in the store's order.
int ConversationMessageStore::olderPageOffset() const
{
    if (m_messageRows.empty())
        return 0;
    // The rows are oldest first, so the front is the edge where the next page begins.
    const std::shared_ptr<StoredMessage> &oldest = m_messageRows.front();
    auto request = pageRequest(0, 0);
    if (!request)
        return int(m_messageRows.size());
    // pageRequest has set a limit of 0; both queries below need to run without one.
    request->fetchLimit.reset();
    const Predicate rows = request->predicate;
    try {
        FetchRequest newer = *request;
        newer.predicate = rows && Predicate::greater("createdAt", qlonglong(oldest->createdAt()));
        FetchRequest sameTime = *request;
        sameTime.predicate = rows && Predicate::equal("createdAt", qlonglong(oldest->createdAt()));
        const auto ties = m_viewContext.fetch<StoredMessage>(sameTime);
        const auto position = std::find(ties.begin(), ties.end(), oldest);
        // A row the query does not return has no position, so the number of loaded rows serves as
        // the offset, as it does when the store fails.
        if (position == ties.end())
            return int(m_messageRows.size());
        // With 13 newer rows and the oldest loaded row second of two sharing its time, this gives
        // 13 + 1 + 1 = 15. Offsets start at 0, so the page begins at the sixteenth row.
        return int(m_viewContext.count(newer)) + int(position - ties.begin()) + 1;
    } catch (const StoreError &e) {
        VLOG_WARNING(conversationLogger(), e.message());
        return int(m_messageRows.size());
    }
}

// Takes the rows by value because the coroutine outlives the caller's statement and must own what
// it reads.
QCoro::Task<> ConversationMessageStore::prerender(std::vector<std::shared_ptr<StoredMessage>> rows)
{
    MarkdownPrerenderer *renderer = MarkdownPrerenderer::registered();
    if (!renderer)
        co_return;
    QStringList texts;
    for (const auto &row : rows) {
        const auto content = row->content();
        // Only assistant replies are rendered ahead; rows of other roles and rows without text are
        // skipped.
        if (content && !content->isEmpty() && storedRole(*row) == QLatin1String("assistant"))
            texts.append(*content);
    }
    if (texts.isEmpty())
        co_return;
    // Appearance and font size are read once, before the first wait, so the whole page is rendered
    // alike and no member is touched after the store may be gone.
    const bool dark = isDarkAppearance();
    const double fontSize = double((m_settings ? *m_settings : UserSettings::shared()).fontSize());
    QPointer<ConversationMessageStore> self(this);
    QElapsedTimer slice;
    slice.start();
    for (const QString &text : texts) {
        // The event loop runs between replies once rendering has taken a
        // few milliseconds, so a long page never freezes the window; replies
        // rendered before (a chat opened again) take none, and their rows
        // come without a frame of the list empty before them.
        if (slice.elapsed() >= 4) {
            // A sleep of zero returns to the event loop and resumes from it, letting pending input
            // and painting run.
            QCoro::Task<> yielding = QCoro::sleepFor(std::chrono::milliseconds(0));
            co_await yielding;
            // The renderer may have been replaced or unregistered during the wait, so the earlier
            // pointer must not be used again.
            renderer = MarkdownPrerenderer::registered();
            if (!self || !renderer)
                co_return;
            slice.restart();
        }
        renderer->prerender(text, dark, fontSize);
    }
}

void ConversationMessageStore::forgetConversation()
{
    if (!m_conversation)
        return;
    m_conversation.reset();
    setCdMessages({});
    rebuildMessages();
    // With no conversation left, pageRequest could fall through to the casual-chat rows; this
    // keeps loadPreviousPage from fetching them into the new chat.
    setHasLoadedAll(true);
}

QCoro::Task<> ConversationMessageStore::loadMessages()
{
    const auto request = pageRequest(0, firstPageSize);
    if (!request)
        co_return;
    std::vector<std::shared_ptr<StoredMessage>> rows;
    try {
        rows = m_viewContext.fetch<StoredMessage>(*request);
    } catch (const StoreError &e) {
        // A failed fetch goes on with no rows, so the lists end up empty.
        VLOG_WARNING(conversationLogger(), e.message());
    }
    // The query returns the newest first, the lists run oldest first.
    std::reverse(rows.begin(), rows.end());
    setCdMessages(rows);
    QPointer<ConversationMessageStore> self(this);
    QCoro::Task<> rendering = prerender(std::move(rows));
    co_await rendering;
    if (!self)
        co_return;
    // Built from m_messageRows as it is now, not from the fetched page, so rows appended or
    // deleted during the rendering are accounted for.
    rebuildMessages();
    // A newest row without a stored id gives no target, and scrollTo then does nothing.
    const std::optional<QString> newest =
        m_messageRows.empty() || !m_messageRows.back()->id() ? std::nullopt
                                                           : std::optional<QString>(identifier(*m_messageRows.back()));
    scrollTo(newest, ScrollAnchor::bottom, false);
}

bool ConversationMessageStore::loadPreviousIfNeeded()
{
    const QDateTime now = m_clock();
    // Measured from the last accepted call: with calls at 0, 300 and 600 ms the second is refused
    // and the third accepted, because a refused call does not move the time.
    if (m_lastCheckTime && m_lastCheckTime->msecsTo(now) < 500)
        return false;
    m_lastCheckTime = now;
    Q_EMIT lastCheckTimeChanged();
    QPointer<ConversationMessageStore> self(this);
    // Runs the load from the event loop, so the list is not changed while the caller is still
    // handling its own scroll event.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->loadPreviousPage();
    });
    return true;
}

QCoro::Task<> ConversationMessageStore::loadPreviousPage()
{
    if (m_loadingPrevious || m_hasLoadedAll)
        co_return;
    setLoadingPrevious(true);
    // The topmost item before the load; scrolling back to it afterwards keeps the reader's place
    // when older rows are put above it.
    const std::optional<QString> anchor =
        m_messages.isEmpty() ? std::nullopt : std::optional<QString>(m_messages.first().id);
    const auto request = pageRequest(olderPageOffset(), olderPageSize);
    if (!request) {
        setLoadingPrevious(false);
        co_return;
    }
    std::vector<std::shared_ptr<StoredMessage>> fetched;
    try {
        fetched = m_viewContext.fetch<StoredMessage>(*request);
    } catch (const StoreError &e) {
        VLOG_WARNING(conversationLogger(), e.message());
        setLoadingPrevious(false);
        co_return;
    }
    // Only an empty page marks the end. Of 40 rows the loads bring 15, 20 and 5, and the next one
    // finds nothing and sets the flag.
    if (fetched.empty()) {
        setHasLoadedAll(true);
        setLoadingPrevious(false);
        co_return;
    }
    // The context hands out one object per stored row.
    QSet<const StoredMessage *> loaded;
    loaded.reserve(qsizetype(m_messageRows.size()));
    for (const auto &row : m_messageRows)
        loaded.insert(row.get());
    std::vector<std::shared_ptr<StoredMessage>> page;
    // Walks backwards to get oldest first, leaving out rows that have no id or are already listed.
    for (auto it = fetched.rbegin(); it != fetched.rend(); ++it) {
        if ((*it)->id() && !loaded.contains(it->get()))
            page.push_back(*it);
    }
    QPointer<ConversationMessageStore> self(this);
    QCoro::Task<> rendering = prerender(page);
    co_await rendering;
    if (!self)
        co_return;
    // Rows appended while the page was rendering stay behind it.
    std::vector<std::shared_ptr<StoredMessage>> rows = std::move(page);
    // Uses the row list as it stands after the wait, not the one the page was filtered against.
    rows.insert(rows.end(), m_messageRows.begin(), m_messageRows.end());
    setCdMessages(std::move(rows));
    rebuildMessages();
    VLOG_DEBUG(conversationLogger(), QStringLiteral("scroll loaded %1 at %2")
                                         .arg(m_messages.size())
                                         .arg(anchor ? QStringLiteral("Optional(\"%1\")").arg(*anchor)
                                                     : QStringLiteral("nil")));
    scrollTo(anchor, ScrollAnchor::top, false);
    // Cleared last, so no other page load can start before this page is in both lists.
    setLoadingPrevious(false);
}

// Adds to both lists directly instead of rebuilding, so the new row must be the newest; the order
// is not checked.
void ConversationMessageStore::append(std::shared_ptr<StoredMessage> message)
{
    if (!message)
        return;
    m_messageRows.push_back(message);
    Q_EMIT messageRowsChanged();
    m_messages.append(makeItem(message));
    Q_EMIT messagesChanged();
    const QString role = storedRole(*message);
    // Set by the first user row and never cleared by this class.
    if (role == QLatin1String("user") && !m_userSentMessage) {
        m_userSentMessage = true;
        Q_EMIT userSentMessageChanged();
    }
    // Rows of other roles, such as tool results, join the list without moving it.
    if (role == QLatin1String("user") || role == QLatin1String("assistant") || role == QLatin1String("separator")) {
        const std::optional<QString> id =
            message->id() ? std::optional<QString>(identifier(*message)) : std::nullopt;
        QPointer<ConversationMessageStore> self(this);
        // Waits one event-loop turn so the list can take in the new row before it is asked to
        // scroll there.
        QTimer::singleShot(0, this, [self, id] {
            if (self)
                self->scrollTo(id, ScrollAnchor::top, true);
        });
    }
}

// The lists change at once and the store later. When the deletion is saved, contextDidSave no
// longer finds the row and leaves the lists alone.
void ConversationMessageStore::remove(std::shared_ptr<StoredMessage> message)
{
    if (!message)
        return;
    const auto row = std::find(m_messageRows.begin(), m_messageRows.end(), message);
    if (row != m_messageRows.end()) {
        m_messageRows.erase(row);
        Q_EMIT messageRowsChanged();
    }
    const auto item = std::find_if(m_messages.begin(), m_messages.end(),
                                   [&](const Item &candidate) { return candidate.message == message; });
    if (item != m_messages.end()) {
        m_messages.erase(item);
        Q_EMIT messagesChanged();
    }
    QPointer<ManagedObjectContext> context(&m_viewContext);
    QPointer<ConversationMessageStore> self(this);
    // Bound to the context rather than to the store, so the row is still deleted if the store is
    // destroyed first. The lambda's copy of the pointer keeps the message alive until then.
    QTimer::singleShot(0, &m_viewContext, [context, self, message] {
        // The message may have been deleted by other means while the timer was pending.
        if (!context || message->isDeleted())
            return;
        try {
            MessageManager(*context).deleteMessage(*message);
        } catch (const StoreError &e) {
            VLOG_WARNING(conversationLogger(), QStringLiteral("Deleting a message failed: %1").arg(e.message()));
            if (self)
                Q_EMIT self->saveFailed(e.message());
        }
    });
}

void ConversationMessageStore::scrollTo(const std::optional<QString> &id, ScrollAnchor anchor, bool animated)
{
    if (!id)
        return;
    // The position serves the log only; -1 means the id is not in the list, and the request is
    // made all the same.
    const auto position = std::find_if(m_messages.begin(), m_messages.end(),
                                       [&](const Item &item) { return item.id == *id; });
    VLOG_DEBUG(conversationLogger(),
               QStringLiteral("[debug] scrollTo %1/%2")
                   .arg(position == m_messages.end() ? -1 : int(position - m_messages.begin()))
                   .arg(m_messages.size()));
    QPointer<ConversationMessageStore> self(this);
    const QString target = *id;
    // The delay gives the view time to take up list changes. Each field signals only if it
    // differs, so repeating the last request emits nothing.
    QTimer::singleShot(5, this, [self, target, anchor, animated] {
        if (!self)
            return;
        if (self->m_scrollPositionID != target) {
            self->m_scrollPositionID = target;
            Q_EMIT self->scrollPositionIDChanged();
        }
        if (self->m_scrollPositionAnchor != anchor) {
            self->m_scrollPositionAnchor = anchor;
            Q_EMIT self->scrollPositionAnchorChanged();
        }
        if (self->m_scrollAnimated != animated) {
            self->m_scrollAnimated = animated;
            Q_EMIT self->scrollAnimatedChanged();
        }
    });
}

void ConversationMessageStore::contextDidSave(const ContextChanges &changes)
{
    if (changes.deleted.empty() || m_messageRows.empty())
        return;
    // Deleted objects may be of any stored type, so they are matched by address through their
    // common base class.
    std::unordered_set<const ManagedObject *> deleted;
    for (const auto &object : changes.deleted)
        deleted.insert(object.get());
    std::vector<std::shared_ptr<StoredMessage>> kept;
    kept.reserve(m_messageRows.size());
    for (const auto &row : m_messageRows) {
        if (!deleted.count(row.get()))
            kept.push_back(row);
    }
    // None of the deleted objects was a loaded row, so both lists stay as they are.
    if (kept.size() == m_messageRows.size())
        return;
    setCdMessages(std::move(kept));
    rebuildMessages();
}

} // namespace velmora
