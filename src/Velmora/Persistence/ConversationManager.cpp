/*
 * Creates, changes and deletes conversations in the view context, saving after each change to a
 * conversation. Messages are tied to a conversation by chatId alone, so clearing them is a batch
 * delete by that value, and deleting a conversation clears its messages first.
 */
#include "Velmora/Persistence/ConversationManager.h"

#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/StoreTime.h"
#include "Velmora/Persistence/StoredConversation.h"
#include "Velmora/Persistence/StoredMessage.h"

namespace velmora {

std::shared_ptr<StoredConversation> ConversationManager::create(const QUuid &id, const std::optional<QString> &title,
                                                            const std::optional<QString> &systemPrompt,
                                                            const std::optional<QString> &model,
                                                            const std::optional<QUuid> &providerID,
                                                            const std::optional<QString> &placeholder,
                                                            const std::optional<QString> &templateText,
                                                            qint64 trackCount)
{
    auto conversation = m_viewContext.insertNew<StoredConversation>();
    conversation->setId(id);
    conversation->setTitle(title);
    conversation->setSystemPrompt(systemPrompt);
    conversation->setModel(model);
    conversation->setProviderID(providerID);
    conversation->setPlaceholder(placeholder);
    conversation->setTemplateText(templateText);
    conversation->setTrackCount(trackCount);
    conversation->setCreatedAt(storeSecondsNow());
    conversation->setUpdatedAt(storeSecondsNow());
    // A failed save would leave the inserted object pending in the context, where the next save by
    // anyone could still write it; the caller gets the original exception.
    try {
        m_viewContext.save();
    } catch (...) {
        // Not kept for a later save: a conversation whose creation failed does not exist.
        m_viewContext.deleteObject(*conversation);
        throw;
    }
    return conversation;
}

void ConversationManager::setPinned(StoredConversation &conversation, bool pinned)
{
    conversation.setPinned(pinned);
    m_viewContext.save();
}

void ConversationManager::setArchived(StoredConversation &conversation, bool archived)
{
    conversation.setArchived(archived);
    m_viewContext.save();
}

// A null conversation stands for the messages without a chatId.
void ConversationManager::clearMessages(StoredConversation *conversation)
{
    // A conversation that has no id owns no messages, so the batch delete is skipped; the messages
    // without a chatId belong to the null case and stay untouched.
    const bool ownsMessages = !conversation || conversation->id();
    if (ownsMessages) {
        FetchRequest request = StoredMessage::fetchRequest();
        request.predicate = conversation ? Predicate::equal("chatId", conversation->id())
                                         : Predicate::isNull("chatId");
        m_viewContext.batchDelete(request);
    }
    // There is no conversation record to reset in the null case, so nothing is left to save.
    if (!conversation)
        return;
    // The last-message fields describe messages that are now gone, so they are reset together with
    // the update time, which goes to 0 and not to the present.
    conversation->setLastMessageId(std::nullopt);
    conversation->setLastMessagePreview(std::nullopt);
    conversation->setUpdatedAt(0);
    m_viewContext.save();
}

void ConversationManager::deleteConversation(StoredConversation &conversation)
{
    // Comes first because it needs the conversation's id to find the messages. It saves on its
    // own, so if the deletion below fails, the conversation remains but is already empty.
    clearMessages(&conversation);
    m_viewContext.deleteObject(conversation);
    m_viewContext.save();
}

} // namespace velmora
