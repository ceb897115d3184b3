#include "DesktopIntegration/TextStreamingDiffer.h"

#include <QTextBoundaryFinder>

#include <cstring>

namespace velmora {

namespace {

bool sameCharacter(QStringView a, QStringView b)
{
    if (a == b)
        return true;
    // Only characters with a combining part can be equal in another spelling.
    return a.toString().normalized(QString::NormalizationForm_D) == b.toString().normalized(QString::NormalizationForm_D);
}

// How many UTF-16 units a and b share at their start.
qsizetype commonPrefix(QStringView a, QStringView b)
{
    const qsizetype length = std::min(a.size(), b.size());
    const QChar *x = a.data();
    const QChar *y = b.data();
    qsizetype at = 0;
    // Whole blocks by memcmp first: a long unchanged start costs little.
    constexpr qsizetype block = 256;
    while (at + block <= length && std::memcmp(x + at, y + at, block * sizeof(QChar)) == 0)
        at += block;
    while (at < length && x[at] == y[at])
        ++at;
    return at;
}

// Appends to bounds the grapheme starts of text from `from` (a boundary) on, then its length.
void appendGraphemeBounds(const QString &text, qsizetype from, std::vector<qsizetype> &bounds)
{
    const QStringView tail = QStringView(text).sliced(from);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, tail.data(), tail.size());
    for (qsizetype at = 0; at >= 0 && at < tail.size(); at = finder.toNextBoundary())
        bounds.push_back(from + at);
    bounds.push_back(text.size());
}

} // namespace

QList<TextStreamingDiffer::Part> TextStreamingDiffer::diff(const QString &next)
{
    if (m_previousBounds.empty())
        appendGraphemeBounds(m_previous, 0, m_previousBounds);

    // Up to the first unit that differs, the texts are the same, and so are
    // their characters up to the last boundary before it: a boundary depends
    // only on what comes before it and on the unit right after it. Only the
    // rest is split into characters again, so a growing text costs what it
    // grows by, not its whole length.
    const qsizetype same = commonPrefix(m_previous, next);
    const auto firstChanged = std::lower_bound(m_previousBounds.begin(), m_previousBounds.end(), same);
    const size_t keep = firstChanged == m_previousBounds.begin() ? 0 : size_t(firstChanged - m_previousBounds.begin()) - 1;
    const qsizetype from = m_previousBounds[keep];

    std::vector<qsizetype> nextTail;
    appendGraphemeBounds(next, from, nextTail);

    const size_t previousCount = m_previousBounds.size() - 1;
    const size_t tailCount = nextTail.size() - 1;
    size_t k = keep;
    for (; k < previousCount && k - keep < tailCount; ++k) {
        const QStringView a =
            QStringView(m_previous).sliced(m_previousBounds[k], m_previousBounds[k + 1] - m_previousBounds[k]);
        const size_t j = k - keep;
        const QStringView b = QStringView(next).sliced(nextTail[j], nextTail[j + 1] - nextTail[j]);
        if (!sameCharacter(a, b))
            break;
    }

    QList<Part> parts;
    for (size_t i = k; i < previousCount; ++i)
        parts.append(Part::backspace());
    const size_t firstNew = k - keep;
    if (firstNew < tailCount)
        parts.append(Part::insert(next.sliced(nextTail[firstNew])));
    m_previous = next;
    m_previousBounds.resize(keep);
    m_previousBounds.insert(m_previousBounds.end(), nextTail.begin(), nextTail.end());
    return parts;
}

} // namespace velmora
