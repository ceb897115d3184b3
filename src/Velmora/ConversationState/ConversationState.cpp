/*
 * Holds one chat's observable state, tying a stored conversation to the message store, settings,
 * tools and notification bus. Derived values such as the model, provider and context limit are
 * worked out on each call, from the conversation when there is one and otherwise from the user's
 * defaults. Setters store first and signal afterwards, so a slot that reads the chat back sees the
 * new value. Saves of the view context come in through contextDidSave(), which detaches the chat
 * once its conversation is among the deleted objects. createConversation() goes the other way: it
 * stores a row, attaches it and then announces it on the bus.
 */
#include "Velmora/ConversationState/ConversationState.h"

#include "Foundation/Error.h"
#include "Foundation/HeapRelease.h"
#include "LLMClients/LLMClient.h"
#include "Velmora/AppShell/PlatformHelpers.h"
#include "Velmora/ConversationState/ConversationLogger.h"
#include "Velmora/ConversationState/ConversationMessageStore.h"
#include "Velmora/ConversationState/StreamingSpeech.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/ConversationManager.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/StoreError.h"
#include "Velmora/Persistence/StoredMessage.h"
#include "Velmora/Preferences/UserSettings.h"
#include "Velmora/Providers/LLMRouter.h"
#include "Velmora/Tools/ToolService.h"

namespace velmora {

// The initializers rely on the order in which the header declares the members: m_id reads the
// conversation parameter before it is moved into m_conversation, and the service references are
// taken from m_services, not from the moved parameter. Reordering those declarations would read
// moved-from objects.
ConversationState::ConversationState(std::shared_ptr<StoredConversation> conversation, ManagedObjectContext &viewContext,
                                     bool autoCreateConversation, bool loadCasualChat, ConversationServices services,
                                     QObject *parent)
    : QObject(parent),
      m_id(conversation && conversation->id() ? *conversation->id() : QUuid::createUuid()),
      m_conversation(std::move(conversation)), m_viewContext(viewContext),
      m_autoCreateConversation(autoCreateConversation), m_loadCasualChat(loadCasualChat),
      m_services(std::move(services)),
      m_userSettings(m_services.userSettings ? *m_services.userSettings : UserSettings::shared()),
      m_toolService(m_services.toolService ? *m_services.toolService : ToolService::shared()),
      m_bus(m_services.bus ? *m_services.bus : NotificationBus::shared()),
      m_messagesStore(new ConversationMessageStore(m_conversation, viewContext, loadCasualChat, &m_userSettings, this)),
      m_tts(StreamingSpeech::make())
{
    // The field list value-initializes every member, which would leave the edit mode at the first
    // enumerator, title. It is assigned directly, so no change signal is sent.
    m_editMode = EditMode::none;
    connect(&m_bus, &NotificationBus::toolCallFinished, this, &ConversationState::toolCallFinished);
    connect(m_messagesStore, &ConversationMessageStore::saveFailed, this, [this](const QString &message) {
        setErrorMessage(message);
        setShowError(true);
    });
    connect(&m_viewContext, &ManagedObjectContext::didSave, this, &ConversationState::contextDidSave);
}

// Matches by object identity, not by id. It must return after the match, because m_conversation is
// null from then on.
void ConversationState::contextDidSave(const ContextChanges &changes)
{
    if (!m_conversation)
        return;
    for (const auto &object : changes.deleted) {
        if (object.get() == m_conversation.get()) {
            forgetDeletedConversation();
            return;
        }
    }
}

void ConversationState::forgetDeletedConversation()
{
    // Its reply has nowhere to go: the rows went with the conversation.
    stop();
    m_messagesStore->forgetConversation();
    setConversation(nullptr);
    Q_EMIT conversationDeleted();
}

ConversationState::~ConversationState()
{
    // A running reply notices at its next step that the chat is gone, keeps
    // what it has and stops; the network transfer behind it stops with it.
    if (m_sendStop)
        m_sendStop->request_stop();
    // A closed chat's messages, rows and views go with it.
    heaprelease::soon();
}

// The equality check also ends feedback loops: a slot that writes the same value back causes no
// second signal.
#define VELMORA_CONVERSATION_STATE_SETTER(Type, name, setter)                                                          \
    void ConversationState::setter(const Type &value)                                                                  \
    {                                                                                                                  \
        if (m_##name == value)                                                                                         \
            return;                                                                                                    \
        m_##name = value;                                                                                              \
        Q_EMIT name##Changed();                                                                                        \
    }
// Each entry must be a type without a top-level comma, since the preprocessor would split
// something like QMap<A, B> into two macro arguments.
VELMORA_CONVERSATION_STATE_FIELDS(VELMORA_CONVERSATION_STATE_SETTER)
#undef VELMORA_CONVERSATION_STATE_SETTER

void ConversationState::setConversation(std::shared_ptr<StoredConversation> conversation)
{
    if (m_conversation == conversation)
        return;
    m_conversation = std::move(conversation);
    Q_EMIT conversationChanged();
}

void ConversationState::setLastClient(std::shared_ptr<LLMClient> client)
{
    m_lastClient = std::move(client);
    Q_EMIT lastClientChanged();
}

void ConversationState::setProviderError(std::optional<ProviderError> error)
{
    m_providerError = std::move(error);
    Q_EMIT providerErrorChanged();
}

void ConversationState::setSpeechMode(bool value)
{
    const bool changed = m_speechMode != value;
    m_speechMode = value;
    if (!value)
        m_tts->stop();
    if (changed)
        Q_EMIT speechModeChanged();
}

const std::vector<std::shared_ptr<StoredMessage>> &ConversationState::messages() const
{
    return m_messagesStore->messageRows();
}

// Null providers are skipped, and a selected id that no current provider has simply yields
// nothing.
QList<std::shared_ptr<ToolProviderProtocol>> ConversationState::selectedToolProviders() const
{
    QList<std::shared_ptr<ToolProviderProtocol>> selected;
    for (const auto &provider : m_toolService.providers()) {
        if (provider && m_selectedToolIDs.contains(provider->id()))
            selected.append(provider);
    }
    return selected;
}

QString ConversationState::model() const
{
    // Only an absent model falls back to the default; a model that is present but empty is
    // returned as it is.
    if (m_conversation) {
        if (const auto model = m_conversation->model())
            return *model;
    }
    return m_userSettings.defaultModel();
}

QString ConversationState::requestModel() const
{
    if (m_searchMode) {
        if (const ProviderModel *chosen = m_searchMode->providerModel())
            return chosen->model;
    }
    return model();
}

std::optional<QUuid> ConversationState::providerId() const
{
    // A conversation without a provider gives none here; the default provider is not put in its
    // place.
    if (m_conversation)
        return m_conversation->providerID();
    // Text that does not parse as a UUID becomes a null QUuid, which is reported as no provider.
    const QUuid id = QUuid::fromString(m_userSettings.defaultProviderID());
    return id.isNull() ? std::nullopt : std::optional<QUuid>(id);
}

int ConversationState::contextMessageLimit() const
{
    // Zero is a real limit and a negative count means unset: 0 returns 0, while -1 returns the
    // default setting.
    if (m_conversation && m_conversation->trackCount() >= 0)
        return int(m_conversation->trackCount());
    return m_userSettings.defaultContextMessages();
}

LLMRouter ConversationState::loadRouter() const
{
    if (m_services.loadRouter)
        return m_services.loadRouter();
    LLMRouterSources sources;
    sources.context = &m_viewContext;
    return LLMRouter::load(sources);
}

QString ConversationState::vendorName() const
{
    // Asks for model(), not requestModel(), so the search mode does not affect the vendor. A
    // lookup that throws a standard exception is logged and gives the same empty result as an
    // unknown provider.
    const auto id = providerId();
    if (!id)
        return {};
    try {
        if (const auto provider = loadRouter().provider(model(), id))
            return rawValue(provider->settings.vendor());
    } catch (const std::exception &e) {
        VLOG_DEBUG(conversationLogger(), velmora::errorMessage(e));
    }
    return {};
}

std::optional<QUuid> ConversationState::chatId() const
{
    // This is the stored row's id and can differ from id(): a chat opened without a conversation
    // keeps its random m_id even after createConversation() stores a row under another UUID.
    return m_conversation ? m_conversation->id() : std::nullopt;
}

void ConversationState::presentError(const std::exception_ptr &error)
{
    // The text is set before the flag, so whoever reacts to showErrorChanged reads the new
    // message.
    setErrorMessage(velmora::errorMessage(error));
    setShowError(true);
}

// Failures are shown, not thrown, so a caller has to look at conversation() to learn whether a row
// was created.
void ConversationState::createConversation()
{
    std::shared_ptr<StoredConversation> created;
    try {
        // With no conversation attached, model() and providerId() give the user's defaults, which
        // the new row then keeps as its own values.
        created = ConversationManager(m_viewContext)
                      .create(QUuid::createUuid(), std::nullopt, std::nullopt, model(), providerId(), std::nullopt,
                              std::nullopt, m_userSettings.defaultContextMessages());
        // A temperature chosen before the conversation existed went to the
        // default setting; the new conversation starts from it.
        created->setTemperature(m_userSettings.defaultTemperature());
        m_viewContext.save({created});
    } catch (...) {
        // A conversation that is not stored does not exist: nothing announces
        // it, and no later save of something else writes it after all.
        if (created && !created->isDeleted())
            m_viewContext.deleteObject(*created);
        VLOG_WARNING(conversationLogger(), velmora::errorMessage(std::current_exception()));
        presentError(std::current_exception());
        return;
    }
    // Attached before the bus signal, so directly connected receivers already find the new row in
    // conversation().
    setConversation(std::move(created));
    Q_EMIT m_bus.newConversationCreated(this);
}

size_t qHash(const ConversationState &state, size_t seed) noexcept
{
    // Hashes the id alone because operator== compares only ids; equal chats must have equal
    // hashes.
    return qHash(state.id(), seed);
}

} // namespace velmora
