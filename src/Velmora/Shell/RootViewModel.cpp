#include "Velmora/Shell/RootViewModel.h"

#include "Velmora/ConversationState/ConversationState.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/CDConversation.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Preferences/UserSettings.h"

#include <QCoreApplication>
#include <QJSEngine>

namespace velmora {

namespace {

std::shared_ptr<CDConversation> findConversation(ManagedObjectContext &context, const QUuid &id)
{
    if (id.isNull())
        return nullptr;
    FetchRequest request = CDConversation::fetchRequest();
    request.predicate = Predicate::equal("id", id);
    try {
        return context.fetchFirst<CDConversation>(request);
    } catch (const std::exception &) {
        return nullptr;
    }
}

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
    freshNewChatState();
    m_scene = NavigationScene::fixed(initial);
    if (initial == NavigationScene::Kind::casualChat)
        m_casualState = makeState(nullptr, false, true);
    NotificationBus &notifications = bus ? *bus : NotificationBus::shared();
    connect(&notifications, &NotificationBus::startNewConversation, this, [this] {
        freshNewChatState();
        if (m_scene.kind == NavigationScene::Kind::newChat)
            Q_EMIT sceneChanged();
    });
}

RootViewModel::~RootViewModel() = default;

std::shared_ptr<ConversationState> RootViewModel::makeState(std::shared_ptr<CDConversation> conversation,
                                                            bool autoCreate, bool casual) const
{
    std::shared_ptr<ConversationState> state =
        m_factory ? m_factory(std::move(conversation), autoCreate, casual)
                  : std::make_shared<ConversationState>(std::move(conversation), *m_context, autoCreate, casual);
    if (state)
        QJSEngine::setObjectOwnership(state.get(), QJSEngine::CppOwnership);
    return state;
}

void RootViewModel::freshNewChatState()
{
    m_newChatState = makeState(nullptr, true, false);
}

void RootViewModel::setScene(NavigationScene scene)
{
    const bool enteringNewChat =
        scene.kind == NavigationScene::Kind::newChat && m_scene.kind != NavigationScene::Kind::newChat;
    const bool enteringCasual =
        scene.kind == NavigationScene::Kind::casualChat && m_scene.kind != NavigationScene::Kind::casualChat;
    if (scene == m_scene && scene.state == m_scene.state)
        return;
    m_scene = std::move(scene);
    if (enteringNewChat)
        freshNewChatState();
    if (enteringCasual)
        m_casualState = makeState(nullptr, false, true);
    else if (m_scene.kind != NavigationScene::Kind::casualChat)
        m_casualState.reset();
    Q_EMIT sceneChanged();
}

QString RootViewModel::sceneKey() const
{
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
        return nullptr;
    }
}

QString RootViewModel::conversationId() const
{
    QUuid id;
    if (m_scene.kind == NavigationScene::Kind::conversation)
        id = m_scene.conversationId;
    else if (m_scene.kind == NavigationScene::Kind::chat && m_scene.state && m_scene.state->conversation())
        id = m_scene.state->conversation()->id().value_or(QUuid());
    return id.isNull() ? QString() : id.toString(QUuid::WithoutBraces).toUpper();
}

QString RootViewModel::detailTitle() const
{
    switch (m_scene.kind) {
    case NavigationScene::Kind::chat:
        if (m_scene.state && m_scene.state->conversation())
            return m_scene.state->conversation()->displayTitle();
        return tr("New Chat");
    case NavigationScene::Kind::conversation:
        if (auto conversation = findConversation(*m_context, m_scene.conversationId))
            return conversation->displayTitle();
        return tr("New Chat");
    case NavigationScene::Kind::casualChat:
        return tr("Casual Chat");
    case NavigationScene::Kind::newChat:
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
    if (kind == Chat || kind == Conversation)
        return;
    setScene(NavigationScene::fixed(NavigationScene::Kind(kind)));
}

void RootViewModel::selectChat(const QString &conversationId)
{
    auto conversation = findConversation(*m_context, QUuid::fromString(conversationId));
    if (!conversation)
        return;
    setScene(NavigationScene::chat(makeState(conversation, true, false)));
}

void RootViewModel::openConversation(const QString &conversationId)
{
    const QUuid id = QUuid::fromString(conversationId);
    if (!id.isNull())
        setScene(NavigationScene::conversation(id));
}

void RootViewModel::startNewChat()
{
    freshNewChatState();
    if (m_scene.kind == NavigationScene::Kind::newChat)
        Q_EMIT sceneChanged();
    else
        setScene(NavigationScene::fixed(NavigationScene::Kind::newChat));
}

bool RootViewModel::isCurrent(SceneKind kind, const QString &conversationId) const
{
    if (int(kind) != int(m_scene.kind))
        return false;
    if (kind == Chat || kind == Conversation)
        return !m_scene.identity().isNull() && m_scene.identity() == QUuid::fromString(conversationId);
    return true;
}

} // namespace velmora
