/*
 * Scans Markdown text for places to cut it and for link labels, and brings labels into a form that
 * can be compared or written out again. The scans go over the text once, left to right, and report
 * positions in it. A bracketed text found this way can go through labelReadings() and then
 * labelKey(), where two labels match if their keys do. Nothing is remembered between calls.
 */
#include "Velmora/MessageRendering/MarkdownCuts.h"

namespace velmora::markdowncuts {

namespace {

// The four ASCII runs around the digits and letters, which are the characters a backslash can
// escape in Markdown.
bool isAsciiPunctuation(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x21 && u <= 0x2f) || (u >= 0x3a && u <= 0x40) || (u >= 0x5b && u <= 0x60) || (u >= 0x7b && u <= 0x7e);
}

} // namespace

QList<qsizetype> afterBlankLines(QStringView text)
{
    QList<qsizetype> out;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype end = text.indexOf(u'\n', start);
        // A last line without a line feed gives no position, even when blank so far, since text
        // added later may still fill it. "a\n\nb" gives 3, the position of "b".
        if (end < 0)
            break;
        bool blank = true;
        for (qsizetype i = start; i < end && blank; ++i)
            blank = text[i] == u' ' || text[i] == u'\t' || text[i] == u'\r';
        if (blank)
            out.append(end + 1);
        start = end + 1;
    }
    return out;
}

int lineEndings(QStringView text)
{
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n') {
            ++n;
        } else if (text[i] == u'\r') {
            ++n;
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        }
    }
    return n;
}

QList<Bracketed> bracketedTexts(QStringView text)
{
    QList<Bracketed> out;
    qsizetype open = -1;
    // Where the line after the last line feed inside the open text starts
    // (-1: none), to see a blank line.
    qsizetype lineStart = -1;
    bool lineBlank = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Both characters are skipped, so an escaped bracket neither opens nor closes a label. A
        // backslash before anything else is an ordinary character.
        if (c == u'\\' && i + 1 < text.size() && isAsciiPunctuation(text[i + 1])) {
            ++i;
            lineBlank = false;
            continue;
        }
        // An inner bracket starts over: "[a[b]" gives only "b", from 3 to 4.
        if (c == u'[') {
            open = i + 1;
            lineStart = -1;
            continue;
        }
        if (open < 0)
            continue;
        // Exactly 999 characters still pass, as the "]" then stands at open + 999.
        if (i - open > 999) {
            open = -1;
            continue;
        }
        if (c == u']') {
            out.append(Bracketed{open, i, i + 1 < text.size() && text[i + 1] == u':'});
            open = -1;
        } else if (c == u'\n') {
            // The first line feed only starts the watch, because the line it ends holds the "["
            // itself. A later one closes a line that lies wholly inside the label.
            if (lineStart >= 0 && lineBlank) {
                open = -1; // a blank line ends any label
                continue;
            }
            lineStart = i + 1;
            lineBlank = true;
        } else if (c != u' ' && c != u'\t' && c != u'\r') {
            lineBlank = false;
        }
    }
    return out;
}

const QString &anyLabel()
{
    static const QString any = QStringLiteral("\x01");
    return any;
}

QString labelKey(QStringView label)
{
    QString out;
    out.reserve(label.size());
    bool space = false;
    for (const QChar c : label) {
        if (c.unicode() > 0x7f)
            return anyLabel();
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
            // White space is only noted here and written before the next character, so none is
            // left at either end: "  Foo \n Bar " becomes "foo bar".
            space = !out.isEmpty();
            continue;
        }
        if (space)
            out += u' ';
        space = false;
        out += c.toLower();
    }
    return out;
}

QStringList labelReadings(QStringView label)
{
    QString plain = label.toString();
    if (!plain.contains(u'\n') && !plain.contains(u'\r'))
        return {plain};
    QString unquoted;
    unquoted.reserve(plain.size());
    bool lineStart = false;
    // For "a\n> b" this gives "a b", while the plain reading below is "a > b". When both come out
    // equal, one is returned.
    for (const QChar c : std::as_const(plain)) {
        if (c == u'\n' || c == u'\r') {
            unquoted += u' ';
            lineStart = true;
            continue;
        }
        if (lineStart && (c == u' ' || c == u'\t' || c == u'>'))
            continue;
        lineStart = false;
        unquoted += c;
    }
    plain.replace(u'\n', u' ');
    plain.replace(u'\r', u' ');
    if (unquoted == plain)
        return {plain};
    return {plain, unquoted};
}

QString definitionLine(const QString &label, const QString &url)
{
    // In angle brackets every character stands for itself once punctuation
    // is escaped; characters that would end the line go as references.
    QString destination;
    destination.reserve(url.size() + 8);
    for (const QChar c : url) {
        if (isAsciiPunctuation(c)) {
            destination += u'\\';
            destination += c;
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            destination += QStringLiteral("&#%1;").arg(c.unicode());
        } else {
            destination += c;
        }
    }
    // Only the url is escaped; the label goes in as it stands and must already be on one line.
    // Label "a" and url "x_y" give "[a]: <x\_y>" and a line feed.
    return u'[' + label + QStringLiteral("]: <") + destination + QStringLiteral(">\n");
}

} // namespace velmora::markdowncuts
