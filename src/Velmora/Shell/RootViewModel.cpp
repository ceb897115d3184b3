/*
 * Keeps the scene of one window and the chat states behind it in step. Once the window is made,
 * the selecting methods go through setScene(), which replaces the scene, makes the state a new or
 * casual chat needs, hands states left behind to m_running and emits sceneChanged. That signal
 * makes followCurrentState() watch the state now shown, and then raises currentChanged for titles
 * and sidebar rows. Deletion of the conversation shown leads back to startNewChat(), on a later
 * turn of the event loop.
 */
#include "Velmora/Shell/RootViewModel.h"

#include "Foundation/UuidText.h"
#include "Velmora/ConversationState/ConversationState.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Persistence/StoredConversation.h"
#include "Velmora/Preferences/UserSettings.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QTimer>

#include <algorithm>

namespace velmora {

namespace {

// Read once as a window is made, so a later change of the setting affects only windows made
// afterwards.
NavigationScene::Kind initialKind()
{
    return UserSettings::shared().defaultNewChat() == DefaultNewChat::casualChat ? NavigationScene::Kind::casualChat
                                                                                  : NavigationScene::Kind::newChat;
}

} // namespace

RootViewModel::RootViewModel(QObject *parent)
    : RootViewModel(defaultViewContext(), initialKind(), {}, nullptr, parent)
{
}

RootViewModel::RootViewModel(ManagedObjectContext &context, NavigationScene::Kind initial, StateFactory factory,
                             NotificationBus *bus, QObject *parent)
    : QObject(parent), m_context(&context), m_factory(std::move(factory))
{
    // Made whatever the first scene is, so a new-chat state is there before anything asks for it.
    freshNewChatState();
    m_scene = NavigationScene::fixed(initial);
    // The scene was set directly, not through setScene(), so the casual state must be made by hand
    // or chatState() would be null.
    if (initial == NavigationScene::Kind::casualChat)
        m_casualState = makeState(nullptr, false, true);
    NotificationBus &notifications = bus ? *bus : NotificationBus::shared();
    // While another scene is shown, the state is replaced without a signal, as nothing on screen
    // depends on it.
    connect(&notifications, &NotificationBus::startNewConversation, this, [this] {
        freshNewChatState();
        if (m_scene.kind == NavigationScene::Kind::newChat)
            Q_EMIT sceneChanged();
    });
    connect(m_context, &ManagedObjectContext::didSave, this, &RootViewModel::contextDidSave);
    // Slots run in the order they were connected: the new state is already followed when
    // currentChanged goes out.
    connect(this, &RootViewModel::sceneChanged, this, &RootViewModel::followCurrentState);
    connect(this, &RootViewModel::sceneChanged, this, &RootViewModel::currentChanged);
    // No sceneChanged has been emitted yet, so the first state is followed by a direct call.
    followCurrentState();
}

ConversationState *RootViewModel::currentState() const
{
    return qobject_cast<ConversationState *>(chatState());
}

void RootViewModel::followCurrentState()
{
    // Dropping the old connections first keeps a state left behind from signalling for this
    // window, and keeps repeated calls from doubling the signals. Disconnecting an empty
    // connection is harmless.
    disconnect(m_stateConnection);
    disconnect(m_conversationConnection);
    disconnect(m_deletionConnection);
    ConversationState *state = currentState();
    if (!state)
        return;
    // Run once now and again at each conversationChanged, because a new chat has no conversation
    // until its first message stores one.
    const auto followConversation = [this, state] {
        disconnect(m_conversationConnection);
        if (const auto &conversation = state->conversation())
            m_conversationConnection =
                connect(conversation.get(), &ManagedObject::valueChanged, this, [this](int attribute) {
                    if (!StoredConversation::stampsLastMessage(attribute))
                        Q_EMIT currentChanged();
                });
    };
    followConversation();
    m_stateConnection = connect(state, &ConversationState::conversationChanged, this, [this, followConversation] {
        followConversation();
        Q_EMIT currentChanged();
    });
    // Queued: starting a new chat drops the state, which is still at work
    // when it announces the deletion.
    m_deletionConnection = connect(
        state, &ConversationState::conversationDeleted, this,
        [this, guarded = QPointer<ConversationState>(state)] {
            // A call already queued still arrives after a disconnect. By then the state may be
            // destroyed, another one may be shown, or it may have a conversation again; in each
            // case the window is left as it is.
            if (guarded && guarded == currentState() && !guarded->conversation())
                startNewChat();
        },
        Qt::QueuedConnection);
}

void RootViewModel::contextDidSave(const ContextChanges &changes)
{
    // A chat's state announces the deletion of its conversation itself; a
    // conversation opened by id is followed here.
    if (changes.deleted.empty() || m_scene.kind != NavigationScene::Kind::conversation)
        return;
    // Copied, because the timer below compares it with whatever the scene has become by then.
    const QUuid shown = m_scene.conversationId;
    const bool gone = std::any_of(changes.deleted.begin(), changes.deleted.end(), [&](const auto &object) {
        // The deleted objects can be of other types; for those the cast gives null and they are
        // passed over.
        const auto *conversation = dynamic_cast<const StoredConversation *>(object.get());
        return conversation && conversation->id() == shown;
    });
    if (!gone)
        return;
    // A real new chat: an empty screen whose first message creates a
    // conversation. On the next turn, as for a chat's state: the screen's
    // state is still at work on this very save.
    QTimer::singleShot(0, this, [this, shown] {
        // The user may have moved to another scene before this turn; only a window still showing
        // the deleted conversation is reset.
        if (m_scene.kind == NavigationScene::Kind::conversation && m_scene.conversationId == shown)
            startNewChat();
    });
}

RootViewModel::~RootViewModel() = default;

// The flags in use are: new chat (null, true, false), casual chat (null, false, true), stored chat
// (conversation, true, false).
std::shared_ptr<ConversationState> RootViewModel::makeState(std::shared_ptr<StoredConversation> conversation,
                                                            bool autoCreate, bool casual) const
{
    std::shared_ptr<ConversationState> state =
        m_factory ? m_factory(std::move(conversation), autoCreate, casual)
                  : std::make_shared<ConversationState>(std::move(conversation), *m_context, autoCreate, casual);
    // The shared pointers own the state. It has no QObject parent here, and the script engine may
    // collect such objects when they reach it, so ownership is pinned to C++.
    if (state)
        QJSEngine::setObjectOwnership(state.get(), QJSEngine::CppOwnership);
    return state;
}

void RootViewModel::freshNewChatState()
{
    // The member already holds the new state when keep() receives the old one, which may still be
    // streaming a reply. On the first call the old one is null.
    m_running.keep(std::exchange(m_newChatState, makeState(nullptr, true, false)));
}

void RootViewModel::setScene(NavigationScene scene)
{
    // Chats opened from the sidebar's rows say which list they came from.
    if (scene.kind != NavigationScene::Kind::chat)
        m_selectedSection.clear();
    // Both flags are worked out before m_scene is overwritten. Going from translation to new chat
    // gives true and an empty chat; new chat to new chat gives false.
    const bool enteringNewChat =
        scene.kind == NavigationScene::Kind::newChat && m_scene.kind != NavigationScene::Kind::newChat;
    const bool enteringCasual =
        scene.kind == NavigationScene::Kind::casualChat && m_scene.kind != NavigationScene::Kind::casualChat;
    // Equality goes by id alone, so the pointers are compared as well: another state object for
    // the same chat still replaces the one shown.
    if (scene == m_scene && scene.state == m_scene.state)
        return;
    // Taken out before the assignment, which could otherwise drop the last reference to a chat
    // still at work.
    std::shared_ptr<ConversationState> left = std::move(m_scene.state);
    m_scene = std::move(scene);
    if (left != m_scene.state)
        m_running.keep(std::move(left));
    // The states must be in place before sceneChanged, since sceneKey() and chatState() read them
    // in answer to it.
    if (enteringNewChat)
        freshNewChatState();
    // A casual state lives here only while its scene is shown: entering makes one, and any other
    // scene hands it over.
    if (enteringCasual)
        m_running.keep(std::exchange(m_casualState, makeState(nullptr, false, true)));
    else if (m_scene.kind != NavigationScene::Kind::casualChat)
        m_running.keep(std::exchange(m_casualState, nullptr));
    Q_EMIT sceneChanged();
}

QString RootViewModel::sceneKey() const
{
    // The ids make a screen rebuild though its kind stays the same: a second New Chat changes the
    // id after "newChat:", and so the key.
    switch (m_scene.kind) {
    case NavigationScene::Kind::chat:
        // A different state object is a different screen, even with one id.
        return QStringLiteral("chat:%1:%2").arg(m_scene.identity().toString()).arg(quintptr(m_scene.state.get()));
    case NavigationScene::Kind::conversation:
        return QStringLiteral("conversation:") + m_scene.conversationId.toString();
    case NavigationScene::Kind::newChat:
        return QStringLiteral("newChat:") + (m_newChatState ? m_newChatState->id().toString() : QString());
    default:
        return NavigationScene::caseName(m_scene.kind);
    }
}

QObject *RootViewModel::chatState() const
{
    switch (m_scene.kind) {
    case NavigationScene::Kind::chat:
        return m_scene.state.get();
    case NavigationScene::Kind::newChat:
        return m_newChatState.get();
    case NavigationScene::Kind::casualChat:
        return m_casualState.get();
    default:
        // A conversation scene has no state here, which is why contextDidSave() watches for its
        // deletion.
        return nullptr;
    }
}

QString RootViewModel::conversationId() const
{
    // Stays empty for a new chat even after its first message stored a conversation;
    // currentConversationId() covers that case.
    QUuid id;
    if (m_scene.kind == NavigationScene::Kind::conversation)
        id = m_scene.conversationId;
    else if (m_scene.kind == NavigationScene::Kind::chat && m_scene.state && m_scene.state->conversation())
        id = m_scene.state->conversation()->id().value_or(QUuid());
    return id.isNull() ? QString() : uuidText(id);
}

QString RootViewModel::detailTitle() const
{
    switch (m_scene.kind) {
    case NavigationScene::Kind::chat:
        if (m_scene.state && m_scene.state->conversation())
            return m_scene.state->conversation()->displayTitle();
        return tr("New Chat");
    case NavigationScene::Kind::conversation:
        // Looked up at each read. A conversation no longer found shows as a new chat, which is
        // what the window turns into next.
        if (auto conversation = StoredConversation::withId(*m_context, m_scene.conversationId))
            return conversation->displayTitle();
        return tr("New Chat");
    case NavigationScene::Kind::casualChat:
        return tr("Casual Chat");
    case NavigationScene::Kind::newChat:
        // Once the first message stored the conversation, its title.
        if (m_newChatState && m_newChatState->conversation())
            return m_newChatState->conversation()->displayTitle();
        return tr("New Chat");
    case NavigationScene::Kind::imageGeneration:
        return tr("Image Generation");
    case NavigationScene::Kind::translation:
        return tr("Translation");
    }
    return {};
}

void RootViewModel::selectFixed(SceneKind kind)
{
    // These two need a state or an id, which a bare kind cannot give.
    if (kind == Chat || kind == Conversation)
        return;
    // The cast relies on SceneKind and NavigationScene::Kind listing their values in the same
    // order: CasualChat and casualChat are both 2. A new kind must go into both at the same place.
    setScene(NavigationScene::fixed(NavigationScene::Kind(kind)));
}

void RootViewModel::selectChat(const QString &conversationId, const QString &section)
{
    auto conversation = StoredConversation::withId(*m_context, QUuid::fromString(conversationId));
    // Leaves the scene and the section untouched when nothing is found.
    if (!conversation)
        return;
    const QString before = m_selectedSection;
    // Set before setScene(), which emits currentChanged on the way and leaves the section alone
    // for a chat.
    m_selectedSection = section;
    const NavigationScene previous = m_scene;
    setScene(NavigationScene::chat(makeState(conversation, true, false)));
    if (m_selectedSection != before && m_scene == previous)
        Q_EMIT currentChanged(); // the same chat, now from another list
}

void RootViewModel::openConversation(const QString &conversationId)
{
    const QUuid id = QUuid::fromString(conversationId);
    // Text that is no UUID parses to null and is ignored.
    if (!id.isNull())
        setScene(NavigationScene::conversation(id));
}

void RootViewModel::startNewChat()
{
    freshNewChatState();
    // setScene() would return early for an equal scene, so the fresh state is announced directly.
    if (m_scene.kind == NavigationScene::Kind::newChat)
        Q_EMIT sceneChanged();
    else
        setScene(NavigationScene::fixed(NavigationScene::Kind::newChat));
}

QString RootViewModel::currentConversationId() const
{
    QUuid id;
    if (m_scene.kind == NavigationScene::Kind::conversation) {
        id = m_scene.conversationId;
    } else if (ConversationState *state = currentState()) {
        // A state can still hold its deleted conversation until the queued new chat starts; its id
        // must not be reported meanwhile.
        if (state->conversation() && !state->conversation()->isDeleted())
            id = state->conversation()->id().value_or(QUuid());
    }
    return id.isNull() ? QString() : uuidText(id);
}

bool RootViewModel::isCurrent(SceneKind kind, const QString &conversationId) const
{
    const QString current = currentConversationId();
    // Compared as UUIDs, not as text, so letter case and braces make no difference.
    if (kind == Chat || kind == Conversation) {
        // A stored conversation is current however it was opened (a new
        // chat's first message makes one).
        return !current.isEmpty() && QUuid::fromString(current) == QUuid::fromString(conversationId);
    }
    // Relies on the two enums sharing their order, as selectFixed() does.
    if (int(kind) != int(m_scene.kind))
        return false;
    // The new chat entry stands for an empty chat only: once its first
    // message stored a conversation, that conversation's row is the current one.
    return kind != NewChat || current.isEmpty();
}

} // namespace velmora
