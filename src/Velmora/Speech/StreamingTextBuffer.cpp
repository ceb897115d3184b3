/*
 * Finds where a growing text can be cut. nextSentence() and tail() advance the same read position,
 * so no character is handed out twice as long as setText() only extends the text.
 */
#include "Velmora/Speech/StreamingTextBuffer.h"

namespace velmora {

bool StreamingTextBuffer::isStopCharacter(QChar c)
{
    switch (c.unicode()) {
    case 0x000A: case 0x002C: case 0x002E: case 0xFF0C: case 0x3002: case 0x000D:
    case 0xFF1F: case 0x003F: case 0x0021: case 0xFF01: case 0xFF1A: case 0xFF1B:
        return true;
    default:
        return false;
    }
}

void StreamingTextBuffer::reset()
{
    m_cache.clear();
    m_currentIndex.reset();
}

std::optional<QString> StreamingTextBuffer::nextSentence()
{
    if (m_cache.isEmpty())
        return std::nullopt;
    // The clamp keeps the position valid if the text was replaced by a shorter one.
    const qsizetype lower = std::min(m_currentIndex.value_or(0), m_cache.size());
    // Searching backwards takes the longest piece: "Hi. Go! Yes" gives "Hi. Go!" and moves the
    // position to 7.
    for (qsizetype i = m_cache.size() - 1; i > lower; --i) {
        if (isStopCharacter(m_cache.at(i))) {
            m_currentIndex = i + 1;
            return m_cache.mid(lower, i + 1 - lower);
        }
    }
    return std::nullopt;
}

std::optional<QString> StreamingTextBuffer::tail()
{
    const qsizetype lower = std::min(m_currentIndex.value_or(0), m_cache.size());
    const QString rest = m_cache.mid(lower);
    if (rest.trimmed().isEmpty())
        return std::nullopt;
    m_currentIndex = m_cache.size();
    return rest;
}

} // namespace velmora
