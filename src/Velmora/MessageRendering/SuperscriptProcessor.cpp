#include "Velmora/MessageRendering/SuperscriptProcessor.h"

namespace velmora {

// The rule restarts its search at the start of the text after every
// replacement. Everything before a replacement holds no "<sup>" (it was the
// first one), so the search can restart at the replacement instead; and when
// the replaced text holds no "<sup>" either, after it. Same result, linear
// unless tags nest.
QString SuperscriptProcessor::preprocess(const QString &text, TextContinuation &continuation) const
{
    static const QString open = QStringLiteral("<sup>");
    static const QString close = QStringLiteral("</sup>");
    if (!text.contains(open))
        return text;
    QString out;
    QString rest = text;
    qsizetype from = 0;
    while (true) {
        const qsizetype start = rest.indexOf(open, from);
        if (start < 0)
            break;
        const qsizetype end = rest.indexOf(close, start + open.size());
        if (end < 0) {
            // Left as it is, and so is every later pair; text that follows
            // could still close it.
            continuation.open = true;
            break;
        }
        const QStringView inner = QStringView(rest).mid(start + open.size(), end - start - open.size());
        const QString link = QLatin1Char('[') + inner.toString() + QStringLiteral(" ](//ref)");
        if (inner.contains(open)) {
            out += QStringView(rest).mid(from, start - from);
            rest = link + QStringView(rest).mid(end + close.size()).toString();
            from = 0;
        } else {
            out += QStringView(rest).mid(from, start - from);
            out += link;
            from = end + close.size();
        }
    }
    out += QStringView(rest).mid(from);
    return out;
}

} // namespace velmora
