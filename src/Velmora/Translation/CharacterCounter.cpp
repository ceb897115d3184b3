#include "Velmora/Translation/CharacterCounter.h"

#include "LLMClients/Graphemes.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cstring>
#include <optional>

namespace velmora {

namespace {

bool isMark(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
        || category == QChar::Mark_Enclosing;
}

bool isSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

bool isRegionalIndicator(char32_t c)
{
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

// Whether a grapheme rule can join c to the character before it, whatever
// that is: marks and other extending characters (joiners, variation
// selectors, skin tones, tags, the two Thai and Lao vowels that extend),
// Hangul vowel and final jamo. Regional indicators are judged in pairs, and
// a Hangul syllable joins only a leading jamo (see joinsForward()). A lone
// surrogate half is taken to join either way.
bool joinsBackward(char32_t c)
{
    if (c < 0x0300)
        return false;
    if (isSurrogate(c))
        return true;
    if (c == 0x200C || c == 0x200D || c == 0x0E33 || c == 0x0EB3 || (c >= 0x1160 && c <= 0x11FF)
        || (c >= 0xD7B0 && c <= 0xD7FF) || c == 0xFF9E || c == 0xFF9F || (c >= 0x1F3FB && c <= 0x1F3FF)
        || (c >= 0xE0000 && c <= 0xE0FFF))
        return true;
    return isMark(c);
}

// Whether a grapheme rule can join the character after c to it: CR before
// LF, the zero-width joiner before an emoji, characters that prefix the next
// one (Arabic number signs, some Brahmic letters: all of the Brahmic
// supplementary block is taken), Hangul leading jamo.
bool joinsForward(char32_t c)
{
    if (c < 0x0300)
        return c == u'\r';
    if (isSurrogate(c) || c == 0x200D || (c >= 0x1100 && c <= 0x115F) || (c >= 0xA960 && c <= 0xA97F) || c == 0x06DD
        || c == 0x070F || c == 0x0D4E || (c >= 0x11000 && c <= 0x11FFF))
        return true;
    return c >= 0x0600 && c <= 0x08FF && QChar::category(c) == QChar::Other_Format;
}

// The scripts whose clusters Qt finds by the general rules alone. Text in
// others (Indic scripts, Thai, Khmer, ...) is cut by rules of its own script,
// applied to the whole run of text that its letters begin: the neutral
// characters after them (spaces, digits, emoji) up to a letter of another
// script belong to it.
bool isPlainScript(QChar::Script script)
{
    switch (script) {
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
        return true;
    default:
        return false;
    }
}

bool isForeign(char32_t c)
{
    // The common blocks first, without looking the script up: Latin, kana
    // and CJK signs, Han, Hangul syllables, emoji.
    if (c < 0x0300 || (c >= 0x3000 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3)
        || (c >= 0x1F300 && c <= 0x1FAFF))
        return false;
    const QChar::Script script = QChar::script(c);
    return script != QChar::Script_Common && script != QChar::Script_Inherited && !isPlainScript(script);
}

// A character that begins a run of its script's text (a letter, digit or
// sign of a script of its own, not a mark that goes with what is before it).
bool beginsScriptRun(char32_t c)
{
    return QChar::script(c) > QChar::Script_Common && !isMark(c);
}

// The code point that starts at i, and the one that ends just before i.
char32_t pointAt(const QString &text, qsizetype i)
{
    const QChar unit = text[i];
    if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(unit, text[i + 1]);
    return unit.unicode();
}

char32_t pointBefore(const QString &text, qsizetype i)
{
    const QChar unit = text[i - 1];
    if (unit.isLowSurrogate() && i >= 2 && text[i - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[i - 2], unit);
    return unit.unicode();
}

// A regional indicator is the surrogate pair D83C DDE6..DDFF.
bool regionalIndicatorAt(const QChar *units, qsizetype i)
{
    return units[i].unicode() == 0xD83C && units[i + 1].unicode() >= 0xDDE6 && units[i + 1].unicode() <= 0xDDFF;
}

// Where the run of regional indicators at i ends, by limit; and where the
// one that ends at i begins. Four at a time while they last: a text of flags
// alone is scanned at every keystroke.
bool fourRegionalIndicatorsAt(const QChar *units, qsizetype i)
{
    const auto high = [units, i](int k) { return units[i + k].unicode() == 0xD83C; };
    const auto low = [units, i](int k) { return char16_t(units[i + k].unicode() - 0xDDE6) < 26; };
    return high(0) & high(2) & high(4) & high(6) & low(1) & low(3) & low(5) & low(7);
}

qsizetype flagRunEnd(const QChar *units, qsizetype i, qsizetype limit)
{
    while (i + 8 <= limit && fourRegionalIndicatorsAt(units, i))
        i += 8;
    while (i + 2 <= limit && regionalIndicatorAt(units, i))
        i += 2;
    return i;
}

qsizetype flagRunStart(const QChar *units, qsizetype i)
{
    while (i >= 8 && fourRegionalIndicatorsAt(units, i - 8))
        i -= 8;
    while (i >= 2 && regionalIndicatorAt(units, i - 2))
        i -= 2;
    return i;
}

// Whether the flags of a run that follows c pair up from the run's first
// regional indicator. After an emoji Qt leaves the first one alone and pairs
// from the second; asked of Qt itself, on the character and two indicators
// in a run of Latin text (where the general rules hold).
bool flagsPairRightAfter(char32_t c)
{
    QString probe = QStringLiteral("a") + QString::fromUcs4(&c, 1);
    probe += QStringView(u"\U0001F1E9\U0001F1EA");
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, probe);
    finder.setPosition(probe.size() - 2);
    return !finder.isAtBoundary();
}

// Characters of foreign scripts among the code units [from, to) of text; a
// surrogate pair is counted at its first half.
qsizetype foreignIn(const QString &text, qsizetype from, qsizetype to)
{
    qsizetype foreign = 0;
    for (qsizetype i = from; i < to; ++i) {
        if (text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate())
            continue;
        foreign += isForeign(pointAt(text, i)) ? 1 : 0;
    }
    return foreign;
}

// How far back the script of the run a position is in is looked for.
constexpr qsizetype scriptSearch = 256;

// Questions about the positions of one text, answered with what earlier
// questions found: flags (pairs of regional indicators) pair up from the
// start of their run, which can lie far back, and the positions asked about
// are near each other.
class Positions {
public:
    Positions(const QString &text, bool foreign) : m_text(text), m_foreign(foreign) {}

    // Whether the text splits at i into two parts whose counts add up to its
    // own: a boundary that nothing before or after it can move.
    bool isStable(qsizetype i)
    {
        if (i <= 0 || i >= m_text.size())
            return true;
        if (m_text[i - 1].isHighSurrogate() && m_text[i].isLowSurrogate())
            return false;
        const char32_t before = pointBefore(m_text, i), after = pointAt(m_text, i);
        if (joinsForward(before) || joinsBackward(after))
            return false;
        if (isRegionalIndicator(after)) {
            // The flags from i pair up as they do in a text of their own.
            if (isRegionalIndicator(before) ? flagsBefore(i) % 2 != 0 : !flagsPairRightAfter(before))
                return false;
        }
        if (!m_foreign)
            return true;
        // A script with rules of its own cuts the whole run of text that it
        // is in by them: from its first letter on, with the neutral
        // characters after it (spaces, digits, emoji), up to a letter of
        // another script; neutral characters at the start of the text belong
        // to the run of the first letter after them. Each side of i must be
        // cut as it is in the whole text.
        const QChar::Script before_ = scriptBefore(i);
        if (before_ == QChar::Script_Unknown)
            return false;
        if (before_ == QChar::Script_Common) {
            // Neutral characters only before i: they go with what follows.
            const QChar::Script next = scriptFrom(i);
            return next == QChar::Script_Common || isPlainScript(next);
        }
        if (beginsScriptRun(after)) {
            // Another script's run begins at i, or the same one's goes on,
            // afresh after a space.
            return QChar::script(after) != before_ || isPlainScript(before_) || before == u' ';
        }
        // Neutral characters after i: in the run before i in the whole text,
        // in the run of the letter after them on their own.
        if (!isPlainScript(before_))
            return false;
        const QChar::Script next = scriptFrom(i);
        return next == QChar::Script_Common || isPlainScript(next);
    }

    // Whether i lies between two regional indicators; and the number of them
    // paired up before i in their run (i is a pair boundary when it is even).
    bool betweenFlags(qsizetype i) const
    {
        return i >= 2 && i + 2 <= m_text.size() && regionalIndicatorAt(m_text.constData(), i - 2)
            && regionalIndicatorAt(m_text.constData(), i);
    }
    qsizetype flagsBefore(qsizetype i)
    {
        const QChar *units = m_text.constData();
        // Known: regional indicators from m_runStart, where their run begins, to m_runKnownEnd.
        if (m_runStart >= 0 && m_runStart <= i && (i - m_runStart) % 2 == 0) {
            m_runKnownEnd = flagRunEnd(units, m_runKnownEnd, i);
        }
        if (!(m_runStart >= 0 && m_runStart <= i && i <= m_runKnownEnd && (i - m_runStart) % 2 == 0)) {
            m_runStart = flagRunStart(units, i);
            m_runKnownEnd = i;
            m_pairsFrom = m_runStart == 0 || flagsPairRightAfter(pointBefore(m_text, m_runStart)) ? m_runStart
                                                                                                  : m_runStart + 2;
        }
        return (i - m_pairsFrom) / 2;
    }
    // Takes what other found of a run of flags that ends by limit, where
    // this text and other's are the same.
    void shareFlagRun(const Positions &other, qsizetype limit)
    {
        if (other.m_runStart >= 0 && other.m_runKnownEnd <= limit && m_runStart < 0) {
            m_runStart = other.m_runStart;
            m_runKnownEnd = other.m_runKnownEnd;
            m_pairsFrom = other.m_pairsFrom;
        }
    }
    // The end of the run of regional indicators that i lies in.
    qsizetype flagsEnd(qsizetype i) const { return flagRunEnd(m_text.constData(), i, m_text.size()); }

    // The script of the run that position i is in: that of the last
    // character before i that begins a run of its script; or, when there is
    // none, that of the first character of a script at all (marks too) from
    // the start of the text; Common when there is none of either, Unknown
    // when none is near enough to tell.
    QChar::Script scriptBefore(qsizetype i) const
    {
        QChar::Script first = QChar::Script_Common;
        for (qsizetype at = i; at > 0;) {
            if (i - at >= scriptSearch)
                return QChar::Script_Unknown;
            const char32_t c = pointBefore(m_text, at);
            at -= QChar::requiresSurrogates(c) ? 2 : 1;
            if (beginsScriptRun(c))
                return QChar::script(c);
            if (QChar::script(c) > QChar::Script_Common)
                first = QChar::script(c);
        }
        return first;
    }
    // The script of the first character of a script (marks too) from i on,
    // which neutral characters before it go with; Common when there is none,
    // Unknown when none is near enough to tell.
    QChar::Script scriptFrom(qsizetype i) const
    {
        for (qsizetype at = i; at < m_text.size();) {
            if (at - i >= scriptSearch)
                return QChar::Script_Unknown;
            const char32_t c = pointAt(m_text, at);
            at += QChar::requiresSurrogates(c) ? 2 : 1;
            if (QChar::script(c) > QChar::Script_Common)
                return QChar::script(c);
        }
        return QChar::Script_Common;
    }

private:
    const QString &m_text;
    bool m_foreign;
    qsizetype m_runStart = -1, m_runKnownEnd = -1;
    qsizetype m_pairsFrom = -1; // where the flags of that run begin to pair up
};

// Runs of more flags than this are counted by the pair rather than segmented.
constexpr qsizetype longFlagRun = 8;

// The number of characters of text[from, to) as a text of its own. Long runs
// of flags in the general rules' text are a pair per character, so only
// their ends are segmented: a text of flags alone costs a scan, not a count.
qsizetype countRange(const QString &text, qsizetype from, qsizetype to, bool foreign)
{
    const QChar *units = text.constData();
    qsizetype count = 0;
    qsizetype counted = from; // text[from, counted) is counted
    for (qsizetype at = from; at + 2 <= to;) {
        if (!regionalIndicatorAt(units, at)) {
            ++at;
            continue;
        }
        const qsizetype end = flagRunEnd(units, at, to);
        if ((end - at) / 2 <= longFlagRun) {
            at = end;
            continue;
        }
        const qsizetype pairsFrom = at == from || flagsPairRightAfter(pointBefore(text, at)) ? at : at + 2;
        const qsizetype flags = (end - pairsFrom) / 2;
        // Cut after the first pair and before the last one or two: both cuts
        // lie between flags at an even place in the run.
        const qsizetype first = pairsFrom + 4, last = pairsFrom + 4 * ((flags - 1) / 2);
        bool byPairs = first < last;
        if (byPairs && foreign) {
            // In the run of a script with rules of its own flags are not
            // pairs; the run they are in, and the one their last pair goes
            // with on its own, must follow the general rules.
            const QString range = text.sliced(from, to - from);
            const Positions within(range, true);
            const QChar::Script before = within.scriptBefore(at - from), after = within.scriptFrom(end - from);
            byPairs = (before == QChar::Script_Common || isPlainScript(before))
                && (after == QChar::Script_Common || isPlainScript(after));
        }
        if (byPairs) {
            count += characterCount(text.sliced(counted, first - counted)) + (last - first) / 4;
            counted = last;
        }
        at = end;
    }
    return count + characterCount(text.sliced(counted, to - counted));
}

// How far from a change a stable boundary is looked for before the count
// takes in the whole text on that side.
constexpr qsizetype boundarySearch = 256;

// The length of what a and b (n characters each) share at their start; and
// at their end, counted back from a and b. Compared a block at a time, where
// the library's comparison is many times faster than a loop over characters.
constexpr qsizetype compareBlock = 256;

qsizetype commonPrefix(const QChar *a, const QChar *b, qsizetype n)
{
    qsizetype at = 0;
    while (n - at >= compareBlock && std::memcmp(a + at, b + at, compareBlock * sizeof(QChar)) == 0)
        at += compareBlock;
    while (at < n && a[at] == b[at])
        ++at;
    return at;
}

qsizetype commonSuffix(const QChar *aEnd, const QChar *bEnd, qsizetype n)
{
    qsizetype at = 0;
    while (n - at >= compareBlock
           && std::memcmp(aEnd - at - compareBlock, bEnd - at - compareBlock, compareBlock * sizeof(QChar)) == 0)
        at += compareBlock;
    while (at < n && aEnd[-at - 1] == bEnd[-at - 1])
        ++at;
    return at;
}

} // namespace

qsizetype CharacterCounter::count(const QString &text)
{
    if (m_count < 0) {
        m_text = text;
        m_foreign = foreignIn(text, 0, text.size());
        m_count = countRange(text, 0, text.size(), m_foreign > 0);
        return m_count;
    }
    const QString old = std::exchange(m_text, text);
    const qsizetype shorter = std::min(old.size(), text.size());
    const qsizetype prefix = commonPrefix(old.constData(), text.constData(), shorter);
    const qsizetype suffix = commonSuffix(old.constData() + old.size(), text.constData() + text.size(), shorter - prefix);
    const qsizetype growth = text.size() - old.size();

    // The foreign characters of the changed part, with the halves of the
    // surrogate pairs that it cuts.
    qsizetype changedFrom = prefix;
    if (changedFrom > 0 && old[changedFrom - 1].isHighSurrogate())
        --changedFrom;
    qsizetype changedTo = old.size() - suffix; // in the old text; changedTo + growth in the new one
    if (changedTo < old.size() && old[changedTo].isLowSurrogate())
        ++changedTo;
    const qsizetype oldForeign = m_foreign;
    m_foreign = oldForeign - foreignIn(old, changedFrom, changedTo) + foreignIn(text, changedFrom, changedTo + growth);

    // Positions up to the change are the same in both texts; those after it
    // are given in the old text, and are `growth` further in the new one.
    Positions inOld(old, oldForeign > 0), inNew(text, m_foreign > 0);
    const auto stableBefore = [&](qsizetype at) {
        if (!inOld.isStable(at))
            return false;
        inNew.shareFlagRun(inOld, prefix);
        return inNew.isStable(at);
    };
    const auto stableAfter = [&](qsizetype at) { return inOld.isStable(at) && inNew.isStable(at + growth); };
    qsizetype from = prefix;
    while (from > 0 && prefix - from < boundarySearch && !stableBefore(from))
        --from;
    if (!stableBefore(from))
        from = 0;
    const qsizetype changeEnd = old.size() - suffix;
    qsizetype to = changeEnd;
    // Flags after the change that pair up one way in the old text and the
    // other way in the new one do so to the end of their run: in text of the
    // general rules the run's characters are counted by their pairs, else the
    // count takes in the whole run.
    std::optional<qsizetype> flagsChange;
    for (qsizetype searchedFrom = changeEnd; to < old.size() && !stableAfter(to); ++to) {
        if (inOld.betweenFlags(to) && inNew.betweenFlags(to + growth)) {
            const qsizetype before = inOld.flagsBefore(to), after = inNew.flagsBefore(to + growth);
            if ((before - after) % 2 != 0) {
                const qsizetype end = inOld.flagsEnd(to);
                if (oldForeign == 0 && m_foreign == 0) {
                    // Of the run's n flags from here, those at an even place begin a character.
                    const qsizetype n = (end - to) / 2;
                    const auto starts = [n](qsizetype paired) { return paired % 2 == 0 ? (n + 1) / 2 : n / 2; };
                    flagsChange = starts(after) - starts(before);
                    break;
                }
                to = searchedFrom = end;
                if (to >= old.size() || stableAfter(to))
                    break;
            }
        }
        if (to - searchedFrom >= boundarySearch) {
            to = old.size();
            break;
        }
    }
    if (flagsChange) {
        // The characters that begin before the run's part after the change,
        // counted on their own, and those that begin in it.
        m_count = m_count - countRange(old, from, to, false) + countRange(text, from, to + growth, false) + *flagsChange;
    } else if (to - from > old.size() / 2) {
        // A paste over most of the text, say: the new text alone costs less.
        m_count = countRange(text, 0, text.size(), m_foreign > 0);
    } else {
        m_count = m_count - countRange(old, from, to, oldForeign > 0) + countRange(text, from, to + growth, m_foreign > 0);
    }
    return m_count;
}

} // namespace velmora
