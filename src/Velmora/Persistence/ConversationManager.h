#pragma once

#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace velmora {

class StoredConversation;
class ManagedObjectContext;

// Creates, pins, archives, clears and deletes conversations in the view
// context. Every operation that saves throws the save's StoreError and leaves
// its changes pending in the context.
class ConversationManager {
public:
    explicit ConversationManager(ManagedObjectContext &viewContext) : m_viewContext(viewContext) {}

    // A new conversation with createdAt and updatedAt now (seconds); saved. When
    // the save fails the new row is dropped (never written by a later save) and
    // the StoreError is thrown.
    std::shared_ptr<StoredConversation> create(const QUuid &id, const std::optional<QString> &title = std::nullopt,
                                           const std::optional<QString> &systemPrompt = std::nullopt,
                                           const std::optional<QString> &model = std::nullopt,
                                           const std::optional<QUuid> &providerID = std::nullopt,
                                           const std::optional<QString> &placeholder = std::nullopt,
                                           const std::optional<QString> &templateText = std::nullopt,
                                           qint64 trackCount = 0);
    // Set the flag and save; updatedAt is left as it is.
    void setPinned(StoredConversation &conversation, bool pinned);
    void setArchived(StoredConversation &conversation, bool archived);
    // Deletes the messages of conversation in one batch, then clears its
    // last-message stamp, sets updatedAt to 0 (out of the history lists) and
    // saves. A null conversation stands for the casual chat, whose messages
    // have no chatId; a conversation without id has no messages to delete, and
    // clearing it never touches the casual chat's. The batch delete failing is
    // thrown before the stamp is touched.
    void clearMessages(StoredConversation *conversation);
    // Clears the conversation's messages, then deletes it and saves. Nothing
    // more is deleted once clearing failed.
    void deleteConversation(StoredConversation &conversation);

private:
    ManagedObjectContext &m_viewContext;
};

} // namespace velmora
