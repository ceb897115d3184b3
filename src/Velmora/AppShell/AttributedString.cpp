/*
 * Stores styled text as one string plus a sorted list of runs, and edits both together. Appending
 * goes through appendRun(), which merges equal neighbours and derives each start from the run
 * before; cutting goes through mid(), which clips runs and rebuilds them from position 0. The
 * binary searches rely on runs that cover the text without gaps, so a change that breaks this
 * makes lookups return the wrong attributes. markdownSegments() builds on these operations to
 * separate code from other text.
 */
#include "Velmora/AppShell/AttributedString.h"

#include <algorithm>

namespace velmora {

bool isNewlineCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

namespace {

template<typename T>
bool samePointee(const std::shared_ptr<const T> &a, const std::shared_ptr<const T> &b)
{
    if (a == b)
        return true;
    return a && b && *a == *b;
}

// Lives for the whole process because attributes() returns a reference to it for positions outside
// the text.
const TextAttributes &defaultAttributes()
{
    static const TextAttributes none;
    return none;
}

} // namespace

// Merging of runs rests on this comparison: two styles allocated separately but with equal
// contents still let their runs join. A new attribute must be added here, or runs that differ in
// it alone would be merged and one value lost.
bool TextAttributes::operator==(const TextAttributes &o) const
{
    return font == o.font && color == o.color && strikethrough == o.strikethrough && link == o.link
        && baselineOffset == o.baselineOffset && isCode == o.isCode && codeLanguage == o.codeLanguage
        && listDepth == o.listDepth && samePointee(paragraph, o.paragraph) && samePointee(attachment, o.attachment);
}

AttributedString::AttributedString(QString text, const TextAttributes &attributes) : m_text(std::move(text))
{
    if (!m_text.isEmpty())
        m_runs.append({0, m_text.size(), attributes});
}

void AttributedString::appendRun(qsizetype length, const TextAttributes &attributes)
{
    if (length <= 0)
        return;
    if (!m_runs.isEmpty() && m_runs.last().attributes == attributes) {
        m_runs.last().length += length;
        return;
    }
    const qsizetype start = m_runs.isEmpty() ? 0 : m_runs.last().start + m_runs.last().length;
    m_runs.append({start, length, attributes});
}

void AttributedString::splitAt(qsizetype position)
{
    if (position <= 0 || position >= m_text.size())
        return;
    // Finds the first run starting after position; the one before it contains position. With runs
    // [0,5) and [5,9), position 7 leaves [0,5), [5,7) and [7,9).
    auto it = std::upper_bound(m_runs.begin(), m_runs.end(), position,
                               [](qsizetype p, const Run &r) { return p < r.start; });
    Run &r = *(it - 1);
    if (r.start == position)
        return;
    // The tail is computed before r is shortened, as it needs the old length, and r is not used
    // after insert(), which may move the list's storage.
    Run tail{position, r.start + r.length - position, r.attributes};
    r.length = position - r.start;
    m_runs.insert(it, std::move(tail));
}

void AttributedString::normalize()
{
    if (m_runs.size() < 2)
        return;
    qsizetype out = 0;
    // out is the last run kept. Lengths 3, 2 and 4 with attributes A, A and B become 5 and 4;
    // starts stay right because merged runs touch.
    for (qsizetype i = 1; i < m_runs.size(); ++i) {
        if (m_runs[i].attributes == m_runs[out].attributes) {
            m_runs[out].length += m_runs[i].length;
        } else if (++out != i) {
            m_runs[out] = std::move(m_runs[i]);
        }
    }
    m_runs.resize(out + 1);
}

void AttributedString::reserve(qsizetype characters, qsizetype runs)
{
    m_text.reserve(m_text.size() + characters);
    m_runs.reserve(m_runs.size() + runs);
}

void AttributedString::squeeze()
{
    m_text.squeeze();
    m_runs.squeeze();
}

void AttributedString::append(const QString &text, const TextAttributes &attributes)
{
    m_text += text;
    appendRun(text.size(), attributes);
}

void AttributedString::append(const AttributedString &other)
{
    if (other.isEmpty())
        return;
    if (isEmpty()) {
        *this = other;
        return;
    }
    m_text += other.m_text;
    for (const Run &r : other.m_runs)
        appendRun(r.length, r.attributes);
}

void AttributedString::prepend(const QString &text, const TextAttributes &attributes)
{
    AttributedString out(text, attributes);
    out.append(*this);
    *this = std::move(out);
}

AttributedString AttributedString::mid(qsizetype start, qsizetype length) const
{
    start = std::clamp<qsizetype>(start, 0, m_text.size());
    // Start is clamped first, so mid(4, 10) on six characters yields the last two and mid(-2, 3)
    // the first three.
    const qsizetype end = length < 0 ? m_text.size() : std::min(m_text.size(), start + length);
    AttributedString out;
    if (start >= end)
        return out;
    out.m_text = m_text.mid(start, end - start);
    // From the run holding start up to the first run that begins at or after end. For runs [0,3),
    // [3,6), [6,9) and the range [2,6) that is the first two, clipped to lengths 1 and 3.
    const auto first = std::upper_bound(m_runs.cbegin(), m_runs.cend(), start,
                                        [](qsizetype p, const Run &r) { return p < r.start; })
                     - 1;
    const auto last = std::lower_bound(first, m_runs.cend(), end, [](const Run &r, qsizetype p) { return r.start < p; });
    // As many runs as it overlaps, and no room for more: the pieces of a long
    // reply's code (a piece per line) are kept while it is shown, and a list
    // grown run by run holds up to twice its runs.
    out.m_runs.reserve(last - first);
    for (auto it = first; it != last; ++it) {
        const qsizetype from = std::max(start, it->start);
        const qsizetype to = std::min(end, it->start + it->length);
        out.appendRun(to - from, it->attributes);
    }
    return out;
}

void AttributedString::remove(qsizetype start, qsizetype length)
{
    start = std::clamp<qsizetype>(start, 0, m_text.size());
    // A negative length removes nothing here, whereas in mid() it means up to the end.
    const qsizetype end = std::min(m_text.size(), start + std::max<qsizetype>(length, 0));
    AttributedString out = mid(0, start);
    out.append(mid(end));
    *this = std::move(out);
}

const TextAttributes &AttributedString::attributes(qsizetype at, qsizetype *runStart, qsizetype *runLength) const
{
    // Outside the text runStart and runLength are left untouched.
    if (at < 0 || at >= m_text.size())
        return defaultAttributes();
    auto it = std::upper_bound(m_runs.cbegin(), m_runs.cend(), at,
                               [](qsizetype p, const Run &r) { return p < r.start; });
    --it;
    if (runStart)
        *runStart = it->start;
    if (runLength)
        *runLength = it->length;
    return it->attributes;
}

bool AttributedString::containsCode() const
{
    return std::any_of(m_runs.cbegin(), m_runs.cend(), [](const Run &r) { return r.attributes.isCode; });
}

QString AttributedString::codeLanguage() const
{
    if (m_runs.isEmpty() || !m_runs.first().attributes.codeLanguage)
        return QStringLiteral("Code");
    return *m_runs.first().attributes.codeLanguage;
}

bool AttributedString::containsTextTable() const
{
    return std::any_of(m_runs.cbegin(), m_runs.cend(), [](const Run &r) {
        return r.attributes.paragraph && r.attributes.paragraph->tableCell;
    });
}

void AttributedString::trimNewlines()
{
    qsizetype start = 0;
    qsizetype end = m_text.size();
    while (start < end && isNewlineCharacter(m_text.at(start)))
        ++start;
    while (end > start && isNewlineCharacter(m_text.at(end - 1)))
        --end;
    if (start == 0 && end == m_text.size())
        return;
    *this = mid(start, end - start);
}

// Code and text alternate as segments. A message without code is one text
// segment numbered 1, untrimmed; otherwise segments are numbered from 0 in
// order. Each buffer is trimmed of line breaks when it is closed; a buffer that
// held only line breaks still yields an (empty) segment.
QList<MarkdownSegment> AttributedString::markdownSegments() const
{
    if (!containsCode())
        return {MarkdownSegment{1, *this, MarkdownText{}}};

    QList<MarkdownSegment> segments;
    AttributedString textBuffer;
    AttributedString codeBuffer;
    bool currentIsCode = false;
    auto close = [&](bool code) {
        AttributedString &buffer = code ? codeBuffer : textBuffer;
        if (buffer.isEmpty())
            return;
        // Trimmed before the language is read: codeLanguage() looks at the first remaining run,
        // and a buffer left empty gives "Code".
        buffer.trimNewlines();
        MarkdownSegment segment{0, buffer, MarkdownText{}};
        if (code)
            segment.type.emplace<MarkdownCode>(MarkdownCode{buffer.codeLanguage()});
        segments.append(std::move(segment));
        buffer = AttributedString();
    };
    for (const Run &r : m_runs) {
        const bool code = r.attributes.isCode;
        // Only a change between code and text closes a buffer, so adjacent code runs in different
        // languages form one segment with a single language.
        if (code != currentIsCode) {
            close(currentIsCode);
            currentIsCode = code;
        }
        (code ? codeBuffer : textBuffer).append(m_text.mid(r.start, r.length), r.attributes);
    }
    // At most one buffer still holds text, so the order of these two calls does not matter.
    close(true);
    close(false);
    for (qsizetype i = 0; i < segments.size(); ++i)
        segments[i].segmentId = int(i);
    return segments;
}

} // namespace velmora
