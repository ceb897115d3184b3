#pragma once

// UTF-8 checks for text that arrives from outside: the byte-level readers take
// only well-formed text, and the stream readers repair the rest the way event
// streams are defined (every malformed sequence becomes U+FFFD) instead of
// losing it.

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <cstring>

namespace velmora::utf8 {

// What a lead byte starts: the sequence's length, and the range its second
// byte must fall in (narrower than 0x80..0xBF where overlong forms,
// surrogates or code points past U+10FFFF would follow). Length 0: no lead byte.
struct Lead {
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;
};

inline Lead leadOf(unsigned char c)
{
    Lead lead;
    if (c >= 0xC2 && c <= 0xDF) {
        lead.length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        lead.length = 3;
        if (c == 0xE0)
            lead.low = 0xA0;
        else if (c == 0xED)
            lead.high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        lead.length = 4;
        if (c == 0xF0)
            lead.low = 0x90;
        else if (c == 0xF4)
            lead.high = 0x8F;
    }
    return lead;
}

// The end of the well-formed sequence that starts at p (a lead byte of 0x80 or
// more), or nullptr: overlong forms, surrogates, code points past U+10FFFF and
// sequences cut off by end are not well-formed.
inline const unsigned char *endOfSequence(const unsigned char *p, const unsigned char *end)
{
    const Lead lead = leadOf(*p);
    if (lead.length == 0 || end - p < lead.length || p[1] < lead.low || p[1] > lead.high)
        return nullptr;
    for (int i = 2; i < lead.length; ++i) {
        if (p[i] < 0x80 || p[i] > 0xBF)
            return nullptr;
    }
    return p + lead.length;
}

inline bool isValid(QByteArrayView text)
{
    auto *p = reinterpret_cast<const unsigned char *>(text.data());
    auto *end = p + text.size();
    while (p < end) {
        // Eight ASCII bytes at a time: most lines of a stream are all ASCII.
        std::uint64_t word;
        while (end - p >= 8 && (std::memcpy(&word, p, 8), (word & 0x8080808080808080ULL) == 0))
            p += 8;
        if (p == end)
            break;
        if (*p < 0x80) {
            ++p;
            continue;
        }
        p = endOfSequence(p, end);
        if (!p)
            return false;
    }
    return true;
}

// The text with each maximal malformed subpart replaced by one U+FFFD, as the
// decoders of the web platform (and so of event streams) do.
QByteArray withReplacements(QByteArrayView text);

} // namespace velmora::utf8
