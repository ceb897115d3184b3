#include "LocalLLMClient/Utf8Carry.h"

namespace velmora {

namespace {

// Bytes of a character that starts with lead; 1 for a stray or invalid byte.
std::size_t sequenceLength(unsigned char lead)
{
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2)
        return 2;
    return 1;
}

} // namespace

QString Utf8Carry::take(const char *bytes, std::size_t size)
{
    m_held.append(bytes, size);
    // Find where the last character starts; hold it back when it is cut short.
    std::size_t end = m_held.size();
    std::size_t start = end;
    while (start > 0 && end - start < 4) {
        --start;
        const auto byte = static_cast<unsigned char>(m_held[start]);
        if ((byte & 0xC0) != 0x80) {
            if (sequenceLength(byte) > end - start)
                end = start;
            break;
        }
    }
    QString whole = QString::fromUtf8(m_held.data(), qsizetype(end));
    m_held.erase(0, end);
    return whole;
}

QString Utf8Carry::flush()
{
    QString rest = QString::fromUtf8(m_held.data(), qsizetype(m_held.size()));
    m_held.clear();
    return rest;
}

} // namespace velmora
