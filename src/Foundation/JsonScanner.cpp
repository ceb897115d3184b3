/*
 * Reads JSON straight from a byte range, moving m_p towards m_end without building a value tree.
 * Input it does not take ends in unsupported(), and the code after each such call relies on it not
 * returning. Strings come back as views, either into the input or, when they hold escapes, into
 * the shared buffer m_scratch.
 */
#include "Foundation/JsonScanner.h"

#include "Foundation/Utf8.h"

#include <array>
#include <clocale>
#include <cmath>
#include <cstdlib>

namespace velmora {

namespace {

// Plain strtod follows the process locale, and one with a decimal comma would stop at the point in
// "1.5". The bytes are copied because strtod needs a terminating NUL, which a range inside the
// input does not have.
double cLocaleDouble(const unsigned char *begin, const unsigned char *end)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string text(reinterpret_cast<const char *>(begin), size_t(end - begin));
    return strtod_l(text.c_str(), nullptr, cLocale);
}

} // namespace

// Steps over one value of whatever type, calling itself for the members of objects and arrays.
// Scalars are still checked, so a malformed number or string is refused even when nobody wants its
// value.
void JsonScanner::skipValue()
{
    space();
    if (m_p == m_end)
        unsupported();
    switch (*m_p) {
    case '{': object([](std::string_view) { return 0; }, [&](int) { skipValue(); }); return;
    case '[': array([&] { skipValue(); }); return;
    case '"': stringBytes(); return;
    case '-': case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
        number();
        return;
    default:
        if (!literal("true") && !literal("false") && !literal("null"))
            unsupported();
    }
}

long long JsonScanner::integer()
{
    space();
    const bool negative = m_p < m_end && *m_p == '-';
    if (negative)
        ++m_p;
    const unsigned char *first = m_p;
    // digits() must run first, as it moves m_p and so makes m_p - first the digit count. Eighteen
    // digits stay below the 64-bit maximum of about 9.22e18, so neither the sum below nor its
    // negation can overflow. "0" passes, "07" does not.
    if (!digits() || m_p - first > 18 || (*first == '0' && m_p - first > 1))
        unsupported();
    // Refuses "1.5" and "1e3" as a whole instead of returning 1 and leaving the rest unread.
    if (m_p < m_end && (*m_p == '.' || *m_p == 'e' || *m_p == 'E'))
        unsupported();
    long long value = 0;
    for (const unsigned char *d = first; d < m_p; ++d)
        value = value * 10 + (*d - '0');
    return negative ? -value : value;
}

// Moves past a run of digits; false means there was none and m_p has not moved.
bool JsonScanner::digits()
{
    const unsigned char *start = m_p;
    while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
        ++m_p;
    return m_p > start;
}

// The caller must make sure a byte is there, since the first one is read without a check against
// m_end.
void JsonScanner::number()
{
    const unsigned char *start = m_p;
    bool plainInteger = true;
    if (*m_p == '-')
        ++m_p;
    // A leading zero stands alone: of "01" only the 0 is taken, and the 1 is left for whatever
    // reads next.
    if (m_p < m_end && *m_p == '0')
        ++m_p;
    else if (!digits())
        unsupported();
    if (m_p < m_end && *m_p == '.') {
        ++m_p;
        plainInteger = false;
        if (!digits())
            unsupported();
    }
    if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
        ++m_p;
        plainInteger = false;
        if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
            ++m_p;
        if (!digits())
            unsupported();
    }
    // The full decoder refuses a number beyond the range of a double (it
    // reads integers too long for 64 bits as doubles): so does this one.
    if (!plainInteger || m_p - start > 18) {
        if (!std::isfinite(cLocaleDouble(start, m_p)))
            unsupported();
    }
}

namespace {

// What a byte of a string's text needs: nothing (plain ASCII, the most of
// any text), or a look of its own.
enum StringByte : unsigned char { plain, quote, backslash, control, multibyte };

// Entries not set here are zero, which is plain, so plain has to stay the first enumerator.
constexpr auto stringBytesTable = [] {
    std::array<StringByte, 256> table{};
    for (int c = 0; c < 0x20; ++c)
        table[size_t(c)] = control;
    for (int c = 0x80; c < 0x100; ++c)
        table[size_t(c)] = multibyte;
    table['"'] = quote;
    table['\\'] = backslash;
    return table;
}();

} // namespace

// Starts on the opening quote and ends after the closing one. Without escapes the result points
// into the input and nothing is copied. With them it points into m_scratch and holds only until
// the next string with an escape overwrites that buffer.
std::string_view JsonScanner::escapedStringBytes()
{
    ++m_p;
    const unsigned char *run = m_p; // not yet copied
    bool copying = false;
    while (true) {
        const unsigned char *p = m_p;
        while (p < m_end && stringBytesTable[*p] == plain)
            ++p;
        m_p = p;
        if (m_p == m_end)
            unsupported();
        switch (stringBytesTable[*m_p]) {
        case quote: {
            std::string_view text;
            if (copying) {
                m_scratch.append(reinterpret_cast<const char *>(run), size_t(m_p - run));
                text = m_scratch;
            } else {
                text = std::string_view(reinterpret_cast<const char *>(run), size_t(m_p - run));
            }
            ++m_p;
            return text;
        }
        case backslash:
            if (!copying) {
                // Cleared at the first escape only: it may still hold an earlier string, and later
                // escapes must add to what this one has gathered.
                m_scratch.clear();
                copying = true;
            }
            // The text before the backslash must go in ahead of the character that escape()
            // appends. For ab\ncd that is "ab", then the newline, then "cd" at the closing quote.
            m_scratch.append(reinterpret_cast<const char *>(run), size_t(m_p - run));
            ++m_p;
            escape();
            run = m_p;
            break;
        case multibyte:
            // A valid sequence stays part of the current run and is not copied here; null marks an
            // invalid one.
            m_p = utf8::endOfSequence(m_p, m_end);
            if (!m_p)
                unsupported();
            break;
        default:
            unsupported();
        }
    }
}

unsigned JsonScanner::hex4()
{
    // Checked once for all four digits, so the loop can read without looking at m_end.
    if (m_end - m_p < 4)
        unsupported();
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = *m_p++;
        value <<= 4;
        if (c >= '0' && c <= '9')
            value |= c - '0';
        else if (c >= 'a' && c <= 'f')
            value |= c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            value |= c - 'A' + 10;
        else
            unsupported();
    }
    return value;
}

// One escape, the reader after its backslash; appends what it stands for.
void JsonScanner::escape()
{
    if (m_p == m_end)
        unsupported();
    const unsigned char c = *m_p++;
    switch (c) {
    case '"': m_scratch += '"'; return;
    case '\\': m_scratch += '\\'; return;
    case '/': m_scratch += '/'; return;
    case 'b': m_scratch += '\b'; return;
    case 'f': m_scratch += '\f'; return;
    case 'n': m_scratch += '\n'; return;
    case 'r': m_scratch += '\r'; return;
    case 't': m_scratch += '\t'; return;
    case 'u': break;
    default: unsupported();
    }
    unsigned code = hex4();
    // A low surrogate is valid only as the second half of a pair, which is read below.
    if (code >= 0xDC00 && code <= 0xDFFF)
        unsupported();
    if (code >= 0xD800 && code <= 0xDBFF) {
        if (!literal("\\u"))
            unsupported();
        const unsigned second = hex4();
        if (second < 0xDC00 || second > 0xDFFF)
            unsupported();
        // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        code = 0x10000 + ((code - 0xD800) << 10) + (second - 0xDC00);
    }
    // Written as UTF-8 in one to four bytes: 0xE9 becomes C3 A9. Surrogates cannot get here, as
    // lone ones were refused and pairs joined. An escaped zero is appended as a NUL byte, so the
    // text's length must come from the view, not from a terminator.
    if (code < 0x80) {
        m_scratch += char(code);
    } else if (code < 0x800) {
        m_scratch += char(0xC0 | (code >> 6));
        m_scratch += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        m_scratch += char(0xE0 | (code >> 12));
        m_scratch += char(0x80 | ((code >> 6) & 0x3F));
        m_scratch += char(0x80 | (code & 0x3F));
    } else {
        m_scratch += char(0xF0 | (code >> 18));
        m_scratch += char(0x80 | ((code >> 12) & 0x3F));
        m_scratch += char(0x80 | ((code >> 6) & 0x3F));
        m_scratch += char(0x80 | (code & 0x3F));
    }
}

} // namespace velmora
