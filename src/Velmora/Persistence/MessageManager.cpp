/*
 * Builds the stored rows for chat messages, tool calls and separators, finds a tool message by its
 * call id, and deletes rows. A create method inserts an empty row into the view context first and
 * then fills it in, so the row is already pending there when the caller receives it. Saving acts
 * on the whole context, so a save made here also writes changes that other code left pending in
 * it.
 */
#include "Velmora/Persistence/MessageManager.h"

#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/StoreError.h"
#include "Velmora/Persistence/StoreLogger.h"
#include "Velmora/Persistence/StoreTime.h"
#include "Velmora/Persistence/StoredMessage.h"

namespace velmora {

namespace {
// A role without a case of its own is stored as "user". "separator" does not come from here;
// createSeparator writes that text itself.
QString roleText(ChatMessage::Role role)
{
    switch (role) {
    case ChatMessage::Role::assistant:
        return QStringLiteral("assistant");
    case ChatMessage::Role::system:
        return QStringLiteral("system");
    case ChatMessage::Role::tool:
        return QStringLiteral("tool");
    default:
        return QStringLiteral("user");
    }
}
} // namespace

std::shared_ptr<StoredMessage> MessageManager::createMessage(ChatMessage::Role role,
                                                           const std::optional<QString> &content,
                                                           const std::optional<QUuid> &threadId,
                                                           const std::optional<QUuid> &chatId, bool save)
{
    auto message = m_viewContext.insertNew<StoredMessage>();
    message->setId(QUuid::createUuid());
    message->setRole(roleText(role));
    message->setContent(content);
    message->setCreatedAt(storeMillisecondsNow());
    message->setChatId(chatId);
    message->setThreadId(threadId);
    if (save)
        m_viewContext.save();
    return message;
}

std::shared_ptr<StoredMessage> MessageManager::createToolMessage(const ToolCall &toolCall,
                                                               const std::optional<QUuid> &threadId,
                                                               const std::optional<QUuid> &chatId)
{
    auto message = m_viewContext.insertNew<StoredMessage>();
    message->setId(QUuid::createUuid());
    message->setRole(QStringLiteral("tool"));
    message->setCreatedAt(storeMillisecondsNow());
    message->setChatId(chatId);
    message->setThreadId(threadId);
    message->setToolCalls({toolCall});
    // The id is copied out of the call because message() searches the toolCallId attribute and
    // does not look inside toolCalls.
    message->setToolCallId(toolCall.id);
    message->setToolMessage(ToolMessage{ToolMessage::Status::need_user_confirmation, std::nullopt});
    return message;
}

std::shared_ptr<StoredMessage> MessageManager::createSeparator(const std::optional<QUuid> &chatId, bool save)
{
    auto message = m_viewContext.insertNew<StoredMessage>();
    message->setId(QUuid::createUuid());
    message->setRole(QStringLiteral("separator"));
    // Content is set to an empty text, while the thread id is left unset.
    message->setContent(QStringLiteral(""));
    message->setCreatedAt(storeMillisecondsNow());
    message->setChatId(chatId);
    if (save)
        m_viewContext.save();
    return message;
}

std::shared_ptr<StoredMessage> MessageManager::message(const QString &toolCallId)
{
    FetchRequest request = StoredMessage::fetchRequest();
    request.predicate = Predicate::equal("toolCallId", toolCallId);
    try {
        return m_viewContext.fetchFirst<StoredMessage>(request);
    } catch (const StoreError &e) {
        // The error ends here as a log entry, so a caller cannot tell a failed read from an
        // unknown id by the null it gets.
        VLOG_WARNING(storeLogger(), e.message());
        return nullptr;
    }
}

void MessageManager::deleteMessage(StoredMessage &message)
{
    m_viewContext.deleteObject(message);
    m_viewContext.save();
}

void MessageManager::deleteMessages(const std::vector<std::shared_ptr<StoredMessage>> &messages)
{
    // All rows are marked deleted before the single save. The pointers must not be null, and an
    // empty list still saves whatever is pending in the context.
    for (const auto &message : messages)
        m_viewContext.deleteObject(*message);
    m_viewContext.save();
}

} // namespace velmora
