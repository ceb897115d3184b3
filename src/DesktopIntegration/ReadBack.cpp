#include "DesktopIntegration/ReadBack.h"

#include "DesktopIntegration/WriteTarget.h"

#include <QElapsedTimer>

#include <QCoro/QCoroTimer>

#include <algorithm>

using namespace std::chrono_literals;

namespace velmora {

namespace {

constexpr auto kReadBackPoll = 10ms;

} // namespace

ReadBack::ReadBack(WriteTarget &field) : m_field(field) {}

OffsetUnit ReadBack::unit() const
{
    return m_unit.value_or(m_field.guessedUnit());
}

int ReadBack::lengthOf(QStringView text) const
{
    return TextUnits::lengthIn(unit(), text);
}

void ReadBack::learnGrowth(QStringView text, int growth)
{
    if (!m_unit)
        m_unit = TextUnits::unitOfGrowth(text, growth);
}

void ReadBack::learnSpan(const std::optional<QString> &raw, int units)
{
    if (!m_unit && raw)
        m_unit = TextUnits::unitOfSpan(*raw, units);
}

// A busy application answers a read later than the bus's limit, and the read
// fails as one of a field that cannot be read would: the text would go in
// unseen and unchecked. The field asks such a read once more, waiting longer,
// by the rule every read of another application follows (LateAnswers.h).
template <typename Read>
auto ReadBack::patiently(Read read) -> decltype(read())
{
    decltype(read()) result;
    m_field.readPatiently([&] { result = read(); });
    return result;
}

std::optional<FieldSnapshot> ReadBack::snapshot()
{
    return patiently([this] { return readSnapshot(std::nullopt, std::nullopt); });
}

std::optional<FieldSnapshot> ReadBack::snapshotAt(TextRange range, std::optional<int> count)
{
    return patiently([&] { return readSnapshot(range, count); });
}

std::optional<FieldSnapshot> ReadBack::readSnapshot(std::optional<TextRange> at, std::optional<int> count)
{
    if (!count)
        count = m_field.characterCount();
    if (!count)
        return std::nullopt;
    if (!at)
        at = m_field.selection();
    if (!at)
        return std::nullopt;
    const TextRange range = *at;
    FieldSnapshot s;
    s.count = *count;
    const int location = std::clamp(range.location, 0, s.count);
    s.selection = TextRange{location, std::clamp(range.length, 0, s.count - location)};
    const int selectionEnd = location + s.selection.length;
    s.start = std::max(0, location - context);
    // In a flow a line break written here carries the rest of the paragraph
    // into the next one: the check reads to the paragraph's end, and the
    // paragraphs after it.
    const bool flow = m_field.isPartOfFlow();
    s.end = flow ? s.count : std::min(s.count, selectionEnd + context);
    const auto read = [&](int from, int to) -> std::optional<QString> {
        if (from >= to)
            return QString();
        std::optional<QString> raw = m_field.text(from, to);
        learnSpan(raw, to - from);
        return raw;
    };
    // One read of the whole span, cut where the selection is; where the span
    // does not show which unit cuts it, a read of each part.
    const std::optional<QString> whole = read(s.start, s.end);
    if (!whole)
        return std::nullopt;
    if (m_unit || !TextUnits::hasNonBmp(*whole)) {
        const int cut = TextUnits::rawIndexOf(unit(), *whole, location - s.start);
        const int cutEnd = TextUnits::rawIndexOf(unit(), *whole, selectionEnd - s.start);
        s.before = whole->first(cut);
        s.selected = whole->sliced(cut, cutEnd - cut);
        s.after = whole->sliced(cutEnd);
    } else {
        const std::optional<QString> before = read(s.start, location);
        const std::optional<QString> selected = read(location, selectionEnd);
        const std::optional<QString> after = read(selectionEnd, s.end);
        if (!before || !selected || !after)
            return std::nullopt;
        s.before = *before;
        s.selected = *selected;
        s.after = *after;
    }
    s.beforeThrough = throughObjects(s.before, s.start);
    s.selectedThrough = throughObjects(s.selected, location);
    s.afterThrough = throughObjects(s.after, selectionEnd);
    if (flow)
        s.following = m_field.followingText().value_or(QString());
    return s;
}

QString ReadBack::throughObjects(const QString &raw, int start)
{
    // An object's text stands on lines of its own (a paragraph of a block).
    return TextUnits::throughObjects(unit(), raw, start, [this](int offset) { return m_field.embeddedText(offset); });
}

ReadBack::Verdict ReadBack::verdictNow(const FieldSnapshot &before, QStringView text)
{
    // A field that went unreadable changed in a way no road should write over.
    return patiently([&] { return readVerdict(before, text); }).value_or(Verdict::changed);
}

std::optional<ReadBack::Verdict> ReadBack::readVerdict(const FieldSnapshot &before, QStringView text)
{
    // In a flow the text stands where the field stood, whichever object the
    // document left there.
    if (before.following)
        m_field.backToPlace();
    const std::optional<int> count = m_field.characterCount();
    if (!count)
        return std::nullopt;
    const int growth = *count - before.count;
    // The region read before, moved by what the field grew.
    const int end = std::clamp(before.end + growth, before.start, *count);
    std::optional<QString> region = before.start < end ? m_field.text(before.start, end) : QString();
    if (!region)
        return std::nullopt;
    learnSpan(region, end - before.start);
    // Where the region reached the field's end in a flow, a text with line
    // breaks goes on in the objects after it: they count too, on both sides.
    if (before.following) {
        const std::optional<QString> rest = end < *count ? m_field.text(end, *count) : QString();
        if (!rest)
            return std::nullopt;
        *region += *rest;
    }
    QString now = throughObjects(*region, before.start);
    QString was = before.beforeThrough + before.selectedThrough + before.afterThrough;
    QString expected = before.beforeThrough + text.toString() + before.afterThrough;
    if (before.following) {
        const QString following = m_field.followingText().value_or(QString());
        now += u'\n' + following;
        was += u'\n' + *before.following;
        expected += u'\n' + *before.following;
    }
    if (TextUnits::comparable(now) == TextUnits::comparable(expected)) {
        learnGrowth(text, growth + before.selection.length);
        return Verdict::landed;
    }
    if (growth == 0 && now == was)
        return Verdict::unchanged;
    return Verdict::changed;
}

QCoro::Task<ReadBack::Verdict> ReadBack::verdictWithin(FieldSnapshot before, QString text,
                                                        std::chrono::milliseconds bound)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const Verdict verdict = verdictNow(before, text);
        if (verdict == Verdict::landed || clock.elapsed() >= bound.count())
            co_return verdict;
        co_await QCoro::sleepFor(kReadBackPoll);
    }
}

} // namespace velmora
