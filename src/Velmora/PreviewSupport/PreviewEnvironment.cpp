/*
 * Builds one set of stand-alone services and lends it to the chats and input bars made from it.
 * The constructor wires settings, credentials, bus and tools together bottom up; newChat() and
 * newInputBar() then pass raw pointers to them, filling the remaining hooks with stubs that return
 * empty results. The environment must therefore outlive what it makes, which shared() provides for
 * by keeping one instance until the process exits.
 */
#include "Velmora/PreviewSupport/PreviewEnvironment.h"

#include "Velmora/Caches/ObjectCache.h"
#include "Velmora/ChatInputBar/BottomBarModel.h"
#include "Velmora/ConversationState/ConversationState.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/StoredConversation.h"
#include "Velmora/Providers/LLMRouter.h"
#include "Velmora/Preferences/Credentials.h"
#include "Velmora/Preferences/SecretStore.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/UserSettings.h"
#include "Velmora/Speech/SpeechRecorder.h"

namespace velmora::preview {

// Refuses the microphone, so a preview's mic button never starts a recording
// (nor, behind it, a transcription).
class NoMicrophone : public SpeechRecorder {
public:
    bool hasRecorder() const override { return false; }
    // Answers before returning, so a caller must be ready for its callback to run inside the
    // request.
    void requestMicrophonePermission(std::function<void(bool)> answer) override { answer(false); }
    std::shared_ptr<RecordingSubscription> startRecording(std::optional<int>, FileHandler, CompletionHandler) override
    {
        return nullptr;
    }
    void stopRecording() override {}
};

PreviewEnvironment &PreviewEnvironment::shared()
{
    static PreviewEnvironment environment;
    return environment;
}

PreviewEnvironment::PreviewEnvironment()
{
    // The order matters: Credentials takes the secret store and both settings stores, and
    // UserSettings takes the credentials, so each must exist before it is dereferenced here. m_dir
    // is declared ahead of them all, so the folder is there before the files and is removed after
    // the stores are gone.
    m_shared = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("shared.sqlite")));
    m_standard = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("standard.sqlite")));
    m_secrets = std::make_unique<InMemorySecretStore>();
    m_credentials = std::make_unique<Credentials>(m_secrets.get(), *m_shared, *m_standard);
    m_settings = std::make_unique<UserSettings>(*m_standard, *m_shared, *m_credentials,
                                                [] { return QStringLiteral("gpt-4o"); });
    m_bus = std::make_unique<NotificationBus>();
    // Made before the tool service, which is given a raw pointer to it.
    m_toolCache = std::make_unique<ToolService::ToolListCache>(std::nullopt, MemoryConfig{});
    m_tools = std::make_unique<ToolService>(m_toolCache.get());
    m_microphone = std::make_unique<NoMicrophone>();
}

// Defined in this file because the unique_ptr members need the complete types to delete them. The
// tool service is dropped first, while its cache and the other services still exist.
PreviewEnvironment::~PreviewEnvironment()
{
    m_tools.reset();
}

std::unique_ptr<ConversationState> PreviewEnvironment::newChat(std::shared_ptr<StoredConversation> conversation,
                                                              ManagedObjectContext &context,
                                                              bool autoCreateConversation, bool loadCasualChat)
{
    // The pointers are borrowed; the chat gets no ownership of the settings, tools or bus.
    ConversationServices services;
    services.userSettings = m_settings.get();
    services.toolService = m_tools.get();
    services.bus = m_bus.get();
    // No provider, so no client: whatever a preview's bar is asked to do, it
    // reaches no server (the sample team included).
    services.loadRouter = [] { return LLMRouter::empty(); };
    services.makeClient = [](const LLMProvider &) { return std::shared_ptr<LLMClient>(); };
    return std::make_unique<ConversationState>(std::move(conversation), context, autoCreateConversation,
                                               loadCasualChat, services);
}

std::unique_ptr<BottomBarModel> PreviewEnvironment::newInputBar()
{
    BottomBarModel::Services services;
    services.scene = &m_scene;
    services.toolService = m_tools.get();
    // Captures this, so the bar may ask about capabilities only while the environment lives.
    services.capabilities = [this](const QString &vendor, const QString &model, ModelCapabilityName capability) {
        return m_capabilities.supports(vendor, model, capability);
    };
    services.mic.recorder = m_microphone.get();
    // The method always reads as "whisper", and choosing another is discarded.
    services.mic.method = {[] { return QStringLiteral("whisper"); }, [](const QString &) {}};
    services.mic.language = [] { return QString(); };
    // No URL for a stored image and no files from the chooser: the bar sees the same results as
    // when nothing was saved or picked.
    services.imageStore = [](const QImage &) -> std::optional<QUrl> { return std::nullopt; };
    services.chooseImageFiles = [] { return QList<QUrl>(); };
    return std::make_unique<BottomBarModel>(services);
}

} // namespace velmora::preview
