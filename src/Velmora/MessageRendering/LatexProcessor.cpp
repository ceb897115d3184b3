#include "Velmora/MessageRendering/LatexProcessor.h"

#include <QRegularExpression>

namespace velmora {

namespace {

// The dot never matches a line break of any kind ((*ANY)); \d and \s are the
// Unicode classes.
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
    static const QRegularExpression re = pattern(inlineTexSource);
    return re;
}
const QRegularExpression &inlineLaTex()
{
    static const QRegularExpression re = pattern(inlineLaTexSource);
    return re;
}
const QRegularExpression &blockTex()
{
    static const QRegularExpression re = pattern(uR"(( *)(\$\$.+?\$\$))");
    return re;
}
const QRegularExpression &blockLaTex()
{
    static const QRegularExpression re = pattern(uR"(( *)(\\\[[\s\S]+?\\\]))");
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
    bool insideFence;          // odd number of fence runs before the match
    bool precededByBacktick;
};

// One pass: every non-overlapping match, replaced by what rule returns.
// Returns the end of the last match through lastMatchEnd.
template<typename Rule>
QString runPass(const QRegularExpression &re, const QString &text, qsizetype &fencesBefore, Rule rule,
                qsizetype *lastMatchEnd = nullptr)
{
    QString out;
    qsizetype copied = 0;
    qsizetype counted = 0;
    qsizetype fences = fencesBefore;
    QRegularExpressionMatchIterator it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype start = m.capturedStart();
        fences += fenceRuns(text, counted, start);
        counted = start;
        if (out.isNull())
            out.reserve(text.size() + 64);
        out += QStringView(text).mid(copied, start - copied);
        out += rule(MatchContext{m, fences % 2 == 1, start > 0 && text[start - 1] == u'`'});
        copied = m.capturedEnd();
        if (lastMatchEnd)
            *lastMatchEnd = copied;
    }
    fencesBefore += fenceRuns(text, 0, text.size());
    if (out.isNull())
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

QString displayRule(const MatchContext &c)
{
    if (c.insideFence)
        return c.match.captured(0);
    const QString indent = c.match.captured(1);
    return indent + QStringLiteral("```math\n") + c.match.captured(0) + QLatin1Char('\n') + indent
         + QStringLiteral("```");
}

} // namespace

QString LatexProcessor::preprocess(const QString &text, TextContinuation &continuation) const
{
    QString out = runPass(blockTex(), text, continuation.fenceRuns[0], displayRule);
    qsizetype lastDisplay = 0;
    out = runPass(blockLaTex(), out, continuation.fenceRuns[1], displayRule, &lastDisplay);
    // A "\[" left without its "\]" could still be closed by text that follows.
    if (out.indexOf(u"\\[", lastDisplay) >= 0)
        continuation.open = true;
    out = runPass(inlineTex(), out, continuation.fenceRuns[2], [](const MatchContext &c) {
        const QString whole = c.match.captured(0);
        if (whole.startsWith(u"$$") || c.insideFence || c.precededByBacktick)
            return whole;
        return QString(u'`' + c.match.captured(1) + u'`');
    });
    out = runPass(inlineLaTex(), out, continuation.fenceRuns[3], [](const MatchContext &c) {
        const QString whole = c.match.captured(0);
        if (c.precededByBacktick)
            return whole;
        return QString(u'`' + whole + u'`');
    });
    return out;
}

bool LatexProcessor::isInlineFormula(const QString &text)
{
    static const QRegularExpression wholeTex = pattern(inlineTexSource, true);
    static const QRegularExpression wholeLaTex = pattern(inlineLaTexSource, true);
    return wholeTex.match(text).hasMatch() || wholeLaTex.match(text).hasMatch();
}

QString LatexProcessor::stripDelimiters(QString formula)
{
    for (const char16_t *d : {u"\\[", u"\\]", u"\\(", u"\\)", u"$"})
        formula.remove(QString::fromUtf16(d));
    return formula;
}

} // namespace velmora
