#pragma once

// The state of one open chat: the stored conversation it shows (or none yet),
// what the user is composing, the phase of the reply, and the flags and texts
// of every alert and sheet the chat screen shows. The chat screen, its input
// bar, the menus and the command-line and desktop entries drive a chat through
// it:
//
//     ConversationState chat(conversation, viewContext, true, false);
//     chat.send(QStringLiteral("Hello"));     // stores the message, streams the reply
//     chat.stop();                            // stops the running reply
//
// One reply at a time: a send while one is running in this conversation (from
// this chat or another one showing it) is refused. A send for a model that no
// provider serves stores nothing (the services guide shows); a send into a
// conversation that was deleted starts a new conversation instead. The context of a request is
// read from the store, bounded by the context limit and the newest context
// separator, whatever page the message list has loaded. A reply is written
// into its row as it streams and reaches the store a few times a second; a
// reply cut short by a stop or a failure keeps its text, saved, and is marked
// cut (stoppedReason(), failedReason(); a reply left without a stop reason by
// a crash reads as cut too). A send goes on when the window or screen that
// showed the chat lets go of it for another chat: it hands the chat to a
// RunningChats, which keeps it until its work has ended. Tool calls of
// a reply run as tool messages, and once every one of them has an outcome
// (finished, failed or rejected) the conversation is sent again, once.
//
// Main thread only. Assigning an observed field notifies only when the value
// changed, except lastClient and providerError, which notify every time.

#include "LLMClients/ChatCompletionsRequest.h"
#include "LLMClients/ChatMessage.h"
#include "Velmora/ConversationState/GenerationState.h"
#include "Velmora/ConversationState/SearchMode.h"
#include "Velmora/Persistence/StoredConversation.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace velmora {

class StoredMessage;
class ConversationMessageStore;
class LLMClient;
class LLMRouter;
class ManagedObjectContext;
class NotificationBus;
class StreamingSpeech;
class ToolProviderProtocol;
class ToolService;
class UserSettings;
struct ContextChanges;
struct LLMProvider;
struct StreamChunk;

// What a chat uses besides its store; every member has the application's default.
struct ConversationServices {
    UserSettings *userSettings = nullptr; // UserSettings::shared()
    ToolService *toolService = nullptr;   // ToolService::shared()
    NotificationBus *bus = nullptr;       // NotificationBus::shared()
    // A fresh router over the providers configured now; LLMRouter::load over the view context.
    std::function<LLMRouter()> loadRouter;
    // The chat client of a provider; the client its settings make.
    std::function<std::shared_ptr<LLMClient>(const LLMProvider &)> makeClient;
    // Whether a text names a symbol the application can draw; isSystemSymbolAvailable.
    std::function<bool(const QString &)> isSymbolAvailable;
    // How often a streaming reply is written into its row, and into the store.
    std::chrono::milliseconds replyRowInterval{50};
    std::chrono::milliseconds replySaveInterval{200};
    // How long after a reply the conversation's title is asked for: its
    // request waits until the end of the reply is on screen.
    std::chrono::milliseconds titleDelay{50};
};

#define VELMORA_CONVERSATION_STATE_FIELDS(X)                                                                           \
    X(int, conversationVersion, setConversationVersion)                                                                \
    X(std::optional<QString>, lastModelName, setLastModelName)                                                         \
    X(std::optional<velmora::ChatCompletionsRequest::ThinkingEffort>, thinkingEffort, setThinkingEffort)               \
    X(std::optional<velmora::SearchMode>, searchMode, setSearchMode)                                                   \
    X(QSet<QUuid>, selectedToolIDs, setSelectedToolIDs)                                                                \
    X(bool, showImagePicker, setShowImagePicker)                                                                       \
    X(QList<QUrl>, imagePickerItems, setImagePickerItems)                                                              \
    X(QList<QUrl>, pendingImages, setPendingImages)                                                                    \
    X(bool, showError, setShowError)                                                                                   \
    X(QString, errorMessage, setErrorMessage)                                                                          \
    X(bool, showEmptyServicesGuide, setShowEmptyServicesGuide)                                                         \
    X(bool, showThirdPartyConsentAlert, setShowThirdPartyConsentAlert)                                                 \
    X(QString, consentVendorName, setConsentVendorName)                                                                \
    X(bool, consentShowTrainingNote, setConsentShowTrainingNote)                                                       \
    X(bool, showSendError, setShowSendError)                                                                           \
    X(QString, pendingMessage, setPendingMessage)                                                                      \
    X(velmora::GenerationState, generationState, setGenerationState)                                                   \
    X(bool, showPromptChangeSheet, setShowPromptChangeSheet)                                                           \
    X(QString, input, setInput)                                                                                        \
    X(velmora::ConversationState::EditMode, editMode, setEditMode)                                                     \
    X(QString, editText, setEditText)                                                                                  \
    X(bool, showIconPicker, setShowIconPicker)                                                                         \
    X(QString, selectedIcon, setSelectedIcon)

class ConversationState : public QObject {
    Q_OBJECT

public:
    // The details of a failed send, shown in the send-failure alert.
    struct ProviderError {
        QString serviceName; // the failing chat client's name; empty when none was in use
        QString modelName;   // the model of the failed request; empty when none
        QString errorMessage;
        friend bool operator==(const ProviderError &, const ProviderError &) = default;
    };
    // The conversation property the chat screen is editing in place.
    enum class EditMode { title, systemPrompt, shortcut, none };

    ConversationState(std::shared_ptr<StoredConversation> conversation, ManagedObjectContext &viewContext,
                      bool autoCreateConversation, bool loadCasualChat, ConversationServices services = {},
                      QObject *parent = nullptr);
    ~ConversationState() override;

    // ---- Fields ----
    const QUuid &id() const { return m_id; }
    const std::shared_ptr<StoredConversation> &conversation() const { return m_conversation; }
    ManagedObjectContext &viewContext() const { return m_viewContext; }
    bool autoCreateConversation() const { return m_autoCreateConversation; }
    bool loadCasualChat() const { return m_loadCasualChat; }
    const std::shared_ptr<LLMClient> &lastClient() const { return m_lastClient; }
    const std::optional<ProviderError> &providerError() const { return m_providerError; }
    ConversationMessageStore &messagesStore() const { return *m_messagesStore; }
    UserSettings &userSettings() const { return m_userSettings; }
    ToolService &toolService() const { return m_toolService; }
    NotificationBus &bus() const { return m_bus; }
    StreamingSpeech &tts() const { return *m_tts; }
    bool speechMode() const { return m_speechMode; }
    // Stops speech at once whenever set to false.
    void setSpeechMode(bool value);
    // A send task (a reply, or a continuation after tools) is running.
    bool isSending() const { return m_sendStop.has_value(); }
    // A send, its reply or the title asked for after it is still under way.
    bool isWorking() const { return m_working > 0 || isSending(); }

#define VELMORA_CONVERSATION_STATE_ACCESSORS(Type, name, setter)                                                       \
    const Type &name() const { return m_##name; }                                                                      \
    void setter(const Type &value);
    VELMORA_CONVERSATION_STATE_FIELDS(VELMORA_CONVERSATION_STATE_ACCESSORS)
#undef VELMORA_CONVERSATION_STATE_ACCESSORS

    // ---- Derived values ----
    // The loaded rows of the message list, oldest first.
    const std::vector<std::shared_ptr<StoredMessage>> &messages() const;
    // The tool service's providers that are enabled for this chat, in its order.
    QList<std::shared_ptr<ToolProviderProtocol>> selectedToolProviders() const;
    // The conversation's model, else the default model.
    QString model() const;
    // The model the search mode names, else model().
    QString requestModel() const;
    // With a conversation its provider (maybe none); without, the default provider.
    std::optional<QUuid> providerId() const;
    // The conversation's context count when it is 0 or more, else the default.
    int contextMessageLimit() const;
    // The raw vendor of the provider that would serve model(); empty when none is known.
    QString vendorName() const;

    // ---- Basics ----
    // Shows the failure's text in the general error alert.
    void presentError(const std::exception_ptr &error);
    // Creates and saves the conversation row of this chat and announces it.
    void createConversation();

    // ---- History ----
    // The stored rows of the context, oldest first: back from the newest row to
    // the newest separator, at most contextMessageLimit() rows not counting tool
    // results (one more when the newest row is the user's).
    std::vector<std::shared_ptr<StoredMessage>> contextMessages() const;
    // "7/20", or the limit alone once the rows since the newest separator reach it.
    QString contextCountText() const;
    // The system prompt, the context as chat messages, the input when not
    // blank, and text (with the pending images) when given.
    QList<ChatMessage> buildChatMessages(const std::optional<QString> &text = std::nullopt) const;
    // Merged for the built-in models that need it (Claude models, DeepSeek R1).
    QList<ChatMessage> adaptMessagesForModel(const QList<ChatMessage> &messages) const;
    // Adds the current-time note to a request that offers tools.
    static void addCurrentTimeNote(QList<ChatMessage> &messages);

    // ---- Sending ----
    // Stores the text (or the input) as the user's message and sends the
    // conversation; with resend, sends the stored conversation again without
    // storing anything. Returns at once; false when nothing was sent: a reply
    // is still running in this conversation, no provider serves the model,
    // or the conversation or the message could not be stored (the error is
    // shown, and the caller keeps the text where it was typed).
    bool send(const std::optional<QString> &text = std::nullopt, const QList<QUrl> &images = {},
              bool resend = false);
    // The consent alert's confirmation: remembers the consent and sends.
    void consentAndSend();
    // Stops the running reply; what arrived so far stays.
    void stop();
    // Sends the conversation again once every tool message of its newest tool
    // round has an outcome. Does nothing while one is still open or running,
    // or when that round was continued already (here or in another chat).
    void continueAfterToolResults();

    // ---- Titles and icons ----
    // Ask the conversation's model for a title / a symbol name. Both do nothing
    // once the conversation has one, before a reply was stored in it, or while
    // the user has not agreed to share data with the provider.
    QCoro::Task<> generateTitle(std::optional<QString> text);
    QCoro::Task<> generateIcon(std::optional<QString> text);

    // ---- Maintenance ----
    QCoro::Task<> toggleContextSeparator();
    QCoro::Task<> clearMessages();
    void deleteMessage(std::shared_ptr<StoredMessage> message);
    void deleteMessages(const QList<int> &positions);
    // Throws the first read failure; nothing is kept then.
    void readImageFiles(const QList<QUrl> &urls);
    void savePendingImages(const QList<QByteArray> &images);
    // Writes one setting of the conversation, or without a conversation the
    // matching default setting (temperature, trackCount, model, providerID,
    // ttsVoice); raises conversationVersion either way.
    void setConversationValue(StoredConversation::Attribute attribute, const QVariant &value);
    void updateTitleAndSystemPrompt(const QString &title, const QString &systemPrompt);

    // The stop reasons of a reply cut short: by the user (or by closing the
    // application), and by a failure after some text had arrived.
    static QString stoppedReason() { return QStringLiteral("cancelled"); }
    static QString failedReason() { return QStringLiteral("error"); }

    // The fixed instructions of title and icon requests, with the text's
    // beginning: at most promptTextLength characters of it, which name a
    // conversation as well as the whole, and keep a pasted log of megabytes
    // from being sent again (and paid for) twice more.
    static constexpr qsizetype promptTextLength = 4000;
    static QString titlePrompt(const QString &text);
    static QString iconPrompt(const QString &text);

    friend bool operator==(const ConversationState &a, const ConversationState &b) { return a.m_id == b.m_id; }

Q_SIGNALS:
    void conversationChanged();
    void lastClientChanged();
    void providerErrorChanged();
    void speechModeChanged();
    void sendingChanged();
    // isWorking() became false.
    void workFinished();
    // Insufficient quota of the vendor cloud: the quota sheet is to be shown.
    void insufficientQuotaRequested();
    // The conversation was deleted; the chat has let go of it (conversation()
    // is null now). The last thing the chat does about it: a receiver may
    // drop the chat, through a queued connection.
    void conversationDeleted();
#define VELMORA_CONVERSATION_STATE_SIGNAL(Type, name, setter) void name##Changed();
    VELMORA_CONVERSATION_STATE_FIELDS(VELMORA_CONVERSATION_STATE_SIGNAL)
#undef VELMORA_CONVERSATION_STATE_SIGNAL

private:
    struct Reply;

    std::optional<QUuid> chatId() const;
    // The conversation was deleted: its running reply stops, and the chat
    // goes on as a new chat (the next send creates a conversation).
    void contextDidSave(const ContextChanges &changes);
    void forgetDeletedConversation();
    // The provider a send would use and its model (the conversation's, or
    // the one the search mode names); none when no provider serves it.
    std::optional<LLMProvider> providerForSend(QString &model) const;
    LLMRouter loadRouter() const;
    // The newest stored row of the conversation (of that role when one is given).
    std::shared_ptr<StoredMessage> newestMessage(const QString &role = QString()) const;
    void setConversation(std::shared_ptr<StoredConversation> conversation);
    void setLastClient(std::shared_ptr<LLMClient> client);
    void setProviderError(std::optional<ProviderError> error);

    QCoro::Task<> runSend(std::optional<QString> text, bool resend, QPointer<ConversationState> self);
    // Stores the user's message and starts the reply; false when nothing was sent.
    bool submitInput(const std::optional<QString> &text, bool resend);
    // Throws the store's failure; the message is then not kept.
    void insertUserMessage(const QString &text);
    bool startSendTask();
    QCoro::Task<> runSendTask(std::stop_token token, QPointer<ConversationState> self);
    QCoro::Task<> sendMessage(std::stop_token token);
    QCoro::Task<> streamReply(std::shared_ptr<Reply> reply, std::stop_token token);
    QCoro::Task<> offerTools(std::shared_ptr<Reply> reply, std::stop_token token);
    void startToolCalls(Reply &reply);
    void handleSendFailure(const std::exception_ptr &error);
    void reportSendError(const std::exception_ptr &error, const QString &text, ProviderError providerError);
    void toolCallFinished(StoredMessage *toolMessage);
    bool mayShareWith(const LLMProvider &provider) const;
    bool holdsStoredReply() const;
    std::optional<LLMProvider> titleProvider() const;

    const QUuid m_id;
    std::shared_ptr<StoredConversation> m_conversation;
    ManagedObjectContext &m_viewContext;
    const bool m_autoCreateConversation;
    const bool m_loadCasualChat;
    ConversationServices m_services;
    UserSettings &m_userSettings;
    ToolService &m_toolService;
    NotificationBus &m_bus;
    std::shared_ptr<LLMClient> m_lastClient;
    std::optional<ProviderError> m_providerError;
    ConversationMessageStore *m_messagesStore;
    std::unique_ptr<StreamingSpeech> m_tts;
    bool m_speechMode = false;
    // The send (from send() to its title) and the reply task; the reply task is
    // handed to the send that started it, which waits for it.
    bool m_submitting = false;
    // The last send could not store what it was to send.
    bool m_notStored = false;
    int m_working = 0; // sends from send() to their title
    std::optional<std::stop_source> m_sendStop;
    std::optional<QCoro::Task<>> m_sendTask;

#define VELMORA_CONVERSATION_STATE_MEMBER(Type, name, setter) Type m_##name{};
    VELMORA_CONVERSATION_STATE_FIELDS(VELMORA_CONVERSATION_STATE_MEMBER)
#undef VELMORA_CONVERSATION_STATE_MEMBER
};

size_t qHash(const ConversationState &state, size_t seed = 0) noexcept;

} // namespace velmora
