#include "Velmora/MessageRendering/SuperscriptProcessor.h"

namespace velmora {

// The rule restarts its search at the start of the text after every
// replacement. Everything before a replacement holds no "<sup>" that could
// still pair (it was the first one that did), so the search can restart at the
// replacement instead; and when the replaced text holds no "<sup>" either,
// after it. Same result, linear unless tags nest.
//
// A pair never reaches across a blank line: a "<sup>" with no "</sup>" before
// the next blank line stays as it is, and the search goes on after it. A stray
// tag (in a code span, say) would otherwise take everything up to a closing
// tag written paragraphs later into one reference link.
QString SuperscriptProcessor::preprocess(const QString &text, TextContinuation &) const
{
    static const QString open = QStringLiteral("<sup>");
    static const QString close = QStringLiteral("</sup>");
    if (!text.contains(open))
        return text;
    QString out;
    QString rest = text;
    qsizetype from = 0;
    // The first "</sup>" and the first blank line at or after the positions
    // they were looked for from (-1: none), kept until the text changes:
    // unpaired tags then need no new search.
    qsizetype closeFrom = -1;
    qsizetype nextClose = -1;
    qsizetype blankFrom = -1;
    qsizetype nextBlank = -1;
    while (true) {
        const qsizetype start = rest.indexOf(open, from);
        if (start < 0)
            break;
        const qsizetype after = start + open.size();
        if (closeFrom < 0 || after < closeFrom || (nextClose >= 0 && nextClose < after)) {
            closeFrom = after;
            nextClose = rest.indexOf(close, after);
        }
        if (blankFrom < 0 || after < blankFrom || (nextBlank >= 0 && nextBlank < after)) {
            blankFrom = after;
            nextBlank = blankLineIn(rest, after, rest.size());
        }
        const qsizetype end = nextClose;
        if (end < 0 || (nextBlank >= 0 && nextBlank < end)) {
            out += QStringView(rest).mid(from, after - from);
            from = after;
            continue;
        }
        const QStringView inner = QStringView(rest).mid(after, end - after);
        const QString link = QLatin1Char('[') + inner.toString() + QStringLiteral(" ](//ref)");
        out += QStringView(rest).mid(from, start - from);
        if (inner.contains(open)) {
            rest = link + QStringView(rest).mid(end + close.size()).toString();
            from = 0;
        } else {
            out += link;
            from = end + close.size();
        }
        closeFrom = -1;
        blankFrom = -1;
    }
    out += QStringView(rest).mid(from);
    return out;
}

} // namespace velmora
