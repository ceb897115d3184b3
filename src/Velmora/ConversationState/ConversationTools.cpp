// Tool rounds: the tools offered with a request, one tool message per call of
// a reply, the calls that run at once, and the continuation once every call
// of the round has an outcome.

#include "Velmora/ConversationState/ConversationState.h"

#include "ConversationReply.h"

#include "Velmora/ConversationState/ActiveReplies.h"
#include "Velmora/ConversationState/ConversationLogger.h"
#include "Velmora/ConversationState/ConversationMessageStore.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/MessageManager.h"
#include "Velmora/Persistence/StoreError.h"
#include "Velmora/Persistence/StoredMessage.h"
#include "Velmora/Tools/ToolMessageHelper.h"
#include "Velmora/Tools/ToolService.h"

#include <QTimer>

namespace velmora {

namespace {

bool hasOutcome(const StoredMessage &toolMessage)
{
    const auto state = toolMessage.toolMessage();
    if (!state)
        return false;
    switch (state->status) {
    case ToolMessage::Status::finished:
    case ToolMessage::Status::failed:
    case ToolMessage::Status::user_rejected:
        return true;
    default:
        return false;
    }
}

} // namespace

QCoro::Task<> ConversationState::offerTools(std::shared_ptr<Reply> reply, std::stop_token token)
{
    QPointer<ConversationState> self(this);
    QPointer<ToolService> toolService(&m_toolService);
    const auto providers = selectedToolProviders();
    QList<ChatCompletionsRequest::Tool> tools;
    for (const auto &provider : providers) {
        QCoro::Task<QList<ToolDefinition>> listing = awaitUnlessStopped(m_toolService.tools(provider, false), token);
        const QList<ToolDefinition> definitions = co_await listing;
        if (!self || !toolService)
            throw Cancelled{};
        for (const ToolDefinition &definition : definitions) {
            // Function names must be unique within a request, or the request is
            // refused: a name offered by an earlier provider keeps it.
            if (const auto earlier = reply->toolProviders.value(definition.name)) {
                VLOG_WARNING(conversationLogger(),
                             QStringLiteral("The tool \"%1\" of %2 is left out: %3 offers a tool of that name.")
                                 .arg(definition.name, provider->name(), earlier->name()));
                continue;
            }
            reply->toolProviders.insert(definition.name, provider);
            ChatCompletionsRequest::Tool tool;
            tool.function = ChatCompletionsRequest::Tool::Function(definition.name, definition.description,
                                                                   definition.parameters);
            tools.append(std::move(tool));
        }
    }
    if (tools.isEmpty())
        co_return;
    reply->request.tools = std::move(tools);
    addCurrentTimeNote(reply->request.messages);
}

void ConversationState::startToolCalls(Reply &reply)
{
    const QList<ToolCall> calls = reply.writer->toolCalls().value_or(QList<ToolCall>());
    MessageManager manager(m_viewContext);
    for (const ToolCall &call : calls) {
        auto row = manager.createToolMessage(call, reply.row->id(), chatId());
        const QString name = call.function.name.value_or(QString());
        const auto provider = name.isEmpty() ? nullptr : reply.toolProviders.value(name);
        row->setToolProviderId(provider ? std::optional<QUuid>(provider->id()) : std::nullopt);
        m_messagesStore->append(row);
        try {
            m_viewContext.save();
        } catch (const StoreError &e) {
            VLOG_WARNING(conversationLogger(), QStringLiteral("Saving a tool message failed: %1").arg(e.message()));
        }
        // A call the user has to confirm waits for the confirmation. Every
        // other call runs now; one whose tool was not offered fails at once
        // ("can't find server"), so the round does not wait for it forever.
        if (provider && provider->requiresConfirmation(name))
            continue;
        QPointer<ManagedObjectContext> context(&m_viewContext);
        QPointer<ToolService> toolService(&m_toolService);
        QPointer<NotificationBus> bus(&m_bus);
        QTimer::singleShot(0, &m_viewContext, [context, row, toolService, bus] {
            if (!context || !toolService || !bus || row->isDeleted())
                return;
            ToolMessageHelper(*context, row, *toolService, bus).execute(true);
        });
    }
}

void ConversationState::toolCallFinished(StoredMessage *toolMessage)
{
    if (!toolMessage || toolMessage->role() != QStringLiteral("tool") || toolMessage->chatId() != chatId())
        return;
    continueAfterToolResults();
}

void ConversationState::continueAfterToolResults()
{
    if (isSending() || m_submitting || ActiveReplies::shared().isActive(chatId()))
        return;
    // Every reply ends here: a look at the newest message alone settles most
    // of them, before the context window (a long one with a large limit) is read.
    const std::shared_ptr<StoredMessage> newest = newestMessage();
    if (!newest || newest->role() != QStringLiteral("tool"))
        return;
    // Its newest message is the one above, unless the window is empty (a
    // limit of none).
    const auto context = contextMessages();
    if (context.empty())
        return;
    // The round: the tool messages of the newest reply that asked for tools.
    const std::optional<QUuid> thread = context.back()->threadId();
    for (auto it = context.rbegin(); it != context.rend(); ++it) {
        const StoredMessage &row = **it;
        if (row.role() != QStringLiteral("tool")) {
            if (!thread)
                break;
            continue;
        }
        if (row.threadId() != thread)
            continue;
        if (!hasOutcome(row))
            return;
    }
    if (thread && !ActiveReplies::shared().claimContinuation(*thread))
        return;
    if (!startSendTask() && thread)
        ActiveReplies::shared().releaseContinuation(*thread);
}

} // namespace velmora
