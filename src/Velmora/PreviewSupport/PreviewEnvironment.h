#pragma once

// What a preview's real screens run on besides the sample records: settings
// in a temporary folder of their own, secrets in memory, a notification bus,
// a tool service with no tools, the built-in model capabilities (not the
// user's cached catalogue), the window choices of one preview window and no
// microphone (a preview records nothing).
// Chats made here have no provider at all: nothing they do can send a
// request. Main thread only.

#include "Velmora/ChatInputBar/SceneStorage.h"
#include "Velmora/Models/ModelCapabilityService.h"
#include "Velmora/Tools/ToolService.h"

#include <QTemporaryDir>

#include <memory>

namespace velmora {

class BottomBarModel;
class StoredConversation;
class ConversationState;
class Credentials;
class InMemorySecretStore;
class ManagedObjectContext;
class NotificationBus;
class SettingsStore;
class UserSettings;

namespace preview {

class NoMicrophone;

class PreviewEnvironment {
public:
    static PreviewEnvironment &shared();
    PreviewEnvironment();
    ~PreviewEnvironment();
    PreviewEnvironment(const PreviewEnvironment &) = delete;
    PreviewEnvironment &operator=(const PreviewEnvironment &) = delete;

    UserSettings &settings() const { return *m_settings; }
    const ModelCapabilityService &capabilities() const { return m_capabilities; }

    // A chat over conversation (none: a new one) in context, with no provider.
    std::unique_ptr<ConversationState> newChat(std::shared_ptr<StoredConversation> conversation,
                                               ManagedObjectContext &context, bool autoCreateConversation,
                                               bool loadCasualChat);
    // An input bar with no microphone, image store or file chooser behind it.
    std::unique_ptr<BottomBarModel> newInputBar();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<SettingsStore> m_shared;
    std::unique_ptr<SettingsStore> m_standard;
    std::unique_ptr<InMemorySecretStore> m_secrets;
    std::unique_ptr<Credentials> m_credentials;
    std::unique_ptr<UserSettings> m_settings;
    std::unique_ptr<NotificationBus> m_bus;
    std::unique_ptr<ToolService::ToolListCache> m_toolCache;
    std::unique_ptr<ToolService> m_tools;
    SceneStorage m_scene;
    ModelCapabilityService m_capabilities;
    std::unique_ptr<NoMicrophone> m_microphone;
};

} // namespace preview
} // namespace velmora
