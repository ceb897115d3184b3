/*
 * Keeps message ids as text keys in one set, created on first use and not deleted here. insert()
 * and remove() emit cachedChanged even when the set stays the same, as on a second insert of one
 * id.
 */
#include "Velmora/ConversationState/LoadingStatus.h"

#include "Foundation/UuidText.h"

namespace velmora {

LoadingStatus &LoadingStatus::shared()
{
    static LoadingStatus *status = new LoadingStatus();
    return *status;
}

QString LoadingStatus::key(const QUuid &messageId)
{
    return uuidText(messageId);
}

void LoadingStatus::insert(const QUuid &messageId)
{
    m_cached.insert(key(messageId));
    Q_EMIT cachedChanged();
}

void LoadingStatus::remove(const QUuid &messageId)
{
    m_cached.remove(key(messageId));
    Q_EMIT cachedChanged();
}

bool LoadingStatus::contains(const QUuid &messageId) const
{
    return m_cached.contains(key(messageId));
}

} // namespace velmora
