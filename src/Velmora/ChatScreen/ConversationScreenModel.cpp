/*
 * Stands between the views of a chat screen and the conversation state behind them. The state is
 * either set from outside or built by ensureState() from the conversation id, and its signals are
 * gathered into changed(); while there is none, getters fall back to defaults and most actions do
 * nothing. Submitted text goes one of two ways: to the state as a message or, in an edit mode,
 * through applyEdit() into the conversation itself. Links and new messages arrive over the
 * notification bus, and each screen decides whether they concern it.
 */
#include "Velmora/ChatScreen/ConversationScreenModel.h"

#include "Foundation/Error.h"
#include "Foundation/UuidText.h"
#include "Velmora/ChatScreen/ConversationTexts.h"
#include "Velmora/ChatScreen/MessagePrerendering.h"
#include "Velmora/AppShell/AppEvents.h"
#include "Velmora/AppShell/IconCatalogue.h"
#include "Velmora/ConversationState/ConversationLogger.h"
#include "Velmora/ConversationState/ConversationMessageStore.h"
#include "Velmora/ConversationState/ConversationState.h"
#include "Velmora/ConversationState/StreamingSpeech.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/StoredConversation.h"
#include "Velmora/Persistence/StoredMessage.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Preferences/UserSettings.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QUrlQuery>
#include <QGuiApplication>
#include <QJSEngine>
#include <QTimer>

namespace velmora {

namespace {

// Picks the one screen that takes a linked message: the screen of the named
// conversation (or chat), else the screen of the active window, else the
// newest screen. One per bus, made on first use.
class ChatLinkDispatcher : public QObject {
public:
    // The dispatcher is a child of the bus and found again by its object name, so all screens on
    // one bus share it and it is destroyed with the bus.
    static ChatLinkDispatcher &of(NotificationBus &bus)
    {
        static const QString name = QStringLiteral("velmoraChatLinkDispatcher");
        if (auto *existing = bus.findChild<ChatLinkDispatcher *>(name, Qt::FindDirectChildrenOnly))
            return *existing;
        auto *dispatcher = new ChatLinkDispatcher(bus);
        dispatcher->setObjectName(name);
        return *dispatcher;
    }

    // Screens are held weakly and listed once, in the order they were added, so the last one in
    // the list is the newest.
    void add(ConversationScreenModel *screen)
    {
        m_screens.removeAll(nullptr);
        if (!m_screens.contains(screen))
            m_screens.append(screen);
    }

    // Nothing is delivered until both functions are set. Each new screen sets them again, which is
    // harmless because they capture nothing and work on the screen passed to them.
    std::function<bool(ConversationScreenModel *, const QMap<QString, QString> &)> matches;
    std::function<void(ConversationScreenModel *, const QString &)> deliver;

private:
    explicit ChatLinkDispatcher(NotificationBus &bus) : QObject(&bus)
    {
        connect(&bus, &NotificationBus::receiveUrlSchema, this, &ChatLinkDispatcher::dispatch);
    }

    void dispatch(const QMap<QString, QString> &link)
    {
        // A link without a "message" entry is not meant for a chat and is left alone.
        if (!link.contains(QStringLiteral("message")) || !matches || !deliver)
            return;
        // Destroyed screens leave null pointers behind, and these must be gone before the matching
        // function dereferences a screen.
        m_screens.removeAll(nullptr);
        QList<ConversationScreenModel *> candidates;
        for (const auto &screen : std::as_const(m_screens)) {
            if (matches(screen, link))
                candidates.append(screen);
        }
        if (candidates.isEmpty())
            return;
        // With candidates A, B and C the choice is C when no window is active, and B when B's
        // window is. If several count as active, the last of them wins.
        ConversationScreenModel *chosen = candidates.last();
        for (ConversationScreenModel *screen : std::as_const(candidates)) {
            if (screen->windowActive())
                chosen = screen;
        }
        deliver(chosen, link.value(QStringLiteral("message")));
    }

    QList<QPointer<ConversationScreenModel>> m_screens;
};

} // namespace

ConversationScreenModel::ConversationScreenModel(QObject *parent)
    : ConversationScreenModel(defaultViewContext(), UserSettings::shared(), NotificationBus::shared(), parent)
{
}

ConversationScreenModel::ConversationScreenModel(ManagedObjectContext &context, UserSettings &settings,
                                                 NotificationBus &bus, QObject *parent)
    : QObject(parent), m_context(&context), m_settings(settings), m_bus(bus)
{
    installMessagePrerendering();
    // Whatever reports a change of the whole screen thus refreshes the title too, while
    // followConversation() can still report the title alone.
    connect(this, &ConversationScreenModel::changed, this, &ConversationScreenModel::titleChanged);
    for (auto signal : {&UserSettings::fontSizeChanged, &UserSettings::renderMarkdownChanged})
        connect(&m_settings, signal, this, &ConversationScreenModel::settingsChanged);
    connect(&m_bus, &NotificationBus::newConversationMessage, this,
            [this](StoredConversation *conversation, StoredMessage *message) { messageAdded(conversation, message); });
    auto &dispatcher = ChatLinkDispatcher::of(m_bus);
    dispatcher.matches = [](ConversationScreenModel *screen, const QMap<QString, QString> &link) {
        return screen->claimsLink(link);
    };
    dispatcher.deliver = [](ConversationScreenModel *screen, const QString &message) {
        if (!screen->state())
            return;
        // The user sends it, or not; what was typed already stays.
        const QString typed = screen->input();
        // With "Hi" typed, a linked "Bye" gives two lines, "Hi" and "Bye"; typed white space alone
        // is replaced.
        screen->setInput(typed.trimmed().isEmpty() ? message : typed + QLatin1Char('\n') + message);
    };
    dispatcher.add(this);
    // The window sets what it has right after creating the screen.
    QTimer::singleShot(0, this, &ConversationScreenModel::ensureState);
}

// The bar's filter captures this screen, so it must be taken off before the screen goes. The state
// is disconnected by hand because members are destroyed before QObject drops its connections, and
// a signal in between would reach a half-destroyed screen.
ConversationScreenModel::~ConversationScreenModel()
{
    if (m_inputBar)
        m_inputBar->setSubmitFilter({});
    if (m_state)
        disconnect(m_state, nullptr, this, nullptr);
}

ConversationState *ConversationScreenModel::state() const
{
    return m_state.data();
}

QObject *ConversationScreenModel::stateObject() const
{
    return m_state.data();
}

// An object of another type casts to null, which leaves the screen without a state.
void ConversationScreenModel::setStateObject(QObject *state)
{
    setState(qobject_cast<ConversationState *>(state));
}

// Replaces the state in a fixed order: the old connections go first, then the pointer changes,
// then the new state is connected and the views are told. Signals therefore never arrive from the
// old state while the getters already answer from the new one.
void ConversationScreenModel::setState(ConversationState *state)
{
    if (state == m_state)
        return;
    if (m_state)
        disconnect(m_state, nullptr, this, nullptr);
    disconnect(m_conversationConnection);
    // A state built here goes once everything bound to it has moved on.
    std::shared_ptr<ConversationState> previous;
    // The old owned state is moved to a local pointer so it outlives both signals below, during
    // which views may still be bound to it. After a state from outside is set, m_ownedState is
    // empty.
    if (m_ownedState && m_ownedState.get() != state)
        previous = std::move(m_ownedState);
    m_state = state;
    connectState();
    Q_EMIT stateChanged();
    Q_EMIT changed();
    // Its reply goes on to its end.
    m_running.keep(std::move(previous));
}

// The id is set first because ensureState() looks the conversation up by it, and appeared() runs
// last because it returns early without a state.
void ConversationScreenModel::showChat(QObject *state, const QString &conversationId)
{
    setConversationId(conversationId);
    // Without a state the one built for the previous id goes too.
    setStateObject(state);
    ensureState();
    appeared();
}

void ConversationScreenModel::adoptOwnedState(std::shared_ptr<ConversationState> state)
{
    // The shared pointer owns the state; without this the script engine could take it for its own
    // and collect it.
    if (state)
        QJSEngine::setObjectOwnership(state.get(), QJSEngine::CppOwnership);
    ConversationState *raw = state.get();
    // setState() must run before the new pointer is stored: it moves the previous owned state out
    // of m_ownedState, which a direct assignment would release while it is still connected.
    setState(raw);
    m_ownedState = std::move(state);
}

// Maps many separate signals to the one changed(), so a value the screen shows needs its signal in
// this list to be refreshed.
void ConversationScreenModel::connectState()
{
    if (!m_state)
        return;
    ConversationState *state = m_state;
    for (auto signal :
         {&ConversationState::conversationChanged, &ConversationState::providerErrorChanged,
          &ConversationState::sendingChanged, &ConversationState::inputChanged, &ConversationState::editModeChanged,
          &ConversationState::editTextChanged,
          &ConversationState::showErrorChanged, &ConversationState::errorMessageChanged,
          &ConversationState::showSendErrorChanged, &ConversationState::pendingMessageChanged,
          &ConversationState::showEmptyServicesGuideChanged, &ConversationState::showThirdPartyConsentAlertChanged,
          &ConversationState::consentVendorNameChanged, &ConversationState::consentShowTrainingNoteChanged,
          &ConversationState::showPromptChangeSheetChanged, &ConversationState::showIconPickerChanged,
          &ConversationState::selectedIconChanged, &ConversationState::conversationVersionChanged,
          &ConversationState::searchModeChanged})
        connect(state, signal, this, &ConversationScreenModel::changed);
    // The title bar follows the stored conversation: a generated title, an
    // edit in the sidebar or in another window shows at once.
    followConversation();
    // The state can move to another conversation, for example when it creates one, so the
    // connection to the stored object is made anew each time.
    connect(state, &ConversationState::conversationChanged, this, &ConversationScreenModel::followConversation);
}

void ConversationScreenModel::followConversation()
{
    // At most one conversation is followed; the connection to the former one goes even when no new
    // one takes its place.
    disconnect(m_conversationConnection);
    const auto conversation = m_state ? m_state->conversation() : nullptr;
    // Every value of the screen notifies through changed(): the end of each
    // reply, and the title generated after it, would read them all again.
    if (conversation)
        m_conversationConnection = connect(conversation.get(), &ManagedObject::valueChanged, this, [this](int attribute) {
            // A new title refreshes only the title, the attributes stampsLastMessage() names
            // refresh nothing here, and any other attribute refreshes the whole screen.
            if (attribute == StoredConversation::Title)
                Q_EMIT titleChanged();
            else if (!StoredConversation::stampsLastMessage(attribute))
                Q_EMIT changed();
        });
}

void ConversationScreenModel::setConversationId(const QString &id)
{
    if (id == m_conversationId)
        return;
    m_conversationId = id;
    Q_EMIT conversationIdChanged();
}

// ensureState() reads this value when it builds a state; setting it later does not convert the
// state already there.
void ConversationScreenModel::setCasualChat(bool value)
{
    if (value == m_casualChat)
        return;
    m_casualChat = value;
    Q_EMIT casualChatChanged();
}

void ConversationScreenModel::setInPopover(bool value)
{
    if (value == m_inPopover)
        return;
    m_inPopover = value;
    Q_EMIT inPopoverChanged();
    // screenName() depends on this value too.
    Q_EMIT changed();
}

// The link dispatcher reads this value to prefer the window in use over the newest one.
void ConversationScreenModel::setWindowActive(bool value)
{
    if (value == m_windowActive)
        return;
    m_windowActive = value;
    Q_EMIT windowActiveChanged();
}

QObject *ConversationScreenModel::storeObject() const
{
    return m_state ? &m_state->messagesStore() : nullptr;
}

// A state already set is kept, so this can be called repeatedly: from the constructor's timer and
// again from showChat().
void ConversationScreenModel::ensureState()
{
    if (m_state)
        return;
    // Not found: the screen opens as a new chat.
    const std::shared_ptr<StoredConversation> conversation = StoredConversation::withId(*m_context, QUuid::fromString(m_conversationId));
    // The state works with the same settings and bus as the screen, which matters when the screen
    // was built with others than the shared ones.
    ConversationServices services;
    services.userSettings = &m_settings;
    services.bus = &m_bus;
    // The casual chat: its messages carry no conversation, and none is made.
    const bool casual = !conversation && m_casualChat;
    // The two flags are always opposite. A stored conversation or a new chat passes true and
    // false; the casual chat passes false and true, and only when no conversation was found for
    // the id.
    adoptOwnedState(std::make_shared<ConversationState>(conversation, *m_context, !casual, casual, services));
}

// ---- Fields ----

void ConversationScreenModel::setInputBar(BottomBarModel *bar)
{
    if (bar == m_inputBar)
        return;
    // The former bar has to lose its filter as well as its connections, since the filter would go
    // on calling into this screen.
    if (m_inputBar) {
        disconnect(m_inputBar, nullptr, this, nullptr);
        m_inputBar->setSubmitFilter({});
    }
    m_inputBar = bar;
    if (bar) {
        // In an edit mode the typed text is the title, prompt or shortcut, not a message.
        bar->setSubmitFilter([this](const QString &text) -> std::optional<bool> {
            // No value means the text is not an edit and stays a message for the bar to send.
            // Otherwise the value tells whether the edit was accepted. The bar may by now belong
            // to another state, and then its text is not this screen's to judge.
            if (!m_state || m_inputBar->conversation() != m_state
                || m_state->editMode() == ConversationState::EditMode::none)
                return std::nullopt;
            // Only the length is logged, so what the user wrote stays out of the log.
            VLOG_DEBUG(conversationLogger(), QStringLiteral("on submit (%1 characters)").arg(text.size()));
            return applyEdit(text);
        });
        connect(bar, &BottomBarModel::inputChanged, this, &ConversationScreenModel::changed);
        // The bar sends through the state itself; what follows a send is the screen's.
        connect(bar, &BottomBarModel::submitted, this, [this](const QString &text) {
            // A bar that has moved to another state sends for that one, and the icon asked for
            // here would go to the wrong conversation.
            if (m_state && m_inputBar && m_inputBar->conversation() == m_state)
                askForIconAfterReply(text);
        });
    }
    Q_EMIT inputBarChanged();
    Q_EMIT changed();
}

// With its input bar the screen's text is the bar's (the bar sends it);
// without one (a state driven from elsewhere) it is the state's.
QString ConversationScreenModel::input() const
{
    if (m_inputBar)
        return m_inputBar->input();
    return m_state ? m_state->input() : QString();
}

// Writes to the same place input() reads from; with neither a bar nor a state the text is dropped.
void ConversationScreenModel::setInput(const QString &text)
{
    if (m_inputBar)
        m_inputBar->setInput(text);
    else if (m_state)
        m_state->setInput(text);
}

int ConversationScreenModel::editMode() const
{
    return m_state ? int(m_state->editMode()) : None;
}

void ConversationScreenModel::setEditMode(int mode)
{
    // The range is checked before the cast, so a number from a view cannot become an invalid mode.
    // The casts here and in editMode() need both enums to have the same values.
    if (m_state && mode >= Title && mode <= None)
        m_state->setEditMode(ConversationState::EditMode(mode));
}

QString ConversationScreenModel::editText() const
{
    return m_state ? m_state->editText() : QString();
}

void ConversationScreenModel::setEditText(const QString &text)
{
    if (m_state)
        m_state->setEditText(text);
}

bool ConversationScreenModel::isSending() const
{
    return m_state && m_state->isSending();
}

bool ConversationScreenModel::hasConversation() const
{
    return m_state && m_state->conversation();
}

QString ConversationScreenModel::title() const
{
    if (!m_state)
        return ConversationTexts::windowTitle(nullptr, false);
    return ConversationTexts::windowTitle(m_state->conversation().get(), m_state->loadCasualChat());
}

QString ConversationScreenModel::subtitle() const
{
    return m_state ? ConversationTexts::windowSubtitle(m_state->conversation().get(), m_state->requestModel())
                   : QString();
}

QString ConversationScreenModel::model() const
{
    return m_state ? m_state->model() : QString();
}

// An empty text stands for no provider; selectModel() takes it back in the same sense.
QString ConversationScreenModel::selectedProviderId() const
{
    const auto id = m_state ? m_state->providerId() : std::nullopt;
    return id ? uuidText(*id) : QString();
}

// Four names are possible. A popover with no id and no conversation gives "PopupCasualChatScreen";
// once a conversation exists it gives "PopupConversationScreen". The casualChat property plays no
// part here.
QString ConversationScreenModel::screenName() const
{
    const bool casual = m_conversationId.isEmpty() && !(m_state && m_state->conversation());
    return (m_inPopover ? QStringLiteral("Popup") : QString())
        + (casual ? QStringLiteral("CasualChatScreen") : QStringLiteral("ConversationScreen"));
}

int ConversationScreenModel::fontSize() const
{
    return m_settings.fontSize();
}

bool ConversationScreenModel::renderMarkdown() const
{
    return m_settings.renderMarkdown();
}

bool ConversationScreenModel::showError() const
{
    return m_state && m_state->showError();
}

void ConversationScreenModel::setShowError(bool value)
{
    if (m_state)
        m_state->setShowError(value);
}

QString ConversationScreenModel::errorMessage() const
{
    return m_state ? m_state->errorMessage() : QString();
}

bool ConversationScreenModel::showSendError() const
{
    // Never without the error it is about.
    return m_state && m_state->showSendError() && m_state->providerError();
}

void ConversationScreenModel::setShowSendError(bool value)
{
    if (m_state)
        m_state->setShowSendError(value);
}

// The title is built without an error as well, from empty names, so a view can bind to it at any
// time.
QString ConversationScreenModel::sendFailureTitle() const
{
    const auto error = m_state ? m_state->providerError() : std::nullopt;
    return ConversationTexts::sendFailureTitle(error ? error->serviceName : QString(),
                                               error ? error->modelName : QString());
}

QString ConversationScreenModel::sendFailureMessage() const
{
    const auto error = m_state ? m_state->providerError() : std::nullopt;
    return error ? error->errorMessage : QString();
}

bool ConversationScreenModel::showEmptyServicesGuide() const
{
    return m_state && m_state->showEmptyServicesGuide();
}

void ConversationScreenModel::setShowEmptyServicesGuide(bool value)
{
    if (m_state)
        m_state->setShowEmptyServicesGuide(value);
}

QString ConversationScreenModel::gettingStartedMessage() const
{
    return ConversationTexts::gettingStartedMessage(model());
}

bool ConversationScreenModel::showConsentAlert() const
{
    return m_state && m_state->showThirdPartyConsentAlert();
}

void ConversationScreenModel::setShowConsentAlert(bool value)
{
    if (m_state)
        m_state->setShowThirdPartyConsentAlert(value);
}

QString ConversationScreenModel::consentMessage() const
{
    return m_state ? ConversationTexts::consentMessage(m_state->consentVendorName(), m_state->consentShowTrainingNote())
                   : QString();
}

bool ConversationScreenModel::showPromptChangeSheet() const
{
    return m_state && m_state->showPromptChangeSheet();
}

void ConversationScreenModel::setShowPromptChangeSheet(bool value)
{
    if (m_state)
        m_state->setShowPromptChangeSheet(value);
}

QString ConversationScreenModel::promptTitle() const
{
    const auto conversation = m_state ? m_state->conversation() : nullptr;
    return conversation ? conversation->title().value_or(QString()) : QString();
}

QString ConversationScreenModel::promptText() const
{
    const auto conversation = m_state ? m_state->conversation() : nullptr;
    return conversation ? conversation->systemPrompt().value_or(QString()) : QString();
}

bool ConversationScreenModel::showIconPicker() const
{
    return m_state && m_state->showIconPicker();
}

void ConversationScreenModel::setShowIconPicker(bool value)
{
    if (m_state)
        m_state->setShowIconPicker(value);
}

QString ConversationScreenModel::selectedIcon() const
{
    return m_state ? m_state->selectedIcon() : QString();
}

void ConversationScreenModel::setSelectedIcon(const QString &icon)
{
    if (m_state)
        m_state->setSelectedIcon(icon);
}

QStringList ConversationScreenModel::iconChoices() const
{
    return IconCatalogue::tableSymbolNames();
}

// ---- Actions ----

void ConversationScreenModel::present(const QString &message)
{
    if (!m_state)
        return;
    // The text is set before the flag, so an alert that opens on the flag already has its message.
    m_state->setErrorMessage(message);
    m_state->setShowError(true);
}

// The state must be set before this is called. The edit runs only once a conversation exists, so
// the functions passed in may dereference it without a test. Errors are shown through present()
// and do not reach the caller.
void ConversationScreenModel::saveConversationEdit(const std::function<void()> &edit)
{
    // A new chat gets its conversation here, on the first edit. A state that does not create one,
    // as the casual chat's, falls through to the message below.
    if (!m_state->conversation() && m_state->autoCreateConversation()) {
        try {
            m_state->createConversation();
        } catch (...) {
            present(velmora::errorMessage(std::current_exception()));
            return;
        }
    }
    if (!m_state->conversation()) {
        present(tr("There is no conversation to change yet."));
        return;
    }
    edit();
    // A failed save is shown, and changed() follows all the same, because the value in memory has
    // changed by then.
    try {
        m_context->save();
    } catch (...) {
        present(velmora::errorMessage(std::current_exception()));
    }
    Q_EMIT changed();
}

void ConversationScreenModel::submit(const QVariant &text)
{
    ConversationState *state = m_state;
    if (!state)
        return;
    // A null or undefined value from a view means no text was passed; the state's edit text or
    // input is used then, depending on the mode.
    const bool given = text.isValid() && !text.isNull();
    const QString resolved = given ? text.toString()
        : state->editMode() == ConversationState::EditMode::none ? state->input()
                                                                   : state->editText();
    VLOG_DEBUG(conversationLogger(), QStringLiteral("on submit (%1 characters)").arg(resolved.size()));
    if (state->editMode() != ConversationState::EditMode::none) {
        applyEdit(resolved);
        return;
    }
    // Without a given text the state is passed no value rather than a copy of its own input. The
    // icon is asked for only when send() reports success.
    if (state->send(given ? std::optional<QString>(text.toString()) : std::nullopt))
        askForIconAfterReply(resolved);
}

// Returns true when the text was taken as an edit and the mode has ended. False means there was no
// edit mode, or the shortcut was refused and the mode stays open so it can be corrected. Callers
// check m_state first.
bool ConversationScreenModel::applyEdit(const QString &resolved)
{
    ConversationState *state = m_state;
    // Looked up at each use rather than once, because saveConversationEdit() may only just have
    // created the conversation.
    const auto conversation = [state] { return state->conversation(); };
    switch (state->editMode()) {
    case ConversationState::EditMode::title:
        saveConversationEdit([&] {
            conversation()->setTitle(resolved.isEmpty() ? QStringLiteral("New Chat") : resolved);
        });
        state->setEditMode(ConversationState::EditMode::none);
        return true;
    case ConversationState::EditMode::systemPrompt: {
        saveConversationEdit([&] { conversation()->setSystemPrompt(resolved); });
        state->setEditMode(ConversationState::EditMode::none);
        // Generating takes time and the state may be destroyed meanwhile, so the coroutine holds
        // it weakly.
        QPointer<ConversationState> guarded(state);
        // The values are passed as parameters, not captured: parameters are copied into the
        // coroutine and live as long as it does, while the captures of this temporary lambda would
        // be gone after the first suspension.
        [](QPointer<ConversationState> chat, QString prompt) -> QCoro::Task<> {
            if (!chat)
                co_return;
            co_await chat->generateTitle(prompt);
            // The pointer is tested again, as the state may have gone while the title was awaited.
            if (chat)
                co_await chat->generateIcon(prompt);
        }(guarded, resolved);
        return true;
    }
    case ConversationState::EditMode::shortcut: {
        const auto checked = ConversationTexts::validateShortcut(resolved);
        // The check yields either an error to show or the name to store, and it is that name, not
        // the typed text, that is saved.
        if (const auto *error = std::get_if<ConversationTexts::ShortcutError>(&checked)) {
            present(error->message);
            return false;
        }
        const QString name = std::get<QString>(checked);
        saveConversationEdit([&] { conversation()->setShortcut(name); });
        state->setEditMode(ConversationState::EditMode::none);
        return true;
    }
    case ConversationState::EditMode::none:
        break;
    }
    return false;
}

void ConversationScreenModel::askForIconAfterReply(const QString &resolved)
{
    // The icon of a new conversation is asked for once its first reply is in
    // and the title asked for after it has come or failed: a conversation
    // the title named gets none (the state itself declines every later time),
    // and its message, a pasted log of megabytes too, is not sent once more.
    ConversationState *state = m_state;
    if (!state)
        return;
    // No work is in progress, so no workFinished signal can be counted on and the request is made
    // at once.
    if (!state->isWorking()) {
        state->generateIcon(resolved);
        return;
    }
    QPointer<ConversationState> guarded(state);
    // The handler needs its own connection to end it, but connect() returns that only after the
    // handler is made, so both share it through a pointer.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(state, &ConversationState::workFinished, this, [guarded, connection, resolved] {
        // Runs once: without this every later reply would ask for an icon again, with this old
        // text.
        disconnect(*connection);
        if (guarded)
            guarded->generateIcon(resolved);
    });
}

void ConversationScreenModel::stop()
{
    if (m_state)
        m_state->stop();
}

void ConversationScreenModel::resend()
{
    if (m_state)
        m_state->send(m_state->pendingMessage(), {}, true);
}

void ConversationScreenModel::consentAndSend()
{
    if (m_state)
        m_state->consentAndSend();
}

// Returns the error text, or an empty text on success, so the caller can show a failure itself;
// present() is not used here.
QString ConversationScreenModel::savePrompt(const QString &title, const QString &systemPrompt)
{
    if (!m_state)
        return {};
    try {
        m_state->updateTitleAndSystemPrompt(title, systemPrompt);
    } catch (...) {
        return velmora::errorMessage(std::current_exception());
    }
    Q_EMIT changed();
    return {};
}

void ConversationScreenModel::iconSheetClosed()
{
    if (!m_state)
        return;
    const auto conversation = m_state->conversation();
    // Closing the sheet without a new choice writes nothing and leaves the menu bar alone.
    if (conversation && conversation->systemIcon() == m_state->selectedIcon())
        return;
    if (!conversation)
        return; // nothing to store the icon in
    m_state->setConversationValue(StoredConversation::SystemIcon, m_state->selectedIcon());
    // Its menu-bar item, when it has one, shows the new icon.
    Q_EMIT AppEvents::shared().shouldUpdateMenubar(conversation.get());
    Q_EMIT changed();
}

// The tab is announced after a delay, which gives a settings window opened by the first signal
// time to start listening. The timer belongs to this screen and does not fire once the screen is
// gone; the bus is held weakly for the same wait.
void ConversationScreenModel::openSettingsPage(const QString &tab)
{
    Q_EMIT settingsRequested(tab);
    QPointer<NotificationBus> bus(&m_bus);
    QTimer::singleShot(m_settingsTabDelay, this, [bus, tab] {
        if (bus)
            Q_EMIT bus->updateSettingsTab(tab);
    });
}

void ConversationScreenModel::selectModel(const QString &providerId, const QString &model)
{
    if (!m_state)
        return;
    m_state->setConversationValue(StoredConversation::Model, model);
    const QUuid id = QUuid::fromString(providerId);
    // Text that is not a valid id parses to a null one, which is stored as an empty value instead
    // of an id of zeros.
    m_state->setConversationValue(StoredConversation::ProviderID, id.isNull() ? QVariant() : QVariant(id));
    Q_EMIT changed();
}

// Searches only the messages the store has loaded, and gives null for an unknown id; the callers
// all test for that.
std::shared_ptr<StoredMessage> ConversationScreenModel::findMessage(const QString &messageId) const
{
    if (!m_state)
        return nullptr;
    for (const auto &item : m_state->messagesStore().messages()) {
        if (item.id == messageId)
            return item.message;
    }
    return nullptr;
}

void ConversationScreenModel::deleteMessage(const QString &messageId)
{
    const auto message = findMessage(messageId);
    if (!message)
        return;
    try {
        if (const auto id = message->id()) {
            // One statement: it deletes the row or changes nothing, and the
            // store's lists follow the deletion it announces.
            FetchRequest request = StoredMessage::fetchRequest();
            request.predicate = Predicate::equal("id", *id);
            m_context->batchDelete(request);
        } else {
            // Without an id there is nothing to select the row by, so the object itself is deleted
            // and the save names just this message.
            m_context->deleteObject(*message);
            m_context->save(std::vector<std::shared_ptr<ManagedObject>>{message});
        }
    } catch (...) {
        present(velmora::errorMessage(std::current_exception()));
    }
}

void ConversationScreenModel::copyMessage(const QString &messageId)
{
    const auto message = findMessage(messageId);
    // A message without content leaves the clipboard as it was.
    if (!message || !message->content())
        return;
    QGuiApplication::clipboard()->setText(*message->content());
}

void ConversationScreenModel::shareMessage(const QString &messageId)
{
    const auto message = findMessage(messageId);
    if (!message || !message->content())
        return;
    QUrl mail(QStringLiteral("mailto:"));
    QUrlQuery query;
    // QUrlQuery takes percent sequences in a value as already encoded, so the content is encoded
    // beforehand: "a+b" becomes "a%2Bb", and a literal "%41" does not turn into "A".
    query.addQueryItem(QStringLiteral("body"), QString::fromUtf8(QUrl::toPercentEncoding(*message->content())));
    mail.setQuery(query);
    QDesktopServices::openUrl(mail);
}

void ConversationScreenModel::readAloud(const QString &messageId)
{
    const auto message = findMessage(messageId);
    if (!message || !m_state)
        return;
    StreamingSpeech &tts = m_state->tts();
    // The buffer is emptied before the voice is set, so text left from earlier is not read along
    // with this message.
    tts.clearBuffer();
    tts.configure(m_settings.defaultSpeechVoice(), m_settings.defaultTTSModel().model);
    // A message without content is still passed on, as a row of dots.
    tts.append(message->content().value_or(QStringLiteral("····")));
}

void ConversationScreenModel::stopSpeech()
{
    if (m_state)
        m_state->tts().stop();
}

void ConversationScreenModel::appeared()
{
    if (!m_state)
        return;
    m_state->messagesStore().loadMessages();
    const auto conversation = m_state->conversation();
    // The conversation's own voice comes before the default. readAloud() does not look at it and
    // sets the default voice for a single message.
    const QString voice = conversation && conversation->ttsVoice() ? *conversation->ttsVoice()
                                                                   : m_settings.defaultSpeechVoice();
    m_state->tts().configure(voice, m_settings.defaultTTSModel().model);
}

// Only the speech ends here; a reply in progress is not stopped.
void ConversationScreenModel::disappeared()
{
    stopSpeech();
}

// ---- Notifications ----

bool ConversationScreenModel::claimsLink(const QMap<QString, QString> &link) const
{
    if (!m_state)
        return false;
    const auto id = link.constFind(QStringLiteral("id"));
    // A link that names no chat is claimed by every screen with a state, and the dispatcher then
    // chooses among them.
    if (id == link.constEnd() || id->isEmpty())
        return true;
    // Exactly the upper-case form, of the conversation or of the chat itself.
    const auto conversation = m_state->conversation();
    if (conversation && conversation->id() && uuidText(*conversation->id()) == *id)
        return true;
    // The state's own id lets a link reach a chat that has no stored conversation.
    return uuidText(m_state->id()) == *id;
}

void ConversationScreenModel::messageAdded(QObject *conversation, StoredMessage *message)
{
    if (!m_state || !message)
        return;
    const auto mine = m_state->conversation();
    // A message with a conversation must belong to this screen's own; one without goes only to
    // screens that have none either, such as the casual chat.
    if (conversation ? conversation != mine.get() : mine != nullptr)
        return;
    // The store keeps a shared pointer, so ownership is joined with the existing one. The message
    // must already be held by a shared pointer when it is announced.
    const auto shared = std::static_pointer_cast<StoredMessage>(message->shared_from_this());
    m_state->messagesStore().append(shared);
}

} // namespace velmora
