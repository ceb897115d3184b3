#pragma once

// The state of one main window: which destination the detail area shows and
// the state of its new-chat screen. The sidebar writes the scene; every entry
// into the new chat starts an empty chat, and so do the New Chat command and
// the startNewConversation announcement. A chat left while it still works
// (a reply streaming, its title on the way) goes on to its end. When the
// conversation shown is
// deleted (here or in another window), the window starts a new chat: nothing
// is ever written into a conversation that is gone.

#include "Velmora/ConversationState/RunningChats.h"
#include "Velmora/Shell/NavigationScene.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace velmora {

class StoredConversation;
class ManagedObjectContext;
struct ContextChanges;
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
    Q_PROPERTY(QString detailTitle READ detailTitle NOTIFY currentChanged)
    // The id of the stored conversation shown, whatever the scene (a new chat
    // once its first message created it); empty when none.
    Q_PROPERTY(QString currentConversationId READ currentConversationId NOTIFY currentChanged)
    // The sidebar section whose row opened the chat shown ("prompts",
    // "recent", "archived"); empty when it was opened another way.
    Q_PROPERTY(QString selectedSection READ selectedSection NOTIFY currentChanged)

public:
    enum SceneKind { Chat, Conversation, CasualChat, NewChat, ImageGeneration, Translation };
    Q_ENUM(SceneKind)

    // Makes the state of a chat: conversation (null for a new or casual chat),
    // autoCreateConversation, loadCasualChat.
    using StateFactory =
        std::function<std::shared_ptr<ConversationState>(std::shared_ptr<StoredConversation>, bool, bool)>;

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
    std::shared_ptr<ConversationState> makeState(std::shared_ptr<StoredConversation> conversation, bool autoCreate,
                                                 bool casual) const;

    SceneKind sceneKind() const { return SceneKind(m_scene.kind); }
    QString sceneKey() const;
    QObject *chatState() const;
    QString conversationId() const;
    QString detailTitle() const;
    QString currentConversationId() const;
    QString selectedSection() const { return m_selectedSection; }

    // The fixed destinations (NewChat, Translation, ImageGeneration, CasualChat).
    Q_INVOKABLE void selectFixed(SceneKind kind);
    // A stored conversation as an open chat with a state of its own; the
    // section is the sidebar's list whose row was clicked.
    Q_INVOKABLE void selectChat(const QString &conversationId, const QString &section = QString());
    // A stored conversation by id (prompt creation, links).
    Q_INVOKABLE void openConversation(const QString &conversationId);
    // The New Chat command: a fresh new-chat state, then the new-chat scene.
    Q_INVOKABLE void startNewChat();
    // Whether a row of the sidebar stands for the current scene.
    Q_INVOKABLE bool isCurrent(SceneKind kind, const QString &conversationId = QString()) const;

Q_SIGNALS:
    void sceneChanged();
    // The scene, or the stored conversation it shows (created, renamed), changed.
    void currentChanged();

private:
    void freshNewChatState();
    // Follows the state shown: its conversation being created, renamed or deleted.
    void followCurrentState();
    void contextDidSave(const ContextChanges &changes);
    ConversationState *currentState() const;

    ManagedObjectContext *m_context;
    StateFactory m_factory;
    RunningChats m_running;
    NavigationScene m_scene;
    std::shared_ptr<ConversationState> m_newChatState;
    std::shared_ptr<ConversationState> m_casualState;
    QString m_selectedSection;
    QMetaObject::Connection m_stateConnection;
    QMetaObject::Connection m_conversationConnection;
    QMetaObject::Connection m_deletionConnection;
};

} // namespace velmora
