#pragma once

// A sample conversation for the chat screen's gallery pages: an in-memory
// store holding a question, a reply with reasoning, a formula, code and cited
// sources, a reply that ran a tool, a new-session separator and a short
// exchange after it, and input bars under it. Nothing of the user's is read
// or written.

#include "Velmora/ChatInputBar/BottomBarModel.h"
#include "Velmora/ChatInputBar/SceneStorage.h"
#include "Velmora/ChatScreen/WhisperLoadingMessage.h"
#include "Velmora/Tools/ToolService.h"

#include <QObject>
#include <QTemporaryDir>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace velmora {

class ConversationState;
class Credentials;
class InMemorySecretStore;
class NotificationBus;
class PersistenceController;
class SettingsStore;
class UserSettings;

class ChatSample : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QObject *conversationState READ conversationState CONSTANT)

public:
    explicit ChatSample(QObject *parent = nullptr);
    ~ChatSample() override;

    QObject *conversationState() const;
    // An input bar for a page, over the sample's tools and window choices.
    Q_INVOKABLE velmora::BottomBarModel *newInputBar();
    // A recorded voice message being transcribed, or one whose transcription failed.
    Q_INVOKABLE velmora::WhisperLoadingMessage *newVoiceMessage(bool failed);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<SettingsStore> m_shared;
    std::unique_ptr<SettingsStore> m_standard;
    std::unique_ptr<InMemorySecretStore> m_secrets;
    std::unique_ptr<Credentials> m_credentials;
    std::unique_ptr<UserSettings> m_settings;
    std::unique_ptr<NotificationBus> m_bus;
    std::unique_ptr<PersistenceController> m_store;
    std::unique_ptr<ToolService::ToolListCache> m_toolCache;
    std::unique_ptr<ToolService> m_tools;
    SceneStorage m_scene;
    std::shared_ptr<ConversationState> m_state;
};

} // namespace velmora
