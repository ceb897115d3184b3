#pragma once

// The state of one main window: which destination the detail area shows and
// the state of its new-chat screen. The sidebar writes the scene; every entry
// into the new chat starts an empty chat, and so do the New Chat command and
// the startNewConversation announcement.

#include "Velmora/Shell/NavigationScene.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace velmora {

class CDConversation;
class ManagedObjectContext;
class NotificationBus;

class RootViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(SceneKind sceneKind READ sceneKind NOTIFY sceneChanged)
    // Changes whenever the detail screen must be built afresh.
    Q_PROPERTY(QString sceneKey READ sceneKey NOTIFY sceneChanged)
    // The ConversationState of the chat shown (chat, new chat, casual chat); null otherwise.
    Q_PROPERTY(QObject *chatState READ chatState NOTIFY sceneChanged)
    // The stored conversation's id (conversation scenes and chats of a stored conversation).
    Q_PROPERTY(QString conversationId READ conversationId NOTIFY sceneChanged)
    Q_PROPERTY(QString detailTitle READ detailTitle NOTIFY sceneChanged)

public:
    enum SceneKind { Chat, Conversation, CasualChat, NewChat, ImageGeneration, Translation };
    Q_ENUM(SceneKind)

    // Makes the state of a chat: conversation (null for a new or casual chat),
    // autoCreateConversation, loadCasualChat.
    using StateFactory =
        std::function<std::shared_ptr<ConversationState>(std::shared_ptr<CDConversation>, bool, bool)>;

    // Over the application's store, settings and bus.
    explicit RootViewModel(QObject *parent = nullptr);
    RootViewModel(ManagedObjectContext &context, NavigationScene::Kind initial, StateFactory factory,
                  NotificationBus *bus, QObject *parent = nullptr);
    ~RootViewModel() override;

    const NavigationScene &scene() const { return m_scene; }
    void setScene(NavigationScene scene);
    ManagedObjectContext &context() const { return *m_context; }
    const std::shared_ptr<ConversationState> &currentConversationState() const { return m_newChatState; }
    // The casual chat's state while the casual chat is shown.
    const std::shared_ptr<ConversationState> &casualState() const { return m_casualState; }
    std::shared_ptr<ConversationState> makeState(std::shared_ptr<CDConversation> conversation, bool autoCreate,
                                                 bool casual) const;

    SceneKind sceneKind() const { return SceneKind(m_scene.kind); }
    QString sceneKey() const;
    QObject *chatState() const;
    QString conversationId() const;
    QString detailTitle() const;

    // The fixed destinations (NewChat, Translation, ImageGeneration, CasualChat).
    Q_INVOKABLE void selectFixed(SceneKind kind);
    // A stored conversation as an open chat with a state of its own.
    Q_INVOKABLE void selectChat(const QString &conversationId);
    // A stored conversation by id (prompt creation, links).
    Q_INVOKABLE void openConversation(const QString &conversationId);
    // The New Chat command: a fresh new-chat state, then the new-chat scene.
    Q_INVOKABLE void startNewChat();
    // Whether a row of the sidebar stands for the current scene.
    Q_INVOKABLE bool isCurrent(SceneKind kind, const QString &conversationId = QString()) const;

Q_SIGNALS:
    void sceneChanged();

private:
    void freshNewChatState();

    ManagedObjectContext *m_context;
    StateFactory m_factory;
    NavigationScene m_scene;
    std::shared_ptr<ConversationState> m_newChatState;
    std::shared_ptr<ConversationState> m_casualState;
};

} // namespace velmora
