// From the user's text to a stored, streamed reply: storing the user's
// message, choosing the provider, the consent gate, the reply task and how its
// failures become alerts, and the reply written into its row as it streams.

#include "Velmora/ConversationState/ConversationState.h"

#include "ConversationReply.h"

#include "Foundation/Error.h"
#include "Foundation/HeapRelease.h"
#include "LLMClients/AppError.h"
#include "LLMClients/LLMClient.h"
#include "LLMClients/StreamAdapters.h"
#include "Threading/Cancellation.h"
#include "Threading/EventChannel.h"
#include "Velmora/Analytics/AnalyticsService.h"
#include "Velmora/ConversationState/ActiveReplies.h"
#include "Velmora/ConversationState/ConversationLogger.h"
#include "Velmora/ConversationState/ConversationMessageStore.h"
#include "Velmora/ConversationState/LoadingStatus.h"
#include "Velmora/ConversationState/StreamingSpeech.h"
#include "Velmora/ConversationState/StreamingReplyWriter.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/StoredMessage.h"
#include "Velmora/Persistence/MessageManager.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/StoreError.h"
#include "Velmora/Preferences/UserSettings.h"
#include "Velmora/Providers/DataSharingConsent.h"
#include "Velmora/Providers/LLMRouter.h"
#include "ToolProviders/ToolProviderProtocol.h"

#include <QCoreApplication>

#include <utility>

#include <QCoro/QCoroTimer>

namespace velmora {

namespace {

// Counts a send of the chat as work under way for as long as it lives.
class Working {
public:
    explicit Working(ConversationState &chat, int &count) : m_chat(&chat), m_count(count) { ++m_count; }
    Working(const Working &) = delete;
    Working &operator=(const Working &) = delete;
    ~Working()
    {
        if (!m_chat)
            return; // the chat is gone, and its count with it
        --m_count;
        if (!m_chat->isWorking())
            Q_EMIT m_chat->workFinished();
    }

private:
    QPointer<ConversationState> m_chat;
    int &m_count;
};

} // namespace

std::optional<LLMProvider> ConversationState::providerForSend(QString &model) const
{
    std::optional<QUuid> chosenProvider = providerId();
    model = this->model();
    if (m_searchMode) {
        if (const ProviderModel *chosen = m_searchMode->providerModel()) {
            chosenProvider = chosen->provider.id;
            model = chosen->model;
        }
    }
    try {
        return loadRouter().provider(model, chosenProvider);
    } catch (const std::exception &e) {
        VLOG_WARNING(conversationLogger(),
                     QStringLiteral("The providers cannot be read: %1").arg(velmora::errorMessage(e)));
        return std::nullopt;
    }
}

bool ConversationState::send(const std::optional<QString> &text, const QList<QUrl> &images, bool resend)
{
    if (m_submitting || isSending() || ActiveReplies::shared().isActive(chatId())) {
        VLOG_INFO(conversationLogger(),
                  QStringLiteral("A reply is still running in this conversation; nothing was sent."));
        return false;
    }
    // A message is never stored under a conversation that is gone.
    if (m_conversation && m_conversation->isDeleted()) {
        if (!m_autoCreateConversation) {
            setErrorMessage(tr("This conversation was deleted."));
            setShowError(true);
            return false;
        }
        forgetDeletedConversation();
    }
    if (!images.isEmpty())
        setPendingImages(images);
    // Nothing is stored (no conversation, no message) for a model that no
    // provider serves: the guide says what to do, and the text stays where
    // it was typed.
    const bool somethingToSend =
        !text.value_or(m_input).trimmed().isEmpty() || !m_pendingImages.isEmpty();
    QString model;
    if (!resend && somethingToSend && !providerForSend(model)) {
        setShowEmptyServicesGuide(true);
        return false;
    }
    m_submitting = true;
    m_notStored = false;
    // Runs up to the reply's first wait before it returns: the conversation
    // and the message are stored, or not, by then.
    runSend(text ? text : std::optional<QString>(m_input), resend, this);
    return !std::exchange(m_notStored, false);
}

QCoro::Task<> ConversationState::runSend(std::optional<QString> text, bool resend, QPointer<ConversationState> self)
{
    const Working working(*this, m_working);
    if (!m_conversation && m_autoCreateConversation) {
        createConversation();
        if (!m_conversation) { // the error is shown; the text stays in the input
            m_submitting = false;
            m_notStored = true;
            co_return;
        }
    }
    const bool started = submitInput(text, resend);
    m_submitting = false;
    if (m_notStored)
        co_return; // nothing to title: the text was not kept
    if (started && m_sendTask) {
        // The task moves into this frame, which outlives the chat if need be.
        QCoro::Task<> reply = std::move(*m_sendTask);
        m_sendTask.reset();
        co_await reply;
    }
    if (!self)
        co_return;
    // The title's request (a store read, the provider's settings, a new
    // connection) waits until the end of the reply is on screen: in the same
    // turn it would add to the frame that shows it.
    if (const auto delay = self->m_services.titleDelay; delay.count() > 0) {
        QCoro::Task<> pause = QCoro::sleepFor(delay);
        co_await pause;
        if (!self)
            co_return;
    }
    QCoro::Task<> titling = self->generateTitle(text);
    co_await titling;
}

bool ConversationState::submitInput(const std::optional<QString> &text, bool resend)
{
    // A resend sends the stored conversation as it is, also when its last
    // message holds only images.
    if (resend)
        return startSendTask();
    const QString trimmed = text.value_or(m_input).trimmed();
    if (trimmed.isEmpty() && m_pendingImages.isEmpty())
        return false;
    try {
        insertUserMessage(trimmed);
    } catch (...) {
        // Nothing is sent without the user's message: the model would answer
        // the turn before it. The text stays where it was typed, to be sent
        // again once the store takes it.
        m_notStored = true;
        setErrorMessage(tr("The message was not sent: it could not be saved, and it stays in the field to be sent "
                           "again.\n\n%1")
                            .arg(velmora::errorMessage(std::current_exception())));
        setShowError(true);
        return false;
    }
    return startSendTask();
}

void ConversationState::insertUserMessage(const QString &text)
{
    auto row = MessageManager(m_viewContext)
                   .createMessage(ChatMessage::Role::user, text, std::nullopt, chatId(), false);
    if (!m_pendingImages.isEmpty())
        row->setImageURLs(m_pendingImages);
    try {
        m_viewContext.save();
    } catch (...) {
        // Not kept for a later save either: the user sends it again.
        m_viewContext.deleteObject(*row);
        throw;
    }
    setPendingImages({});
    setImagePickerItems({});
    m_messagesStore->append(row);
}

bool ConversationState::startSendTask()
{
    if (isSending() || !ActiveReplies::shared().begin(chatId()))
        return false;
    m_sendStop.emplace();
    Q_EMIT sendingChanged();
    QCoro::Task<> task = runSendTask(m_sendStop->get_token(), this);
    if (isSending())
        m_sendTask.emplace(std::move(task));
    return true;
}

QCoro::Task<> ConversationState::runSendTask(std::stop_token token, QPointer<ConversationState> self)
{
    const std::optional<QUuid> conversation = chatId();
    try {
        QCoro::Task<> sending = sendMessage(token);
        co_await sending;
    } catch (...) {
        if (self)
            self->handleSendFailure(std::current_exception());
    }
    ActiveReplies::shared().end(conversation);
    // What the reply's stream and its renderings held is free now.
    heaprelease::soon();
    if (!self)
        co_return;
    self->m_sendStop.reset();
    self->setGenerationState(GenerationState::ready);
    Q_EMIT self->sendingChanged();
    if (!self)
        co_return;
    if (!self->isWorking())
        Q_EMIT self->workFinished();
    if (!self)
        co_return;
    // Tools that ended while the reply was being closed could not start the
    // continuation then.
    self->continueAfterToolResults();
}

void ConversationState::stop()
{
    if (m_sendStop)
        m_sendStop->request_stop();
}

bool ConversationState::mayShareWith(const LLMProvider &provider) const
{
    return m_userSettings.thirdPartyDataSharingConsented()
        || !DataSharingConsent::requiredFor(provider.settings.vendor(), QString());
}

void ConversationState::consentAndSend()
{
    m_userSettings.setThirdPartyDataSharingConsented(true);
    startSendTask();
}


QCoro::Task<> ConversationState::sendMessage(std::stop_token token)
{
    QString model;
    const std::optional<LLMProvider> provider = providerForSend(model);
    if (!provider) {
        setShowEmptyServicesGuide(true);
        co_return;
    }

    auto reply = std::make_shared<Reply>();
    reply->client = m_services.makeClient ? m_services.makeClient(*provider) : provider->settings.makeClient();
    reply->category = providerCategoryForVendor(rawValue(provider->settings.vendor()));
    reply->model = model;

    if (!mayShareWith(*provider)) {
        const auto consent = DataSharingConsent::requiredFor(provider->settings.vendor(), model);
        setConsentVendorName(consent->vendorName);
        setConsentShowTrainingNote(consent->showTrainingNote);
        setShowThirdPartyConsentAlert(true);
        co_return;
    }

    AnalyticsService::track(AnalyticsEvent::chatMessageSent(reply->category, model, !m_pendingImages.isEmpty(), false,
                                                            !m_selectedToolIDs.isEmpty()));
    setGenerationState(GenerationState::sending);
    reply->history = buildChatMessages();
    setGenerationState(GenerationState::generating);
    QCoro::Task<> streaming = streamReply(reply, token);
    co_await streaming;
}

QCoro::Task<> ConversationState::streamReply(std::shared_ptr<Reply> reply, std::stop_token token)
{
    QPointer<ConversationState> self(this);
    m_tts->configure(m_userSettings.defaultSpeechVoice(), m_userSettings.defaultTTSModel().model);
    m_tts->clearBuffer();

    const std::shared_ptr<StoredMessage> newest = newestMessage();
    reply->context = &m_viewContext;
    reply->conversation = m_conversation;
    reply->row = MessageManager(m_viewContext)
                     .createMessage(ChatMessage::Role::assistant, std::nullopt, std::nullopt, chatId(), false);
    StoredMessage &row = *reply->row;
    row.setContent(std::nullopt);
    row.setModel(reply->model);
    // The answer to tool results joins their thread.
    if (newest && newest->role() == QStringLiteral("tool"))
        row.setThreadId(newest->threadId());
    LoadingStatus::shared().insert(*row.id());
    reply->closeOnQuit(reply);

    std::exception_ptr failure;
    try {
        m_viewContext.save();
        m_messagesStore->append(reply->row);
        setLastClient(reply->client);
        setLastModelName(reply->model);

        ChatCompletionsRequest request(reply->model, adaptMessagesForModel(reply->history), false,
                                       m_conversation ? m_conversation->temperature() : 1.0);
        request.streamOptions = ChatCompletionsRequest::StreamOptions{true};
        if (m_thinkingEffort)
            request.thinkingEffort = m_thinkingEffort;
        if (m_searchMode && m_searchMode->isServerSearch())
            request.serverTools = QList<ChatCompletionsRequest::ServerTool>{ChatCompletionsRequest::ServerTool::search};
        // A stop before the server answers closes the connection too, so the provider stops working on it.
        request.stopToken = token;
        reply->request = std::move(request);

        QCoro::Task<> offering = offerTools(reply, token);
        co_await offering;
        if (!self)
            throw Cancelled{};

        QCoro::Task<EventChannel<StreamEvent>> starting =
            awaitUnlessStopped(reply->client->stream(reply->request), token);
        EventChannel<StreamEvent> events = co_await starting;
        if (!self)
            throw Cancelled{};
        EventChannel<StreamChunk> chunks = chunkStream(std::move(events));

        const StreamingReplyWriter::Intervals intervals{m_services.replyRowInterval, m_services.replySaveInterval};
        reply->writer = std::make_unique<StreamingReplyWriter>(reply->row, m_viewContext, m_bus, intervals,
                                                               [self](const QString &text) {
                                                                   if (self && self->m_speechMode)
                                                                       self->m_tts->append(text);
                                                               });
        for (;;) {
            std::optional<StreamChunk> chunk = co_await chunks.next(token);
            if (!self)
                throw Cancelled{};
            if (!chunk)
                break;
            reply->writer->offer(*chunk);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        reply->closeAfterFailure(failure);
        if (self)
            self->setGenerationState(GenerationState::ready);
        std::rethrow_exception(failure);
    }

    // The reply is complete.
    reply->quitWatch.reset();
    reply->writer->flush();
    if (row.stopReason().value_or(QString()).isEmpty())
        row.setStopReason(QStringLiteral("stop"));
    row.setToolCalls(reply->writer->toolCalls().value_or(QList<ToolCall>()));
    Q_EMIT row.changed();
    try {
        startToolCalls(*reply);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        reply->closeAfterFailure(failure);
        setGenerationState(GenerationState::ready);
        std::rethrow_exception(failure);
    }
    AnalyticsService::track(AnalyticsEvent::chatCompleted(reply->category, reply->model));
    if (m_conversation)
        m_conversation->updateLastMessage(row);
    LoadingStatus::shared().remove(*row.id());
    setGenerationState(GenerationState::ready);
    m_viewContext.save();
}

void ConversationState::handleSendFailure(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppError &e) {
        if (e.kind() == AppError::Kind::InsufficientQuota) {
            VLOG_ERROR(conversationLogger(), QStringLiteral("[error] insufficient quota"));
            Q_EMIT insufficientQuotaRequested();
            return;
        }
    } catch (const Cancelled &) {
        // The user's stop (or the chat's end): no failure, nothing to show.
        VLOG_DEBUG(conversationLogger(), QStringLiteral("The reply was stopped."));
        return;
    } catch (const StoreError &e) {
        // The disk's failure, not the provider's: the reply stays on screen.
        VLOG_ERROR(conversationLogger(), QStringLiteral("[error] ") + e.message());
        setErrorMessage(tr("The reply could not be saved.\n\n%1").arg(e.message()));
        setShowError(true);
        return;
    } catch (...) {
    }
    const QString text = velmora::errorMessage(error);
    AnalyticsService::track(AnalyticsEvent::llmError(
        m_lastClient ? providerCategoryForClientId(m_lastClient->id()) : ProviderCategory::other, LLMScene::chat,
        m_lastModelName));
    if (isInsufficientQuota(error)) {
        VLOG_ERROR(conversationLogger(), QStringLiteral("[error] insufficient quota (cloud)"));
        Q_EMIT insufficientQuotaRequested();
        return;
    }
    VLOG_ERROR(conversationLogger(), QStringLiteral("[error] ") + text);
    const auto newestUserMessage = newestMessage(QStringLiteral("user"));
    const QString userText = newestUserMessage ? newestUserMessage->content().value_or(QString()) : QString();
    reportSendError(error, userText,
                    ProviderError{m_lastClient ? m_lastClient->name() : QString(),
                                  m_lastModelName.value_or(QString()), text});
}

void ConversationState::reportSendError(const std::exception_ptr &error, const QString &text,
                                        ProviderError providerError)
{
    VLOG_DEBUG(conversationLogger(), QStringLiteral("error ") + velmora::errorMessage(error));
    setPendingMessage(text);
    setProviderError(std::move(providerError));
    setShowSendError(true);
}

} // namespace velmora

namespace velmora {

void ConversationState::Reply::closeOnQuit(const std::shared_ptr<Reply> &self)
{
    auto *app = QCoreApplication::instance();
    if (!app)
        return;
    quitWatch = std::make_unique<QObject>();
    QObject::connect(app, &QCoreApplication::aboutToQuit, quitWatch.get(),
                     [reply = std::weak_ptr<Reply>(self)] {
                         if (const auto held = reply.lock())
                             held->closeAfterFailure(std::make_exception_ptr(Cancelled{}));
                     });
}

void ConversationState::Reply::closeAfterFailure(const std::exception_ptr &failure)
{
    if (!row || closed)
        return;
    closed = true;
    if (const auto id = row->id())
        LoadingStatus::shared().remove(*id);
    if (!context || row->isDeleted())
        return; // deleted with its conversation: nothing to keep
    if (writer)
        writer->flush();
    if (row->content().value_or(QString()).trimmed().isEmpty()) {
        try {
            MessageManager(*context).deleteMessage(*row);
        } catch (const StoreError &e) {
            VLOG_WARNING(conversationLogger(), QStringLiteral("Deleting an empty reply failed: %1").arg(e.message()));
        }
        return;
    }
    // Cut short: marked so, unless the model had finished it already.
    if (row->stopReason().value_or(QString()).isEmpty())
        row->setStopReason(isCancellation(failure) ? stoppedReason() : failedReason());
    row->setToolCalls({});
    std::vector<std::shared_ptr<ManagedObject>> touched{row};
    if (conversation && !conversation->isDeleted()) {
        conversation->updateLastMessage(*row);
        touched.push_back(conversation);
    }
    try {
        context->save(touched);
    } catch (const StoreError &e) {
        VLOG_WARNING(conversationLogger(), QStringLiteral("Saving a partial reply failed: %1").arg(e.message()));
    }
}

} // namespace velmora
