#include "Foundation/Utf8.h"

namespace velmora::utf8 {

namespace {

// How many bytes at p one U+FFFD stands for: the longest start of a sequence
// that could still have become well-formed (the "maximal subpart"), at least one.
qsizetype maximalSubpart(const unsigned char *p, const unsigned char *end)
{
    const Lead lead = leadOf(*p);
    qsizetype n = 1;
    if (lead.length && p + n < end && p[n] >= lead.low && p[n] <= lead.high) {
        ++n;
        while (n < lead.length && p + n < end && p[n] >= 0x80 && p[n] <= 0xBF)
            ++n;
    }
    return n;
}

} // namespace

QByteArray withReplacements(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size() + 8);
    auto *p = reinterpret_cast<const unsigned char *>(text.data());
    auto *end = p + text.size();
    while (p < end) {
        if (*p < 0x80) {
            out.append(char(*p++));
        } else if (const unsigned char *next = endOfSequence(p, end)) {
            out.append(reinterpret_cast<const char *>(p), next - p);
            p = next;
        } else {
            out.append("\xEF\xBF\xBD", 3);
            p += maximalSubpart(p, end);
        }
    }
    return out;
}

} // namespace velmora::utf8
