#include "Velmora/MessageRendering/MarkdownCuts.h"

#include <QList>

namespace velmora::markdowncuts {

namespace {

bool isBlank(QStringView line)
{
    for (QChar c : line) {
        if (c != u' ' && c != u'\t' && c != u'\r')
            return false;
    }
    return true;
}

bool startsListItem(QStringView line)
{
    if (line.isEmpty())
        return false;
    auto endsMarker = [&](qsizetype at) {
        return at >= line.size() || line[at] == u' ' || line[at] == u'\t' || line[at] == u'\r';
    };
    const QChar first = line[0];
    if (first == u'-' || first == u'+' || first == u'*')
        return endsMarker(1);
    qsizetype digits = 0;
    while (digits < line.size() && digits < 10 && line[digits].isDigit())
        ++digits;
    if (digits == 0 || digits > 9 || digits >= line.size())
        return false;
    return (line[digits] == u'.' || line[digits] == u')') && endsMarker(digits + 1);
}

// The line without up to three leading spaces; nothing for an indented line.
std::optional<QStringView> unindented(QStringView line)
{
    qsizetype spaces = 0;
    while (spaces < line.size() && line[spaces] == u' ')
        ++spaces;
    if (spaces > 3 || (spaces < line.size() && line[spaces] == u'\t'))
        return std::nullopt;
    return line.mid(spaces);
}

struct HtmlKind {
    QString start;
    QString end;
    bool tag; // the start must be followed by a space, ">" or the line's end
};

const QList<HtmlKind> &htmlKinds()
{
    static const QList<HtmlKind> kinds = {
        {QStringLiteral("<script"), QStringLiteral("</script>"), true},
        {QStringLiteral("<pre"), QStringLiteral("</pre>"), true},
        {QStringLiteral("<style"), QStringLiteral("</style>"), true},
        {QStringLiteral("<textarea"), QStringLiteral("</textarea>"), true},
        {QStringLiteral("<!--"), QStringLiteral("-->"), false},
        {QStringLiteral("<?"), QStringLiteral("?>"), false},
        {QStringLiteral("<![CDATA["), QStringLiteral("]]>"), false},
    };
    return kinds;
}

} // namespace

QList<qsizetype> candidates(QStringView text)
{
    QList<qsizetype> out;
    bool previousBlank = false;
    // Whether the last run of non-blank lines may belong to a list: one of its
    // lines is indented or starts a list item. A list item after it could
    // then continue that list; after any other run it starts a new one.
    bool runMayBeList = false;
    bool lastRunMayBeList = false;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            break; // the last line is not complete
        const QStringView line = text.mid(start, end - start);
        const bool blank = isBlank(line);
        if (blank) {
            if (!previousBlank)
                lastRunMayBeList = runMayBeList;
            runMayBeList = false;
        } else {
            const bool indented = line[0] == u' ' || line[0] == u'\t';
            const bool item = startsListItem(line);
            if (previousBlank && !indented && (!item || !lastRunMayBeList))
                out.append(start);
            runMayBeList = runMayBeList || indented || item;
        }
        previousBlank = blank;
        start = end + 1;
    }
    return out;
}

void scan(QStringView text, OpenBlocks &open)
{
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype to = text.indexOf(u'\n', from);
        if (to < 0)
            to = text.size();
        const QStringView line = text.mid(from, to - from);
        from = to + 1;
        if (!open.htmlEnd.isEmpty()) {
            if (line.contains(open.htmlEnd, Qt::CaseInsensitive))
                open.htmlEnd.clear();
            continue;
        }
        const std::optional<QStringView> body = unindented(line);
        if (open.fenceLength > 0) {
            if (!body)
                continue;
            qsizetype n = 0;
            while (n < body->size() && (*body)[n] == open.fenceChar)
                ++n;
            if (n >= open.fenceLength && isBlank(body->mid(n)))
                open.fenceLength = 0;
            continue;
        }
        if (!body)
            continue;
        if (body->startsWith(u"```") || body->startsWith(u"~~~")) {
            const QChar c = (*body)[0];
            qsizetype n = 0;
            while (n < body->size() && (*body)[n] == c)
                ++n;
            if (c == u'`' && body->mid(n).contains(u'`'))
                continue; // not a fence: a code span
            open.fenceChar = c;
            open.fenceLength = n;
            continue;
        }
        if (!body->startsWith(u'<'))
            continue;
        for (const HtmlKind &kind : htmlKinds()) {
            if (!body->startsWith(kind.start, Qt::CaseInsensitive))
                continue;
            if (kind.tag) {
                const qsizetype after = kind.start.size();
                if (after < body->size() && !(*body)[after].isSpace() && (*body)[after] != u'>')
                    continue;
            }
            if (!body->mid(kind.start.size()).contains(kind.end, Qt::CaseInsensitive))
                open.htmlEnd = kind.end;
            break;
        }
        if (open.htmlEnd.isEmpty() && body->size() > 2 && body->startsWith(u"<!") && (*body)[2].isLetter()
            && !body->mid(2).contains(u'>'))
            open.htmlEnd = QStringLiteral(">");
    }
}

bool mayDefineLinkReference(QStringView text)
{
    qsizetype at = 0;
    while ((at = text.indexOf(u"]:", at)) >= 0) {
        const qsizetype lineStart = text.lastIndexOf(u'\n', at) + 1;
        if (text.mid(lineStart, at - lineStart).contains(u'['))
            return true;
        at += 2;
    }
    return false;
}

} // namespace velmora::markdowncuts
