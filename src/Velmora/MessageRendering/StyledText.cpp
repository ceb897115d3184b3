/*
 * Keeps styled text as shared, immutable pieces, skips empty ones when they are appended, and
 * compares two texts piece by piece.
 */
#include "Velmora/MessageRendering/StyledText.h"

namespace velmora {

StyledText StyledText::of(AttributedString text)
{
    StyledText out;
    if (!text.isEmpty())
        out.m_pieces.append(std::make_shared<const AttributedString>(std::move(text)));
    return out;
}

void StyledText::append(Piece piece)
{
    if (piece && !piece->isEmpty())
        m_pieces.append(std::move(piece));
}

bool StyledText::isEmpty() const
{
    // The constructor that takes a list does not filter it, so empty pieces can occur here.
    return std::all_of(m_pieces.cbegin(), m_pieces.cend(), [](const Piece &p) { return p->isEmpty(); });
}

QString StyledText::plainText() const
{
    QString out;
    for (const Piece &p : m_pieces)
        out += p->string();
    return out;
}

AttributedString StyledText::joined() const
{
    AttributedString out;
    for (const Piece &p : m_pieces)
        out.append(*p);
    return out;
}

qsizetype firstDifference(const QList<StyledText::Piece> &a, const QList<StyledText::Piece> &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        // Comparing pointers first spares shared pieces the comparison of their text and
        // attributes.
        if (a[i] != b[i] && !(*a[i] == *b[i]))
            return i;
    }
    return n;
}

bool StyledText::operator==(const StyledText &other) const
{
    // The sizes must match too: for [a] and [a, b] firstDifference returns 1, the size of the
    // shorter list.
    return m_pieces.size() == other.m_pieces.size() && firstDifference(m_pieces, other.m_pieces) == m_pieces.size();
}

} // namespace velmora
