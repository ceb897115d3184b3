#include "Velmora/Translation/CharacterCounter.h"

#include "LLMClients/Graphemes.h"

#include <algorithm>
#include <cstring>

namespace velmora {

namespace {

// Whether c is a character that no grapheme rule joins to a neighbour, from
// either side, nor one whose joining depends on the characters before it
// (combining marks, joiners, regional indicators, Hangul jamo and prefixed
// marks are not): letters and signs of the common scripts, CJK, kana, Hangul
// syllables, symbols and most emoji.
bool isFreeStanding(char32_t c)
{
    if (c < 0x80)
        return c != u'\r';
    if (c < 0x0300)
        return c >= 0xA0;
    if (c < 0x0530)
        return c >= 0x0370 && !(c >= 0x0483 && c <= 0x0489);
    if (c < 0x2000)
        return false;
    if (c < 0x2060)
        return (c >= 0x2010 && c <= 0x2027) || c >= 0x2030;
    if (c < 0x2C00)
        return c >= 0x2100;
    if (c < 0x3000)
        return false;
    if (c < 0x3100)
        return !(c >= 0x302A && c <= 0x302F) && c != 0x3040 && !(c >= 0x3097 && c <= 0x309A);
    if (c < 0xA000)
        return (c >= 0x3400 && c <= 0x4DBF) || c >= 0x4E00;
    if (c < 0xF900)
        return c >= 0xAC00 && c <= 0xD7A3;
    if (c < 0xFB00)
        return true;
    if (c < 0xFF01)
        return false;
    if (c <= 0xFF9D)
        return true;
    if (c < 0x1F000)
        return false;
    if (c < 0x1FC00)
        return !(c >= 0x1F1E6 && c <= 0x1F1FF) && !(c >= 0x1F3FB && c <= 0x1F3FF);
    return c >= 0x20000 && c <= 0x3FFFF;
}

// The scripts whose clusters Qt finds by the general rules alone. Text in
// others (Indic scripts, Thai, Khmer, ...) is cut by rules of its own script,
// which also take in the neutral characters (spaces, digits, emoji) around it:
// there a boundary is only stable in front of a letter of one of these.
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

// Whether the text splits at position i into two parts whose counts add up to
// its own: a boundary that nothing before or after it can move. With foreign
// characters in the text it must also begin a run of a plain script.
bool isStableBoundary(const QString &text, qsizetype i, bool foreign)
{
    if (i <= 0 || i >= text.size())
        return true;
    if (text[i - 1].isHighSurrogate() && text[i].isLowSurrogate())
        return false;
    const char32_t after = pointAt(text, i);
    return isFreeStanding(pointBefore(text, i)) && isFreeStanding(after) && (!foreign || isPlainScript(QChar::script(after)));
}

// How far from a change a stable boundary is looked for before the count
// takes in the whole text on that side.
constexpr qsizetype boundarySearch = 64;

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
        m_count = characterCount(text);
        m_foreign = foreignIn(text, 0, text.size());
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
    const auto stableBefore = [&](qsizetype at) {
        return isStableBoundary(old, at, oldForeign > 0) && isStableBoundary(text, at, m_foreign > 0);
    };
    const auto stableAfter = [&](qsizetype at) {
        return isStableBoundary(old, at, oldForeign > 0) && isStableBoundary(text, at + growth, m_foreign > 0);
    };
    qsizetype from = prefix;
    while (from > 0 && prefix - from < boundarySearch && !stableBefore(from))
        --from;
    if (!stableBefore(from))
        from = 0;
    const qsizetype changeEnd = old.size() - suffix;
    qsizetype to = changeEnd;
    while (to < old.size() && to - changeEnd < boundarySearch && !stableAfter(to))
        ++to;
    if (!stableAfter(to))
        to = old.size();
    if (to - from > old.size() / 2) // a paste over most of the text, say: the new text alone costs less
        m_count = characterCount(text);
    else
        m_count = m_count - characterCount(old.sliced(from, to - from)) + characterCount(text.sliced(from, to + growth - from));
    return m_count;
}

} // namespace velmora
