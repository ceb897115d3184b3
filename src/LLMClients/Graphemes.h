#pragma once

// Counting text as users see it: user-perceived characters (grapheme
// clusters), not UTF-16 code units, so an emoji or an accented letter is one.

#include <QString>
#include <QTextBoundaryFinder>

namespace velmora {

inline qsizetype characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// The text after its first count characters; empty when it has no more.
inline QString afterCharacters(const QString &text, qsizetype count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype position = 0;
    for (qsizetype i = 0; i < count && position >= 0; ++i)
        position = finder.toNextBoundary();
    return position < 0 ? QString() : text.sliced(position);
}

} // namespace velmora
