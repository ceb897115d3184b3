#include "Velmora/MessageRendering/LatexProcessor.h"

#include <QRegularExpression>

#include <algorithm>

namespace velmora {

namespace {

// The dot never matches a line break of any kind ((*ANY)); \d and \s are the
// Unicode classes. Each thread has its own patterns: a long reply is
// rendered on the thread pool while the main thread renders others.
QRegularExpression pattern(const char16_t *source, bool whole = false)
{
    QString body = QString::fromUtf16(source);
    if (whole)
        body = QRegularExpression::anchoredPattern(body);
    QRegularExpression re(QStringLiteral("(*ANY)") + body, QRegularExpression::UseUnicodePropertiesOption);
    re.optimize();
    return re;
}

constexpr const char16_t *inlineTexSource = uR"(\$?(\$(?!\d)[^$\n\r]+\$)\$?)";
constexpr const char16_t *inlineLaTexSource = uR"(\\\([^\n]+?\\\))";

const QRegularExpression &inlineTex()
{
    thread_local const QRegularExpression re = pattern(inlineTexSource);
    return re;
}
const QRegularExpression &inlineLaTex()
{
    thread_local const QRegularExpression re = pattern(inlineLaTexSource);
    return re;
}
const QRegularExpression &blockTex()
{
    thread_local const QRegularExpression re = pattern(uR"(( *)(\$\$.+?\$\$))");
    return re;
}
// A displayed formula spans lines, but not a blank line: TeX itself ends a
// formula there (a paragraph break is an error inside one), and a stray "\["
// (in a code span, a regular expression) must not swallow the rest of the
// reply up to a "\]" written paragraphs later.
const QRegularExpression &blockLaTex()
{
    thread_local const QRegularExpression re = pattern(uR"(( *)(\\\[(?:(?!\n[ \t\r]*\n)[\s\S])+?\\\]))");
    return re;
}

// Runs of three backticks in [from, to), counted left to right without
// overlap; the range never cuts a run of backticks (callers cut only before a
// character that is not one).
qsizetype fenceRuns(QStringView text, qsizetype from, qsizetype to)
{
    qsizetype runs = 0;
    qsizetype i = from;
    while (i < to) {
        if (text[i] != u'`') {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < to && text[j] == u'`')
            ++j;
        runs += (j - i) / 3;
        i = j;
    }
    return runs;
}

struct MatchContext {
    const QRegularExpressionMatch &match;
    const QString &text;       // the text the pass scans
    bool insideFence;          // odd number of fence runs before the match
    bool precededByBacktick;
};

// One pass: every non-overlapping match, replaced by what rule returns.
// Every match holds the pattern's delimiter; a text without it (most replies)
// is not scanned, and the pattern is not even compiled until one comes.
template<typename Rule>
QString runPass(const QRegularExpression &(*re)(), char16_t delimiter, const QString &text, qsizetype &fencesBefore,
                Rule rule)
{
    if (!text.contains(QChar(delimiter))) {
        fencesBefore += fenceRuns(text, 0, text.size());
        return text;
    }
    QString out;
    qsizetype copied = 0;
    qsizetype counted = 0;
    qsizetype fences = fencesBefore;
    QRegularExpressionMatchIterator it = re().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype start = m.capturedStart();
        fences += fenceRuns(text, counted, start);
        counted = start;
        if (out.isNull())
            out.reserve(text.size() + 64);
        out += QStringView(text).mid(copied, start - copied);
        out += rule(MatchContext{m, text, fences % 2 == 1, start > 0 && text[start - 1] == u'`'});
        copied = m.capturedEnd();
    }
    fencesBefore += fenceRuns(text, 0, text.size());
    if (out.isNull())
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

bool isBlank(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

// The fence lines stand on lines of their own. A formula inside a sentence
// would otherwise leave its closing fence line with the rest of the sentence
// as the info string of a new fence (and its opening fence line inside the
// sentence, no fence at all), which turned the whole rest of the reply into
// code. So the words before it end their line, those after it start a new
// one; inside a block quote the new lines keep the quote's markers.
QString displayRule(const MatchContext &c)
{
    if (c.insideFence)
        return c.match.captured(0);
    const QString indent = c.match.captured(1);
    const qsizetype start = c.match.capturedStart();
    const qsizetype end = c.match.capturedEnd();
    const qsizetype lineStart = start == 0 ? 0 : c.text.lastIndexOf(u'\n', start - 1) + 1;
    qsizetype lineEnd = c.text.indexOf(u'\n', end);
    if (lineEnd < 0)
        lineEnd = c.text.size();
    const QStringView before = QStringView(c.text).mid(lineStart, start - lineStart);
    const QStringView after = QStringView(c.text).mid(end, lineEnd - end);
    QString opening;
    QString prefix; // of the lines the replacement adds
    if (!isBlank(before)) {
        const bool quoteMarkers = std::all_of(before.begin(), before.end(),
                                              [](QChar ch) { return ch == u'>' || ch == u' ' || ch == u'\t'; });
        if (quoteMarkers)
            prefix = before.toString();
        else
            opening = QStringLiteral("\n");
    }
    QString out = opening + indent + QStringLiteral("```math\n") + prefix + c.match.captured(0) + QLatin1Char('\n')
                + prefix + indent + QStringLiteral("```");
    if (!isBlank(after))
        out += QLatin1Char('\n') + prefix;
    return out;
}

} // namespace

QString LatexProcessor::preprocess(const QString &text, TextContinuation &continuation) const
{
    QString out = runPass(blockTex, u'$', text, continuation.fenceRuns[0], displayRule);
    out = runPass(blockLaTex, u'\\', out, continuation.fenceRuns[1], displayRule);
    out = runPass(inlineTex, u'$', out, continuation.fenceRuns[2], [](const MatchContext &c) {
        const QString whole = c.match.captured(0);
        if (whole.startsWith(u"$$") || c.insideFence || c.precededByBacktick)
            return whole;
        return QString(u'`' + c.match.captured(1) + u'`');
    });
    out = runPass(inlineLaTex, u'\\', out, continuation.fenceRuns[3], [](const MatchContext &c) {
        const QString whole = c.match.captured(0);
        if (c.precededByBacktick)
            return whole;
        return QString(u'`' + whole + u'`');
    });
    return out;
}

bool LatexProcessor::isInlineFormula(const QString &text)
{
    thread_local const QRegularExpression wholeTex = pattern(inlineTexSource, true);
    thread_local const QRegularExpression wholeLaTex = pattern(inlineLaTexSource, true);
    return wholeTex.match(text).hasMatch() || wholeLaTex.match(text).hasMatch();
}

bool LatexProcessor::leavesFormulaOpen(QStringView line)
{
    // After the last formula each pattern finds, a delimiter that could
    // start one: a dollar sign not followed by a digit, or "\(".
    const QString text = line.toString();
    qsizetype after = 0;
    for (QRegularExpressionMatchIterator it = inlineTex().globalMatch(text); it.hasNext();)
        after = it.next().capturedEnd();
    for (qsizetype i = text.indexOf(u'$', after); i >= 0; i = text.indexOf(u'$', i + 1)) {
        if (i + 1 >= text.size() || !text[i + 1].isDigit())
            return true;
    }
    after = 0;
    for (QRegularExpressionMatchIterator it = inlineLaTex().globalMatch(text); it.hasNext();)
        after = it.next().capturedEnd();
    return text.indexOf(QStringLiteral("\\("), after) >= 0;
}

QString LatexProcessor::stripDelimiters(QString formula)
{
    for (const char16_t *d : {u"\\[", u"\\]", u"\\(", u"\\)", u"$"})
        formula.remove(QString::fromUtf16(d));
    return formula;
}

} // namespace velmora
