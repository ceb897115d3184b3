/*
 * Builds a window's sidebar from live queries and settings, and turns clicks, shortcuts and links
 * into selections on the root model. Three row models hold the conversations, and syncList()
 * pushes the fixed entries and the expanded states into the combined list. Setting and title
 * changes arrive as signals, which are re-emitted as togglesChanged or sceneItemsChanged and so
 * reach syncList(). Numbers depend on both the visible entries and the order of Recent chats, so a
 * change to either refreshes them. Failures in user actions end in presentError(), and delayed
 * messages travel over the notification bus.
 */
#include "Velmora/Shell/SidebarModel.h"

#include "Foundation/Error.h"
#include "Foundation/UuidText.h"
#include "Velmora/Entry/URLScheme.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/StoredConversation.h"
#include "Velmora/Persistence/ConversationManager.h"
#include "Velmora/Persistence/FetchedResultsModel.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Preferences/SharedDefaults.h"
#include "Velmora/Preferences/StorageKey.h"
#include "Velmora/Preferences/UserSettings.h"
#include "Velmora/Shell/ConversationRowsModel.h"
#include "Velmora/Shell/RootViewModel.h"
#include "Velmora/Shell/SidebarListModel.h"
#include "Velmora/Accounts/CloudUsageShares.h"
#include "Velmora/Accounts/VelmoraCloud.h"
#include "Velmora/ConversationState/ConversationState.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <array>

namespace velmora {

namespace {

constexpr int kRecentLimit = 200;

// The catch covers only the first construction: an exception from the fallback model goes on to
// the caller.
std::unique_ptr<FetchedResultsModel> liveQuery(ManagedObjectContext &context, FetchRequest request)
{
    try {
        return std::make_unique<FetchedResultsModel>(context, std::move(request));
    } catch (const std::exception &) {
        // An unreadable store shows empty lists; the next save that works fills them.
        FetchRequest nothing = request;
        nothing.fetchLimit = 0;
        return std::make_unique<FetchedResultsModel>(context, std::move(nothing));
    }
}

// The rows prefetchQueries() made, owned by their context until a sidebar
// takes them: recent chats, prompts, archived chats.
std::array<QPointer<ConversationRowsModel>, 3> &prefetched()
{
    // One set for the whole process. The pointers don't own: when a context deletes its children,
    // their slots read as null.
    static std::array<QPointer<ConversationRowsModel>, 3> rows;
    return rows;
}

// Takes the prefetched model in the slot, or runs the query now. Either way the caller becomes the
// only owner. The request is ignored when a prefetched model is taken, so a slot must stand for
// the same query here and in prefetchQueries().
std::unique_ptr<ConversationRowsModel> sectionRows(ManagedObjectContext &context, size_t slot, FetchRequest request,
                                                   std::function<int(const StoredConversation &)> number)
{
    QPointer<ConversationRowsModel> &ahead = prefetched()[slot];
    std::unique_ptr<ConversationRowsModel> model;
    // The parent doubles as a record of which context the rows were read from, so rows of another
    // context stay in their slot untouched.
    if (ahead && ahead->parent() == &context) {
        model.reset(ahead.data());
        // Emptying the slot keeps a second sidebar on this context from taking the same model; it
        // runs its own query.
        ahead.clear();
        // Without this the context would remain the parent and delete an object that the
        // unique_ptr also deletes.
        model->setParent(nullptr);
    } else {
        model = std::make_unique<ConversationRowsModel>(liveQuery(context, std::move(request)), nullptr);
    }
    // Prefetched models were made before any sidebar existed, so the numbering callback can only
    // be attached here.
    model->setNumber(std::move(number));
    return model;
}

// Ordinary items carry separator as false, so a menu can test that one key on items and separators
// alike.
QVariantMap menuItem(const QString &text, const QString &icon, const QString &action, bool destructive = false)
{
    return {{QStringLiteral("text"), text},
            {QStringLiteral("icon"), icon},
            {QStringLiteral("action"), action},
            {QStringLiteral("destructive"), destructive},
            {QStringLiteral("separator"), false}};
}

} // namespace

SidebarModel::SidebarModel(QObject *parent)
    : SidebarModel(defaultViewContext(), sharedDefaults(), standardDefaults(), UserSettings::shared(), nullptr, parent)
{
    // Set only by this constructor. A sidebar made with the other one has no loader, and
    // updateProgress() does nothing until setUsageLoader() supplies one.
    m_usageLoader = [](const QString &token) {
        return loadCloudUsageShares(token, VelmoraCloudClient::defaultBaseURL());
    };
}

void SidebarModel::prefetchQueries(ManagedObjectContext &context)
{
    // The order is the slot order that the constructor relies on: 0 recent, 1 prompts, 2 archived.
    const FetchRequest requests[] = {StoredConversation::historyRequest(false, kRecentLimit),
                                     StoredConversation::promptTemplatesRequest(),
                                     StoredConversation::historyRequest(true, kRecentLimit)};
    // With their rows' models: the proxies' set-up is a good part of making
    // a sidebar, and the launch runs this while the window's files load.
    for (size_t slot = 0; slot < prefetched().size(); ++slot) {
        // A slot already filled for this context is kept, so a repeated call runs no query again.
        // One filled for another context is overwritten here, while its model stays with that
        // context as its child.
        if (!prefetched()[slot] || prefetched()[slot]->parent() != &context) {
            auto model = std::make_unique<ConversationRowsModel>(liveQuery(context, requests[slot]), nullptr);
            // The context becomes the owner before the unique_ptr lets go, so a model that no
            // sidebar takes is deleted along with the context.
            model->setParent(&context);
            prefetched()[slot] = model.release();
        }
    }
}

// A null bus means the shared one. The stores, settings, context and bus are held by reference and
// must outlive the sidebar.
SidebarModel::SidebarModel(ManagedObjectContext &context, SettingsStore &shared, SettingsStore &standard,
                           UserSettings &settings, NotificationBus *bus, QObject *parent)
    : QObject(parent),
      m_context(context),
      m_shared(shared),
      m_settings(settings),
      m_bus(bus ? *bus : NotificationBus::shared()),
      m_showTranslation(true, rawValue(StorageKey::showSidebarTranslation), &shared),
      m_showImageGeneration(true, rawValue(StorageKey::showSidebarImageGeneration), &shared),
      m_togglePrompts(true, QStringLiteral("sidebarTogglePrompts"), &standard),
      m_toggleHistory(true, QStringLiteral("sidebarToggleHistory"), &standard),
      m_toggleArchived(false, QStringLiteral("sidebarToggleArchived"), &standard),
      m_newChatTitle(tr("New Chat"))
{
    // shortcutNumber() reads m_recent, so the recent rows are made before the prompt rows, whose
    // numbers depend on them. Archived rows get no callback.
    const auto number = [this](const StoredConversation &c) { return shortcutNumber(c); };
    m_recent = sectionRows(context, 0, StoredConversation::historyRequest(false, kRecentLimit), number);
    m_prompts = sectionRows(context, 1, StoredConversation::promptTemplatesRequest(), number);
    m_archived = sectionRows(context, 2, StoredConversation::historyRequest(true, kRecentLimit), nullptr);
    // Made before the number refreshes below are connected: the list passes
    // on a section's new rows before their numbers are announced.
    m_list = std::make_unique<SidebarListModel>(
        std::array<ConversationRowsModel *, SidebarListModel::kSectionCount>{m_prompts.get(), m_recent.get(),
                                                                             m_archived.get()},
        std::array<bool, SidebarListModel::kSectionCount>{togglePrompts(), toggleHistory(), toggleArchived()});
    // Gives the list its first entries; sceneItems() and selectNumber() read them from there
    // rather than from the settings.
    syncList();

    // A prompt row takes its number from the conversation's place in Recent chats.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_recent.get(), signal, this, [this] {
            // An insertion or removal can shift the place of the rows after it, and any prompt may
            // be among those, so both sections are refreshed whole.
            m_recent->refreshNumbers();
            m_prompts->refreshNumbers();
        });
    // A chat whose reply ended moves to the top: the rows it passed are
    // renumbered, those below keep their numbers.
    connect(m_recent.get(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex &, int first, int last, const QModelIndex &, int to) {
                // Qt gives the destination as a row counted before the move. Row 5 moved to 0
                // yields the range 0 to 5. Row 1 moved to 4 ends up at row 3, so the range is 1 to
                // 3.
                const int moved = last - first + 1;
                const int from = std::min(first, to);
                m_recent->refreshNumbers(from, std::max(last, to > first ? to - 1 : to + moved - 1));
                m_prompts->refreshNumbers();
            });

    connect(&shared, &SettingsStore::valueChanged, this, &SidebarModel::onSharedValueChanged);
    // The standard store can also change from outside this object, for instance through another
    // window's sidebar, so its key changes are announced here as well as in the setters.
    connect(&standard, &SettingsStore::valueChanged, this, [this](const QString &key) {
        if (key == m_togglePrompts.key() || key == m_toggleHistory.key() || key == m_toggleArchived.key())
            Q_EMIT togglesChanged();
    });
    // The title is stored before the signal goes out, because syncList() reads it while handling
    // that signal.
    connect(&m_bus, &NotificationBus::newConversationTitleChanged, this, [this](const QString &title) {
        m_newChatTitle = title;
        Q_EMIT sceneItemsChanged();
    });
    // Every window follows the toggles, whichever window flipped them.
    connect(this, &SidebarModel::togglesChanged, this, &SidebarModel::syncList);
    // Connected during construction, and Qt calls slots in connection order, so syncList() runs
    // before listeners added later. When those call sceneItems(), the list already holds the new
    // entries.
    connect(this, &SidebarModel::sceneItemsChanged, this, &SidebarModel::syncList);
}

// Defined here because the header only forward-declares the row and list models, and unique_ptr
// needs complete types to delete them. Members go in reverse order of declaration, so m_list is
// destroyed before the three models it was given.
SidebarModel::~SidebarModel() = default;

void SidebarModel::setRoot(RootViewModel *root)
{
    if (m_root == root)
        return;
    // Held as a QPointer, so a root destroyed before the sidebar reads as null; the methods that
    // navigate check for that.
    m_root = root;
    Q_EMIT rootChanged();
}

void SidebarModel::onSharedValueChanged(const QString &key)
{
    if (key == m_showTranslation.key() || key == m_showImageGeneration.key()) {
        Q_EMIT sceneItemsChanged();
        // Showing or hiding an entry shifts the numbers after it. With both optional entries shown
        // the first recent chat is 5; hiding one makes it 4.
        m_recent->refreshNumbers();
        m_prompts->refreshNumbers();
    }
}

// Rebuilds the entries and expanded states from the current values rather than applying a
// difference, so calling it again with nothing changed is harmless to the result. It emits none of
// this class's signals.
void SidebarModel::syncList()
{
    // New Chat and Casual Chat are in the list whatever the settings say. They are the 2 that
    // shortcutNumber() starts from, so another entry added here must be counted there too.
    QList<SidebarListModel::Entry> entries{{RootViewModel::NewChat, m_newChatTitle}};
    if (m_showTranslation.value())
        entries.append({RootViewModel::Translation, tr("Translation")});
    if (m_showImageGeneration.value())
        entries.append({RootViewModel::ImageGeneration, tr("Image Generation")});
    entries.append({RootViewModel::CasualChat, tr("Casual Chat")});
    m_list->setEntries(entries);
    m_list->setExpanded(SidebarListModel::Prompts, togglePrompts());
    m_list->setExpanded(SidebarListModel::Recent, toggleHistory());
    m_list->setExpanded(SidebarListModel::Archived, toggleArchived());
}

QVariantList SidebarModel::sceneItems() const
{
    QVariantList items;
    // The number is the count of items appended so far plus one, so numbering starts at 1 and
    // follows the order of the entries, as selectNumber() expects.
    for (const SidebarListModel::Entry &entry : m_list->entries())
        items.append(QVariantMap{{QStringLiteral("kind"), entry.sceneKind},
                                 {QStringLiteral("title"), entry.title},
                                 {QStringLiteral("number"), int(items.size()) + 1}});
    return items;
}

QAbstractItemModel *SidebarModel::prompts() const
{
    return m_prompts.get();
}

QAbstractItemModel *SidebarModel::recent() const
{
    return m_recent.get();
}

QAbstractItemModel *SidebarModel::archived() const
{
    return m_archived.get();
}

QAbstractItemModel *SidebarModel::rows() const
{
    return m_list.get();
}

// Goes through the setters, so the value is stored and announced as for a direct change. An
// unknown section name does nothing.
void SidebarModel::toggleSection(const QString &section)
{
    if (section == SidebarListModel::sectionName(SidebarListModel::Prompts))
        setTogglePrompts(!togglePrompts());
    else if (section == SidebarListModel::sectionName(SidebarListModel::Recent))
        setToggleHistory(!toggleHistory());
    else if (section == SidebarListModel::sectionName(SidebarListModel::Archived))
        setToggleArchived(!toggleArchived());
}

void SidebarModel::setTogglePrompts(bool value)
{
    // Announces only when setValue() returns true; the other two toggle setters follow the same
    // pattern.
    if (m_togglePrompts.setValue(value))
        Q_EMIT togglesChanged();
}

void SidebarModel::setToggleHistory(bool value)
{
    if (m_toggleHistory.setValue(value))
        Q_EMIT togglesChanged();
}

void SidebarModel::setToggleArchived(bool value)
{
    if (m_toggleArchived.setValue(value))
        Q_EMIT togglesChanged();
}

// Fixed entries come first, then Recent chats by place. With both optional entries shown, fixed is
// 4, so the third recent chat, at position 2, gets 1 + 2 + 4 = 7.
int SidebarModel::shortcutNumber(const StoredConversation &conversation) const
{
    const int fixed = 2 + int(m_showTranslation.value()) + int(m_showImageGeneration.value());
    int position = 0;
    const auto &rows = m_recent->results().objects();
    for (size_t i = 0; i < rows.size(); ++i) {
        // Matches by object address, not by id, so it relies on the queries sharing one object per
        // conversation.
        if (rows[i].get() == &conversation) {
            position = int(i);
            break;
        }
    }
    return 1 + position + fixed;
}

// Tries the fixed entries, then Recent chats, then Prompts, and stops at the first match. Without
// a root nothing can be selected, so it returns false.
bool SidebarModel::selectNumber(int number)
{
    if (number < 1 || !m_root)
        return false;
    const QList<SidebarListModel::Entry> &entries = m_list->entries();
    if (number <= entries.size()) {
        m_root->selectFixed(RootViewModel::SceneKind(entries[number - 1].sceneKind));
        return true;
    }
    // A Recent chats row's number is its place after the entries.
    if (toggleHistory()) {
        // With 4 entries, number 6 asks for row 6 - 4 - 1 = 1, the second recent chat. A null row
        // lets the search go on to Prompts.
        if (const auto row = m_recent->conversationAt(number - int(entries.size()) - 1)) {
            m_root->selectChat(ConversationRowsModel::idText(*row));
            return true;
        }
    }
    if (togglePrompts()) {
        // Reached when Recent chats is collapsed or has no row for the number. A prompt's number
        // comes from its place in Recent chats, not from its row here, so each prompt is asked for
        // its own.
        for (int row = 0; row < m_prompts->rowCount(); ++row) {
            const auto prompt = m_prompts->conversationAt(row);
            if (shortcutNumber(*prompt) == number) {
                m_root->selectChat(ConversationRowsModel::idText(*prompt));
                return true;
            }
        }
    }
    return false;
}

bool SidebarModel::isHighlighted(const QString &conversationId, const QString &section,
                                 const QString &selectedSection) const
{
    if (!m_root || !m_root->isCurrent(RootViewModel::Chat, conversationId))
        return false;
    // A known opening section decides alone, so the same chat listed in another section stays
    // unlit.
    if (!selectedSection.isEmpty())
        return section == selectedSection;
    if (section != SidebarListModel::sectionName(SidebarListModel::Prompts))
        return true;
    const QUuid id = QUuid::fromString(conversationId);
    // Searches the query results, not the visible rows, so a chat in a collapsed Recent or
    // Archived section still keeps its Prompts row unlit.
    for (const auto *rows : {m_recent.get(), m_archived.get()}) {
        for (const auto &row : rows->results().objects()) {
            if (static_cast<const StoredConversation &>(*row).id() == id)
                return false;
        }
    }
    return true;
}

// Text that is not a valid UUID turns into a null QUuid for the lookup. Callers must be ready for
// a null result.
std::shared_ptr<StoredConversation> SidebarModel::conversation(const QString &id) const
{
    return StoredConversation::withId(m_context, QUuid::fromString(id));
}

// The action names are the ones perform() compares against, so both must change together. An id
// with no conversation gives an empty menu.
QVariantList SidebarModel::contextMenu(const QString &conversationId, bool isPrompt) const
{
    const auto row = conversation(conversationId);
    if (!row)
        return {};
    QVariantList items;
    if (isPrompt) {
        items.append(row->isPinned() ? menuItem(tr("Unpin"), QString(), QStringLiteral("unpin"))
                                     : menuItem(tr("Pin"), QStringLiteral("pin"), QStringLiteral("pin")));
    }
    items.append(row->isArchived() ? menuItem(tr("Unarchive"), QString(), QStringLiteral("unarchive"))
                                   : menuItem(tr("Archive"), QStringLiteral("archivebox"), QStringLiteral("archive")));
    items.append(QVariantMap{{QStringLiteral("separator"), true}});
    items.append(menuItem(tr("Delete"), QStringLiteral("trash"), QStringLiteral("delete"), true));
    return items;
}

// Looks the conversation up again by id, since it may have gone after the menu was built; in that
// case nothing happens and no error shows. An unknown action is ignored too.
void SidebarModel::perform(const QString &action, const QString &conversationId, bool isPrompt)
{
    const auto row = conversation(conversationId);
    if (!row)
        return;
    try {
        // Made inside the try, so a failure to set up the manager is shown like a failure of the
        // action itself.
        ConversationManager manager(m_context);
        // Each pair of names shares one setter, and the comparison supplies the new state: "unpin"
        // passes false.
        if (action == QLatin1String("pin") || action == QLatin1String("unpin"))
            manager.setPinned(*row, action == QLatin1String("pin"));
        else if (action == QLatin1String("archive") || action == QLatin1String("unarchive"))
            manager.setArchived(*row, action == QLatin1String("archive"));
        else if (action == QLatin1String("delete")) {
            // A prompt row deletes; a chat row only empties a conversation that
            // serves as a prompt, so the prompt itself stays.
            if (!isPrompt && row->hasSystemPrompt())
                manager.clearMessages(row.get());
            else
                manager.deleteConversation(*row);
        }
    } catch (const std::exception &e) {
        presentError(velmora::errorMessage(e));
    }
}

QString SidebarModel::createPrompt(const QString &title, const QString &systemPrompt)
{
    // The id is chosen before the conversation is created, so it can be opened and returned
    // without reading the conversation back.
    const QUuid id = QUuid::createUuid();
    try {
        ConversationManager(m_context).create(id, title, systemPrompt, std::nullopt, std::nullopt, std::nullopt,
                                              std::nullopt, m_settings.defaultContextMessages());
    } catch (const std::exception &e) {
        presentError(velmora::errorMessage(e));
        return {};
    }
    const QString text = uuidText(id);
    // Reached only after creation succeeded, so a failure leaves the current selection alone.
    // Without a root the prompt still exists and its id is returned.
    if (m_root)
        m_root->openConversation(text);
    return text;
}

// A link that makes parse() throw and one that yields no action end in the same error. Of the
// parsed actions, only an instant message and a conversation link are acted on here.
void SidebarModel::handleOpenURL(const QString &url)
{
    std::optional<URLScheme::Action> action;
    try {
        action = URLScheme().parse(url);
    } catch (const std::exception &) {
        action.reset();
    }
    if (!action) {
        presentError(tr("Invalidate url: %1").arg(url));
        return;
    }
    if (const auto *instant = std::get_if<URLScheme::Instant>(&*action)) {
        // Without a root the instant message is dropped, unlike a conversation link, which still
        // posts its message.
        if (m_root) {
            m_root->selectFixed(RootViewModel::CasualChat);
            // Only this window's casual chat takes the message.
            const auto &state = m_root->casualState();
            postMessage(instant->message,
                        state ? uuidText(state->id()) : QString());
        }
    } else if (const auto *link = std::get_if<URLScheme::Conversation>(&*action)) {
        // Pinned first, then the newest: the first whose title or id matches exactly.
        // The history is read when a link comes, not held: a window over years of
        // conversations would otherwise keep every one of them in memory.
        std::vector<std::shared_ptr<StoredConversation>> history;
        try {
            history = m_context.fetch<StoredConversation>(StoredConversation::historyRequest());
        } catch (const std::exception &e) {
            presentError(velmora::errorMessage(e));
            return;
        }
        for (const auto &row : history) {
            if (row->title() == link->reference || (row->id() && ConversationRowsModel::idText(*row) == link->reference)) {
                // A title can match a conversation that has no id and so can't be opened. The
                // search stops there, without trying later matches, and the not-found error shows.
                if (!row->id())
                    break;
                const QString id = ConversationRowsModel::idText(*row);
                if (m_root)
                    m_root->openConversation(id);
                // Selection comes first, and the message follows after the delay, addressed by id
                // to the conversation just opened.
                postMessage(link->message, id);
                return;
            }
        }
        presentError(tr("No conversation found."));
    }
    // Team invitations are the window's to answer; voice-input links need no sidebar.
}

// A link without a message only navigates. Otherwise the timer belongs to the bus and captures no
// sidebar, so the message is still delivered if this window closes during the delay.
void SidebarModel::postMessage(const std::optional<QString> &message, const QString &id)
{
    if (!message)
        return;
    QMap<QString, QString> payload{{QStringLiteral("message"), *message}, {QStringLiteral("id"), id}};
    // The destination's screen is built on the next frames; it then listens.
    QTimer::singleShot(m_messageDelayMs, &m_bus,
                       [bus = QPointer<NotificationBus>(&m_bus), payload] {
                           if (bus)
                               Q_EMIT bus->receiveUrlSchema(payload);
                       });
}

void SidebarModel::openSettings(const QString &tab)
{
    // The request goes out before the timer starts, giving the window time to open and listen for
    // the tab. As in postMessage(), the announcement doesn't depend on this sidebar staying alive.
    Q_EMIT settingsWindowRequested(tab);
    QTimer::singleShot(m_settingsTabDelayMs, &m_bus, [bus = QPointer<NotificationBus>(&m_bus), tab] {
        if (bus)
            Q_EMIT bus->updateSettingsTab(tab);
    });
}

// Holds one error at a time: a newer message replaces the one showing.
void SidebarModel::presentError(const QString &message)
{
    m_errorMessage = message;
    m_showError = true;
    Q_EMIT errorChanged();
}

void SidebarModel::dismissError()
{
    // Dismissing when nothing is shown emits no signal.
    if (!m_showError && m_errorMessage.isEmpty())
        return;
    m_showError = false;
    m_errorMessage.clear();
    Q_EMIT errorChanged();
}

// Returns before the result is in. The returned task is dropped, and the QCoro coroutine carries
// on by itself once the future finishes.
void SidebarModel::updateProgress()
{
    if (!m_usageLoader)
        return;
    // A credential: asked only when needed.
    applyProgress(QPointer<SidebarModel>(this), m_usageLoader(m_settings.cloudToken()));
}

// Static, with its arguments held by value, because the sidebar may be destroyed while the usage
// is loading; after the wait it is reached only through self.
QCoro::Task<> SidebarModel::applyProgress(QPointer<SidebarModel> self, QFuture<UsageShares> loading)
{
    const UsageShares usages = co_await loading;
    // When the usage could not be read, the last progress stays and nothing is announced.
    if (!self || !usages)
        co_return;
    double used = 0;
    double limit = 0;
    // Sums before dividing, so products count by the size of their limits: 20 of 100 and 30 of 300
    // give 50 / 400 = 0.125, not the 0.15 that averaging the two shares would give.
    for (const auto &[productUsed, productLimit] : *usages) {
        used += productUsed;
        limit += productLimit;
    }
    self->m_progress = used / limit; // an empty list is 0/0: not a number, as the indicator expects
    Q_EMIT self->progressChanged();
}

// Applies to later hand-overs; a timer already started keeps its delay.
void SidebarModel::setHandOverDelays(int messageMs, int settingsTabMs)
{
    m_messageDelayMs = messageMs;
    m_settingsTabDelayMs = settingsTabMs;
}

} // namespace velmora
