/*
 * Keeps two in-memory sets, one of conversations with a send running and one of tool rounds
 * already claimed, shared through one process-wide instance.
 */
#include "Velmora/ConversationState/ActiveReplies.h"

namespace velmora {

ActiveReplies &ActiveReplies::shared()
{
    static ActiveReplies replies;
    return replies;
}

bool ActiveReplies::begin(const std::optional<QUuid> &conversation)
{
    const QUuid id = key(conversation);
    // A refused caller must not call end(), as that would clear the mark of the send still
    // running.
    if (m_sending.contains(id))
        return false;
    m_sending.insert(id);
    return true;
}

void ActiveReplies::end(const std::optional<QUuid> &conversation)
{
    m_sending.remove(key(conversation));
}

bool ActiveReplies::isActive(const std::optional<QUuid> &conversation) const
{
    return m_sending.contains(key(conversation));
}

bool ActiveReplies::claimContinuation(const QUuid &threadId)
{
    if (m_continued.contains(threadId))
        return false;
    m_continued.insert(threadId);
    return true;
}

// Without a release, a claim lasts as long as this object.
void ActiveReplies::releaseContinuation(const QUuid &threadId)
{
    m_continued.remove(threadId);
}

} // namespace velmora
