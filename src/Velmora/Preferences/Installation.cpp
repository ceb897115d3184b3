/*
 * Copies what earlier launches recorded into members, then overwrites the last-seen record with
 * the current launch. The order of reads and writes is what makes the snapshot describe the past.
 */
#include "Velmora/Preferences/Installation.h"

#include "Velmora/Preferences/ApplicationFacts.h"
#include "Velmora/Preferences/InternalStorage.h"

namespace velmora {

Installation::Installation(InternalStorage &storage, const std::optional<QString> &version, const QDateTime &now)
{
    const QString current = version.value_or(QStringLiteral("unknown"));
    m_isFirstOpen = storage.isFirstOpen();
    if (storage.isFirstOpen()) {
        storage.setIsFirstOpen(false);
        storage.setFirstSeenVersion(current);
        storage.setFirstSeenDate(now);
    }
    // The fallbacks apply when the first-open flag is already cleared but no first-seen fact is
    // stored.
    m_firstSeenVersion = storage.firstSeenVersion().value_or(current);
    m_firstSeenDate = storage.firstSeenDate().value_or(now);
    // Must be read before the two setters below, or the previous launch would appear to be this
    // one.
    m_lastSeenVersion = storage.lastSeenVersion();
    m_lastSeenDate = storage.lastSeenDate();
    storage.setLastSeenVersion(current);
    storage.setLastSeenDate(now);
}

const Installation &Installation::shared()
{
    static const Installation instance(InternalStorage::shared(), Bundle::shortVersionString());
    return instance;
}

} // namespace velmora
