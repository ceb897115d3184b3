/*
 * Converts between positions in a QString, which counts UTF-16 units, and offsets counted either
 * in UTF-16 units or in code points. Text may hold fillers after surrogate pairs and object
 * replacement characters standing for nested content, so raw indexes and offsets can drift apart.
 * The unit is inferred by comparing a reported count with both possible lengths, and the other
 * functions then take it as a parameter. The functions keep no state.
 */
#include "DesktopIntegration/TextUnits.h"

#include <algorithm>

namespace velmora::TextUnits {

namespace {

// A lone surrogate counts as one, so the result never exceeds the UTF-16 length.
int codePoints(QStringView text)
{
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

// Marks that take no room and that toolkits add or leave out at will.
bool isInvisibleMark(char32_t c)
{
    return c == kFiller || c == kObjectReplacement || (c >= 0x200b && c <= 0x200f) || (c >= 0x2060 && c <= 0x2064);
}

bool isLineBreakOrSpace(char32_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029 || c == 0x85 || c == 0xa0 || QChar::isSpace(c);
}

} // namespace

bool hasNonBmp(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isHighSurrogate(); });
}

int lengthIn(OffsetUnit unit, QStringView text)
{
    return unit == OffsetUnit::Utf16 ? int(text.size()) : codePoints(text);
}

// Offsets beyond either end are clamped. In code points, offset 2 in an emoji followed by "a"
// gives index 3; in UTF-16 units an offset may fall inside a pair.
int indexOf(OffsetUnit unit, QStringView text, int offset)
{
    if (offset <= 0)
        return 0;
    if (unit == OffsetUnit::Utf16)
        return std::min(offset, int(text.size()));
    qsizetype index = 0;
    for (int counted = 0; index < text.size() && counted < offset; ++counted)
        index += (text[index].isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate()) ? 2 : 1;
    return int(index);
}

QString withoutFillers(QStringView raw)
{
    QString clean;
    clean.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        // Only a filler directly after a low surrogate is dropped; one anywhere else is kept as
        // text.
        if (raw[i] == QChar(kFiller) && i > 0 && raw[i - 1].isLowSurrogate())
            continue;
        clean.append(raw[i]);
    }
    return clean;
}

// Walks the raw text until offset is reached. An offset inside a pair yields the index after the
// whole pair and its filler, so no character is split.
int rawIndexOf(OffsetUnit unit, QStringView raw, int offset)
{
    int at = 0;
    qsizetype i = 0;
    while (i < raw.size() && at < offset) {
        if (raw[i].isHighSurrogate() && i + 1 < raw.size() && raw[i + 1].isLowSurrogate()) {
            i += 2;
            if (i < raw.size() && raw[i] == QChar(kFiller)) {
                ++i;
                // The pair and its filler together advance the offset by 2 in either unit,
                // although they take three raw units.
                at += 2;
            } else {
                at += unit == OffsetUnit::Utf16 ? 2 : 1;
            }
            continue;
        }
        ++i;
        ++at;
    }
    return int(i);
}

// Yields each object's raw index with its offset, counted from start: with start 10, an object
// after "a" gives {1, 11}. The counting must match rawIndexOf().
QList<std::pair<qsizetype, int>> objectOffsets(OffsetUnit unit, QStringView raw, int start)
{
    QList<std::pair<qsizetype, int>> found;
    int offset = start;
    for (qsizetype i = 0; i < raw.size();) {
        if (raw[i].isHighSurrogate() && i + 1 < raw.size() && raw[i + 1].isLowSurrogate()) {
            i += 2;
            if (i < raw.size() && raw[i] == QChar(kFiller)) {
                ++i;
                offset += 2;
            } else {
                offset += unit == OffsetUnit::Utf16 ? 2 : 1;
            }
            continue;
        }
        if (raw[i] == QChar(kObjectReplacement))
            found.append({i, offset});
        ++i;
        ++offset;
    }
    return found;
}

// Replaces each object with what inner returns for its offset, on lines of its own: "x" between
// "a" and "b" gives "a\nx\nb". Without a result the object character stays.
QString throughObjects(OffsetUnit unit, const QString &raw, int start,
                       const std::function<std::optional<QString>(int offset)> &inner)
{
    const QList<std::pair<qsizetype, int>> objects = objectOffsets(unit, raw, start);
    if (objects.isEmpty())
        return raw;
    QString out;
    qsizetype from = 0;
    for (const auto &[index, offset] : objects) {
        out += QStringView(raw).sliced(from, index - from);
        if (const std::optional<QString> text = inner(offset))
            out += u'\n' + *text + u'\n';
        else
            out += QChar(kObjectReplacement);
        from = index + 1;
    }
    out += QStringView(raw).sliced(from);
    return out;
}

// Text without surrogate pairs has equal counts in both units and so decides nothing. For "a" plus
// an emoji, 3 means UTF-16 and 2 means code points; another number gives no answer.
std::optional<OffsetUnit> unitOfSpan(QStringView raw, int units)
{
    const QString clean = withoutFillers(raw);
    const int utf16 = int(clean.size());
    // A filler stands for the second UTF-16 unit of the character before it.
    if (clean.size() != raw.size() && utf16 == units)
        return OffsetUnit::Utf16;
    const int points = codePoints(clean);
    if (utf16 == points)
        return std::nullopt;
    if (utf16 == units)
        return OffsetUnit::Utf16;
    if (points == units)
        return OffsetUnit::CodePoint;
    return std::nullopt;
}

std::optional<OffsetUnit> unitOfGrowth(QStringView text, int growth)
{
    const int utf16 = int(text.size());
    const int points = codePoints(text);
    if (utf16 == points)
        return std::nullopt;
    if (growth == utf16)
        return OffsetUnit::Utf16;
    if (growth == points)
        return OffsetUnit::CodePoint;
    return std::nullopt;
}

// Runs of spaces and line breaks become one space, written only before a following character, so
// both ends are trimmed. Invisible marks vanish without ending a run.
QString comparable(QStringView text)
{
    QString out;
    out.reserve(text.size());
    bool space = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
        if (isInvisibleMark(c))
            continue;
        if (isLineBreakOrSpace(c)) {
            space = true;
            continue;
        }
        if (space && !out.isEmpty())
            out.append(u' ');
        space = false;
        out.append(text[i]);
        if (c > 0xffff)
            out.append(text[++i]);
    }
    return out;
}

} // namespace velmora::TextUnits
