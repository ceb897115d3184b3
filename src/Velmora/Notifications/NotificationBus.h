#pragma once

// The application's one notification bus. Components that hold no reference to
// each other announce events here: the store managers announce saved and
// deleted providers and MCP servers, the conversation state a created
// conversation and every change of a streaming reply, the tool runner a
// finished tool call, and several screens ask the settings window for a page.
//
// Every name has its own typed signal carrying what the name carries. Delivery
// is synchronous on the posting thread (direct connections from the main
// thread), so every observer has run when the emitting call returns. Handlers
// must tolerate a null object and ignore payloads of an unexpected type.
//
// The bus knows the store's row classes only by name, so it depends on nothing;
// whoever needs a pointer type in a queued connection or a QSignalSpy registers
// it where the class is complete (the store does so when it opens).

#include <QMap>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QVariant>

namespace velmora {

class StoredConversation;
class StoredMessage;
class StoredMCPServer;
class StoredProvider;

class NotificationBus : public QObject {
    Q_OBJECT
public:
    explicit NotificationBus(QObject *parent = nullptr);

    // The bus of this process. Created on first use; tests may install their own.
    static NotificationBus &shared();
    // Makes bus the shared one (nullptr restores the built-in instance). The
    // caller keeps ownership and must reset it before destroying the bus.
    static void setShared(NotificationBus *bus);

Q_SIGNALS:
    // A message of an autocompletion exchange was stored in conversation (both
    // may be null for the casual chat).
    void newConversationMessage(velmora::StoredConversation *conversation, velmora::StoredMessage *message);
    // The rendered view of a message grew taller than its largest height so far.
    void messageViewHeightChange(const QUuid &messageId);
    // The content of a streaming assistant reply changed.
    void messageUpdated(velmora::StoredMessage *message);
    void autoCompleteServiceEnabledStatusDidChange();
    // A link asked to send a message; entries "message" and, when the link named
    // a conversation, "id" (upper-case canonical UUID text).
    void receiveUrlSchema(const QMap<QString, QString> &link);
    // Asks the settings window to show a page; tab holds a value of the settings
    // window's tab enumeration.
    void updateSettingsTab(const QVariant &tab);
    void deselectSettingsProvider();
    void startNewConversation();
    // The conversation state (a QObject) that stored a new conversation.
    void newConversationCreated(QObject *conversationState);
    void newConversationTitleChanged(const QString &title);
    // A tool call ran; the tool message row carries its status.
    void toolCallFinished(velmora::StoredMessage *toolMessage);

    // Store announcements: pre-delete once per row before it is deleted;
    // post-delete once per row after the save that removed it succeeded;
    // post-save after the save succeeded. A failed save posts no post-name.
    void mcpServerPreDelete(velmora::StoredMCPServer *server);
    void mcpServerPostDelete(velmora::StoredMCPServer *server);
    void mcpServerPostSave(velmora::StoredMCPServer *server);
    void providerPreDelete(velmora::StoredProvider *provider);
    void providerPostDelete(velmora::StoredProvider *provider);
    void providerPostSave(velmora::StoredProvider *provider);
};

} // namespace velmora
