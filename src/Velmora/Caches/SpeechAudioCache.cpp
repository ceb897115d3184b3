/*
 * Keeps audio bytes in a process-wide hash; a key stored with empty audio is still found, whereas
 * an unknown key gives nothing.
 */
#include "Velmora/Caches/SpeechAudioCache.h"

namespace velmora {

std::optional<QByteArray> SpeechAudioCache::audio(const QString &key) const
{
    const auto found = m_entries.constFind(key);
    if (found == m_entries.constEnd())
        return std::nullopt;
    return *found;
}

void SpeechAudioCache::store(const QString &key, QByteArray audio)
{
    m_entries.insert(key, std::move(audio));
}

SpeechAudioCache &speechAudioCache()
{
    static SpeechAudioCache cache;
    return cache;
}

} // namespace velmora
