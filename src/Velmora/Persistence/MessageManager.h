#pragma once

#include "LLMClients/ChatMessage.h"
#include "LLMClients/ToolCall.h"

#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class StoredMessage;
class ManagedObjectContext;

// Creates, finds and deletes messages in the view context. Operations that
// save throw the save's StoreError and leave their changes pending.
class MessageManager {
public:
    explicit MessageManager(ManagedObjectContext &viewContext) : m_viewContext(viewContext) {}

    // A new message with a fresh id and createdAt now (milliseconds); saved when save is true.
    std::shared_ptr<StoredMessage> createMessage(ChatMessage::Role role, const std::optional<QString> &content,
                                             const std::optional<QUuid> &threadId,
                                             const std::optional<QUuid> &chatId, bool save);
    // A new "tool" message for toolCall, waiting for the user's confirmation. Not saved.
    std::shared_ptr<StoredMessage> createToolMessage(const ToolCall &toolCall, const std::optional<QUuid> &threadId,
                                                 const std::optional<QUuid> &chatId);
    // A new "separator" message (a context cut) with empty content and no thread.
    std::shared_ptr<StoredMessage> createSeparator(const std::optional<QUuid> &chatId, bool save);
    // The tool message answering the call with this id; null when there is none
    // or the store cannot be read.
    std::shared_ptr<StoredMessage> message(const QString &toolCallId);
    // Delete and save once.
    void deleteMessage(StoredMessage &message);
    void deleteMessages(const std::vector<std::shared_ptr<StoredMessage>> &messages);

private:
    ManagedObjectContext &m_viewContext;
};

} // namespace velmora
