/*
 * Turns a conversation store's messages into list rows and keeps both in step. Changes to the set
 * of messages go through rebuild(), which compares rows with the store by id. Changes inside a
 * message are gathered as dirty pointers and handled by flush(), one timer interval later. Both
 * paths use refresh() to bring a row's derived values up to date and learn which roles to
 * announce, and refreshLayoutFacts() for what depends on a row's neighbours. Tool steps are kept
 * apart from the rows, keyed by reply and call, so that a row refreshed again gets the same step
 * objects. Scrolling goes the other way: the view's geometry leads to paging in the store, and the
 * store's scroll requests come back as a signal.
 */
#include "Velmora/ChatScreen/MessageListModel.h"

#include "Velmora/ChatScreen/ChatRowRules.h"
#include "Velmora/ChatScreen/ToolStep.h"
#include "Velmora/ConversationState/ConversationMessageStore.h"
#include "Velmora/ConversationState/ConversationState.h"
#include "Velmora/ConversationState/LoadingStatus.h"
#include "Velmora/MessageRendering/MessageTextSource.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/MessageManager.h"
#include "Velmora/Persistence/StoredMessage.h"
#include "Velmora/Preferences/FileHelper.h"
#include "Velmora/Providers/ModelUtils.h"
#include "Velmora/Tools/ToolService.h"

#include <QDir>
#include <QJSEngine>

#include <algorithm>

namespace velmora {

namespace {

// Empty when there is no documents directory. The constructor reads it once; a later change needs
// setChatImagesFolder().
QString chatImagesFolderOfUser()
{
    const auto base = FileHelper::baseDirectory(FileHelper::BaseDirectory::documents);
    return base ? QDir(*base).filePath(FileHelper::chatImagesFolder) : QString();
}

} // namespace

// Both timers are single shots of 16 ms, started on demand: one delivers gathered message changes,
// the other runs rebuild() again while rows of an older page are still to come.
MessageListModel::MessageListModel(QObject *parent)
    : QAbstractListModel(parent), m_chatImagesFolder(chatImagesFolderOfUser())
{
    m_frame.setSingleShot(true);
    m_frame.setInterval(16);
    connect(&m_frame, &QTimer::timeout, this, &MessageListModel::flush);
    m_pageRest.setSingleShot(true);
    m_pageRest.setInterval(16);
    connect(&m_pageRest, &QTimer::timeout, this, &MessageListModel::rebuild);
    connect(&LoadingStatus::shared(), &LoadingStatus::cachedChanged, this, &MessageListModel::loadingChanged);
}

// The message connections are cut here because QObject's own destructor drops them only after the
// members are gone; a change arriving in between would reach a destroyed m_dirty. The tool steps
// are children of the model and go with it.
MessageListModel::~MessageListModel()
{
    for (Row &row : m_rows)
        disconnect(row.connection);
}

ConversationMessageStore *MessageListModel::store() const
{
    return m_store.data();
}

QObject *MessageListModel::conversationState() const
{
    return m_state.data();
}

// The services are set before the store, since setStore() builds the rows at once and their tool
// steps take the services at creation. Null, or an object of another type, leaves the model
// without a store and so without rows.
void MessageListModel::setConversationState(QObject *object)
{
    auto *state = qobject_cast<ConversationState *>(object);
    m_state = state;
    if (state)
        setToolServices(&state->toolService(), &state->bus());
    setStore(state ? &state->messagesStore() : nullptr);
}

QObject *MessageListModel::storeObject() const
{
    return m_store.data();
}

void MessageListModel::setStoreObject(QObject *store)
{
    setStore(qobject_cast<ConversationMessageStore *>(store));
}

// Neither pointer is owned. Steps that already exist keep the services they were made with; only
// steps made later use these.
void MessageListModel::setToolServices(ToolService *tools, NotificationBus *bus)
{
    m_tools = tools;
    m_bus = bus;
}

// Replaces the whole list, so this is a model reset. Setting the store already shown does nothing
// and sends no signal; a null store leaves the list empty.
void MessageListModel::setStore(ConversationMessageStore *store)
{
    if (store == m_store)
        return;
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    beginResetModel();
    // The rows' texts outlive the reset, going after the views that show
    // them: gone first, each view the list lets go would render its old
    // row's text again on its way out.
    auto *leaving = new QObject(this);
    for (Row &row : m_rows) {
        disconnect(row.connection);
        // Ownership passes from the row to the parent object, which would otherwise end with
        // m_rows.clear() just below. The parent is deleted from the event loop, after the reset
        // has ended.
        if (row.contentSource)
            row.contentSource.release()->setParent(leaving);
    }
    m_rows.clear();
    // The set holds plain pointers to messages the rows kept alive, so it is emptied with them. A
    // frame timer still running then finds nothing to do.
    m_dirty.clear();
    m_pageRest.stop();
    // The steps belong to the chat shown; their views go with the reset.
    for (ToolStep *step : std::as_const(m_steps))
        step->deleteLater();
    m_steps.clear();
    m_store = store;
    endResetModel();
    leaving->deleteLater();
    if (m_store) {
        connect(m_store, &ConversationMessageStore::messagesChanged, this, &MessageListModel::rebuild);
        // The flag changes the reply room without any message moving, so the shortcut for rows
        // whose place is unchanged must be bypassed.
        connect(m_store, &ConversationMessageStore::userSentMessageChanged, this, [this] { refreshLayoutFacts(true); });
        connect(m_store, &ConversationMessageStore::scrollPositionIDChanged, this,
                &MessageListModel::scrollRequestChanged);
        rebuild();
    }
    Q_EMIT storeChanged();
    Q_EMIT countChanged();
}

// The list is flat: a valid parent is a row, and rows have no children.
int MessageListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QHash<int, QByteArray> MessageListModel::roleNames() const
{
    return {
        {MessageIdRole, "messageId"},   {RoleRole, "role"},
        {ContentRole, "content"},       {ContentSourceRole, "contentSource"},
        {ReasoningRole, "reasoningContent"},
        {ModelRole, "model"},           {ModelNameRole, "modelName"},
        {ImageUrlsRole, "imageURLs"},   {HideHeaderRole, "hideHeader"},
        {ReplyRoomRole, "replyRoom"},   {ShowReplyRole, "showReply"},
        {LoadingRole, "loading"},       {ShowActionBarRole, "showActionBar"},
        {QuotesRole, "quotes"},         {ToolStepsRole, "toolSteps"},
        {CutNoteRole, "cutNote"},
        {ContentHeadRole, "contentHead"}, {ContentCutRole, "contentCut"},
    };
}

QVariant MessageListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row &row = m_rows[size_t(index.row())];
    switch (role) {
    case MessageIdRole:
        return row.id;
    case RoleRole:
        return row.role;
    case ContentRole:
        return row.content;
    case ContentHeadRole:
        return row.contentHead;
    case ContentCutRole:
        return row.contentCut;
    case ContentSourceRole:
        return QVariant::fromValue(row.contentSource.get());
    case ReasoningRole:
        return row.reasoning ? QVariant(*row.reasoning) : QVariant();
    case ModelRole:
        return row.model;
    case ModelNameRole:
        return row.model.isEmpty() ? QString() : ModelUtils::displayName(row.model, false);
    case ImageUrlsRole:
        return row.images;
    case HideHeaderRole:
        return row.hideHeader;
    case ReplyRoomRole:
        return row.replyRoom;
    case ShowReplyRole:
        return row.showReply;
    case LoadingRole:
        return row.loading;
    case ShowActionBarRole:
        return row.showActionBar;
    case QuotesRole:
        return row.quotes;
    case CutNoteRole:
        return row.cutNote;
    case ToolStepsRole: {
        QVariantList steps;
        for (ToolStep *step : row.steps)
            steps.append(QVariant::fromValue<QObject *>(step));
        return steps;
    }
    default:
        return {};
    }
}

int MessageListModel::indexOf(const QString &messageId) const
{
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].id == messageId)
            return int(i);
    }
    return -1;
}

QString MessageListModel::idAt(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].id : QString();
}

QObject *MessageListModel::messageAt(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].message.get() : nullptr;
}

// Throws std::out_of_range for a row that does not exist, unlike idAt() and messageAt(), which
// return an empty value.
QList<ToolStep *> MessageListModel::toolSteps(int row) const
{
    const auto &steps = m_rows.at(size_t(row)).steps;
    return QList<ToolStep *>(steps.begin(), steps.end());
}

// The connection captures the message and not the row, because rows move in memory whenever the
// vector grows or shrinks; flush() finds the row again by its message. The roles refresh() returns
// are dropped, as the caller announces the row as a whole.
MessageListModel::Row MessageListModel::makeRow(const std::shared_ptr<StoredMessage> &message, const QString &id)
{
    Row row;
    row.message = message;
    row.id = id;
    row.role = message->role().value_or(QString());
    row.contentSource = std::make_unique<MessageTextSource>();
    // The source has no parent and is handed to scripts through data(). The script engine must not
    // collect it, since the row's unique_ptr deletes it.
    QJSEngine::setObjectOwnership(row.contentSource.get(), QJSEngine::CppOwnership);
    StoredMessage *raw = message.get();
    row.connection = connect(raw, &ManagedObject::changed, this, [this, raw] { messageChanged(raw); });
    refresh(row);
    return row;
}

// Compares each derived value with the one held and writes only those that differ, so an unchanged
// message yields an empty list and no signal. User rows end after their images, and roles other
// than assistant after the model; the rest is worked out for replies alone.
QList<int> MessageListModel::refresh(Row &row)
{
    const StoredMessage &message = *row.message;
    QList<int> roles;
    const QString content = message.content().value_or(QString());
    if (content != row.content) {
        row.content = content;
        row.contentSource->setText(content);
        roles.append(ContentRole);
        if (row.role == QLatin1String("user")) {
            row.contentHead = ChatRowRules::userTextHead(content);
            const QStringView rest = QStringView(content).mid(row.contentHead.size());
            // Trailing white space does not count as cut text: with a head of "abc", the content
            // "abc \n" gives false and "abc \nd" gives true.
            row.contentCut = std::any_of(rest.begin(), rest.end(), [](QChar c) { return !c.isSpace(); });
            roles << ContentHeadRole << ContentCutRole;
        }
    }
    const auto reasoning = message.reasoningContent();
    if (reasoning != row.reasoning) {
        row.reasoning = reasoning;
        roles.append(ReasoningRole);
    }
    const QString model = message.model().value_or(QString());
    if (model != row.model) {
        row.model = model;
        roles << ModelRole << ModelNameRole;
    }
    if (row.role == QLatin1String("user")) {
        QVariantList images = imagesOf(message);
        if (images != row.images) {
            row.images = std::move(images);
            roles.append(ImageUrlsRole);
        }
        return roles;
    }
    if (row.role != QLatin1String("assistant"))
        return roles;

    const bool loading = message.id() && LoadingStatus::shared().contains(*message.id());
    // hadContent is passed before it is updated below, so the rules see whether an earlier refresh
    // found text, not whether this one does.
    const auto facts = ChatRowRules::assistantFacts(message, row.hadContent, loading);
    // Once true this stays true, even if the message's text is emptied later.
    row.hadContent = row.hadContent || !ChatRowRules::isBlank(message.content())
        || !ChatRowRules::isBlank(message.reasoningContent());
    auto update = [&](bool &field, bool value, int role) {
        if (field != value) {
            field = value;
            roles.append(role);
        }
    };
    update(row.showReply, facts.showReply, ShowReplyRole);
    update(row.loading, facts.loading, LoadingRole);
    update(row.showActionBar, facts.showActionBar, ShowActionBarRole);
    if (facts.cutNote != row.cutNote) {
        row.cutNote = facts.cutNote;
        roles.append(CutNoteRole);
    }

    QVariantList quotes;
    if (const auto stored = message.quotes()) {
        for (const MessageQuote &quote : ChatRowRules::citedQuotes(message.content(), *stored))
            quotes.append(QVariantMap{{QStringLiteral("num"), qlonglong(quote.num)},
                                      {QStringLiteral("url"), quote.url},
                                      {QStringLiteral("title"), quote.title}});
    }
    if (quotes != row.quotes) {
        row.quotes = std::move(quotes);
        roles.append(QuotesRole);
    }
    auto steps = resolveSteps(message);
    // Compares pointers, which works because m_steps returns the same object for the same reply
    // and call.
    if (steps != row.steps) {
        row.steps = std::move(steps);
        roles.append(ToolStepsRole);
    }
    return roles;
}

// Looks for each call's step in three places, cheapest first: the steps already made, the messages
// the store has loaded, then the database. The returned pointers are not owned by the row; one
// step may be handed out at every refresh.
std::vector<ToolStep *> MessageListModel::resolveSteps(const StoredMessage &message)
{
    std::vector<ToolStep *> steps;
    const auto calls = message.toolCalls();
    if (calls.isEmpty() || !m_store)
        return steps;
    // Call ids are only unique within one reply (servers number them per
    // reply), so a step is the tool message of this reply's thread and call.
    const auto replyId = message.id();
    const QString replyKey = replyId ? replyId->toString() : QString();
    for (const ToolCall &call : calls) {
        if (!call.id || call.id->isEmpty())
            continue;
        // Reply "R1" with call "0" gives "R1\n0", so call "0" of reply "R2" gets a step of its
        // own.
        const QString key = replyKey + QLatin1Char('\n') + *call.id;
        if (ToolStep *known = m_steps.value(key)) {
            steps.push_back(known);
            continue;
        }
        const auto matches = [&](const StoredMessage &row) {
            if (row.role() != QStringLiteral("tool") || row.toolCallId() != call.id)
                return false;
            return replyId ? row.threadId() == replyId : row.chatId() == message.chatId();
        };
        std::shared_ptr<StoredMessage> toolMessage;
        for (const auto &row : m_store->messageRows()) {
            if (matches(*row)) {
                toolMessage = row;
                break;
            }
        }
        if (!toolMessage) {
            FetchRequest request = StoredMessage::fetchRequest();
            request.predicate = Predicate::equal("toolCallId", *call.id)
                && (replyId ? Predicate::equal("threadId", *replyId) : Predicate::equal("chatId", message.chatId()));
            try {
                toolMessage = m_store->viewContext().fetchFirst<StoredMessage>(request);
            } catch (const std::exception &) {
                // Unreadable now: the step shows once its row is loaded.
            }
        }
        // Nothing is remembered for a call without a tool message, so the next refresh of the
        // reply searches again.
        if (!toolMessage)
            continue;
        auto *step = new ToolStep(toolMessage, m_store->viewContext(), m_tools ? *m_tools : ToolService::shared(),
                                  m_bus, this);
        QJSEngine::setObjectOwnership(step, QJSEngine::CppOwnership);
        m_steps.insert(key, step);
        steps.push_back(step);
    }
    return steps;
}

// Every URL yields one entry, shown or not, so the positions in the list match those in the
// message.
QVariantList MessageListModel::imagesOf(const StoredMessage &message) const
{
    QVariantList images;
    const QList<QUrl> urls = message.imageURLs();
    for (const QUrl &url : urls) {
        const auto file = ChatRowRules::chatImageURL(url, m_chatImagesFolder);
        // An empty entry is an image that cannot be shown: the view shows its placeholder.
        images.append(file ? file->toString() : QString());
    }
    return images;
}

// Works in three stages: remove rows no longer wanted, check that the rest are still in order,
// then insert what is new. It may be run at any time, because it compares against the present rows
// and not against what an earlier run left undone; the paging timer relies on this.
void MessageListModel::rebuild()
{
    if (!m_store)
        return;
    struct Wanted {
        std::shared_ptr<StoredMessage> message;
        QString id;
    };
    std::vector<Wanted> wanted;
    QSet<QString> wantedIds;
    for (const auto &item : m_store->messages()) {
        if (!ChatRowRules::hasRow(item.message->role()))
            continue;
        wanted.push_back({item.message, item.id});
        wantedIds.insert(item.id);
    }

    // Rows that left, in runs from the end.
    for (int i = int(m_rows.size()) - 1; i >= 0;) {
        if (wantedIds.contains(m_rows[size_t(i)].id)) {
            --i;
            continue;
        }
        // Going from the end keeps the indexes still to be visited valid. With rows A B C D and
        // only A and D wanted, D stays, then rows 1 to 2 go in one removal, and the scan goes on
        // at A.
        int first = i;
        while (first > 0 && !wantedIds.contains(m_rows[size_t(first - 1)].id))
            --first;
        beginRemoveRows({}, first, i);
        for (int k = first; k <= i; ++k) {
            disconnect(m_rows[size_t(k)].connection);
            // The row may have held the last reference to the message, so its plain pointer must
            // not stay behind in the set.
            m_dirty.remove(m_rows[size_t(k)].message.get());
        }
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + i + 1);
        endRemoveRows();
        i = first - 1;
    }

    // The rows that stay must keep their order; anything else is a new list.
    size_t kept = 0;
    // Counts how many rows are met, in order, while walking the wanted list. Rows B D against A B
    // C D give 2, so both can stay; rows D B against B D give 1, and the list is reset.
    for (const Wanted &w : wanted) {
        if (kept < m_rows.size() && m_rows[kept].id == w.id)
            ++kept;
    }
    if (kept != m_rows.size()) {
        beginResetModel();
        for (Row &row : m_rows)
            disconnect(row.connection);
        m_rows.clear();
        for (const Wanted &w : wanted)
            m_rows.push_back(makeRow(w.message, w.id));
        endResetModel();
    } else {
        // New rows, in runs.
        size_t position = 0;
        int insertedAbove = 0;
        for (size_t j = 0; j < wanted.size();) {
            if (position < m_rows.size() && m_rows[position].id == wanted[j].id) {
                // The id is the same but the store now holds another object for it. The old
                // connection would listen to the wrong message, so the row is made anew;
                // dataChanged without roles means all of them.
                if (m_rows[position].message != wanted[j].message) {
                    disconnect(m_rows[position].connection);
                    m_rows[position] = makeRow(wanted[j].message, wanted[j].id);
                    const QModelIndex changed = index(int(position));
                    Q_EMIT dataChanged(changed, changed);
                }
                ++position;
                ++j;
                continue;
            }
            // The run goes up to the next wanted message that already has a row, or to the end. It
            // holds at least one message, as wanted[j] has just failed to match.
            size_t end = j;
            while (end < wanted.size() && !(position < m_rows.size() && m_rows[position].id == wanted[end].id))
                ++end;
            // Older rows come in a few a frame, the nearest first: the view
            // makes their delegates as they come, not a page of them at once.
            const bool above = position == 0 && end < wanted.size();
            size_t from = j;
            // With a step of 2 and ten older messages, from becomes 8: messages 8 and 9 go in now
            // and the timer calls rebuild() for the other eight. The last two pass whole, as 2 is
            // not more than 2, and the timer stays idle. A first page is not split, since no
            // existing row follows it.
            if (above && !m_pageWanted && end - j > size_t(m_pageStep)) {
                from = end - size_t(m_pageStep);
                m_pageRest.start();
            }
            beginInsertRows({}, int(position), int(position + (end - from)) - 1);
            std::vector<Row> fresh;
            for (size_t k = from; k < end; ++k)
                fresh.push_back(makeRow(wanted[k].message, wanted[k].id));
            m_rows.insert(m_rows.begin() + qsizetype(position), std::make_move_iterator(fresh.begin()),
                          std::make_move_iterator(fresh.end()));
            endInsertRows();
            if (above)
                insertedAbove += int(end - from);
            position += end - from;
            j = end;
        }
        // Sent after the last run is in, so a receiver sees the complete list. The number is what
        // came in on this pass, not the size of the page.
        if (insertedAbove > 0)
            Q_EMIT pageInserted(insertedAbove);
    }
    refreshLayoutFacts();
    // Tool steps whose tool message was stored after the reply was shown.
    for (size_t i = 0; i < m_rows.size(); ++i) {
        Row &row = m_rows[i];
        if (row.role != QLatin1String("assistant") || row.message->toolCallsJSON().value_or(QString()).isEmpty())
            continue;
        const QList<int> roles = refresh(row);
        if (!roles.isEmpty())
            Q_EMIT dataChanged(index(int(i)), index(int(i)), roles);
    }
    Q_EMIT countChanged();
}

// An active timer is the sign that rows are still waiting. It is stopped first, as the rebuild
// here leaves it no work, and m_pageWanted lifts the step limit for that one call.
void MessageListModel::finishPage()
{
    if (!m_pageRest.isActive())
        return;
    m_pageRest.stop();
    m_pageWanted = true;
    rebuild();
    m_pageWanted = false;
}

// Walks the store's messages and the rows side by side. Messages without a row are passed over but
// still count as neighbours, so the message above may be one the list does not show. This needs
// the rows in the store's order: a row whose message is not found stops the walk for all rows
// after it.
void MessageListModel::refreshLayoutFacts(bool everyRow)
{
    if (!m_store)
        return;
    const auto &all = m_store->messageRows();
    const bool userSent = m_store->userSentMessage();
    size_t r = 0;
    for (size_t k = 0; k < all.size() && r < m_rows.size(); ++k) {
        if (all[k] != m_rows[r].message)
            continue;
        Row &row = m_rows[r];
        // Header hiding depends on the message above, the reply room on being
        // last: a page of older messages leaves the rows below it as they are.
        const std::shared_ptr<StoredMessage> above = k > 0 ? all[k - 1] : nullptr;
        const bool last = k + 1 == all.size();
        // When older messages arrive, the former first row has a new neighbour and is decided
        // again, while those below are skipped. The last row and a row holding the reply room are
        // always decided again, as a new message can take that place from them. factsKnown is
        // needed because the topmost message has a null neighbour, which equals the initial value.
        if (!everyRow && row.factsKnown && row.above.lock() == above && !last && !row.replyRoom) {
            ++r;
            continue;
        }
        row.factsKnown = true;
        row.above = above;
        QList<int> roles;
        const bool hide = ChatRowRules::shouldHideHeader(all, k);
        if (hide != row.hideHeader) {
            row.hideHeader = hide;
            roles.append(HideHeaderRole);
        }
        const bool room = userSent && row.role == QLatin1String("assistant") && k + 1 == all.size();
        if (room != row.replyRoom) {
            row.replyRoom = room;
            roles.append(ReplyRoomRole);
        }
        if (!roles.isEmpty())
            Q_EMIT dataChanged(index(int(r)), index(int(r)), roles);
        ++r;
    }
}

// The timer is not restarted while it runs. Restarting it would let a reply that changes faster
// than the interval put off its own delivery for as long as it streams.
void MessageListModel::messageChanged(StoredMessage *message)
{
    m_dirty.insert(message);
    if (!m_frame.isActive())
        m_frame.start();
}

// Runs from the timer or by a direct call, which is why it stops the timer itself.
void MessageListModel::flush()
{
    m_frame.stop();
    if (m_dirty.isEmpty())
        return;
    // The set is taken out before the rows are refreshed, so a change made by a receiver of
    // dataChanged goes into a fresh set and waits for the next interval.
    const QSet<const StoredMessage *> dirty = std::exchange(m_dirty, {});
    bool layout = false;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        Row &row = m_rows[i];
        if (!dirty.contains(row.message.get()))
            continue;
        const QList<int> roles = refresh(row);
        // A new model leaves every row's neighbour the same, so the layout facts would be skipped
        // unless all rows are asked for.
        if (roles.contains(ModelRole))
            layout = true;
        if (!roles.isEmpty())
            Q_EMIT dataChanged(index(int(i)), index(int(i)), roles);
    }
    if (layout)
        refreshLayoutFacts(true);
}

// Not told which message changed, so it compares every reply with the shared status and refreshes
// those that differ. These go out at once, without waiting for the frame timer.
void MessageListModel::loadingChanged()
{
    for (size_t i = 0; i < m_rows.size(); ++i) {
        Row &row = m_rows[i];
        if (row.role != QLatin1String("assistant"))
            continue;
        const bool loading = row.message->id() && LoadingStatus::shared().contains(*row.message->id());
        if (loading == row.loading)
            continue;
        const QList<int> roles = refresh(row);
        if (!roles.isEmpty())
            Q_EMIT dataChanged(index(int(i)), index(int(i)), roles);
    }
}

void MessageListModel::scrollRequestChanged()
{
    // The store sets the row, the anchor and the animation one after another;
    // they are read together once it is done.
    if (m_scrollPending)
        return;
    m_scrollPending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the signal, so a request made while scrollRequested is being handled is
        // queued and not lost.
        m_scrollPending = false;
        // The store may have been replaced, or its request withdrawn, since the timer was set.
        if (!m_store || !m_store->scrollPositionID())
            return;
        const auto anchor = m_store->scrollPositionAnchor();
        const int value = !anchor ? NoAnchor : *anchor == ConversationMessageStore::ScrollAnchor::top ? Top : Bottom;
        Q_EMIT scrollRequested(*m_store->scrollPositionID(), value, m_store->scrollAnimated());
    });
}

void MessageListModel::updateScrollGeometry(double offset, double contentHeight, double visibleHeight)
{
    // Before the first page has arrived there is nothing to page behind.
    if (!m_store || m_rows.empty())
        return;
    const bool nearTop = offset < nearTopOffset;
    // Pages on entering the zone, not while staying in it: going from 150 to 90 loads, from 90 to
    // 40 does not, and the offset must reach 100 again before the next approach counts.
    if (nearTop && !m_nearTop)
        m_store->loadPreviousIfNeeded();
    m_nearTop = nearTop;
    // Content that does not fill the view cannot be scrolled to its top: the
    // older page comes without it.
    if (contentHeight < visibleHeight && !m_store->hasLoadedAll() && !m_rows.empty())
        m_store->loadPreviousIfNeeded();
    // With content of 2000 and a view of 600, an offset of 1340 leaves 60 below and gives true;
    // 1360 leaves 40 and gives false.
    m_store->setContentExceedBottomEdge(contentHeight - visibleHeight - offset > bottomSlack);
}

// An index outside the list, such as -1 for no row found, is ignored and the store keeps the
// position it had.
void MessageListModel::reportTopRow(int row)
{
    if (!m_store || row < 0 || row >= int(m_rows.size()))
        return;
    m_store->setScrolledPositionID(m_rows[size_t(row)].id);
}

} // namespace velmora
