#pragma once

// Whether a text written into another application's field stands there: the
// field is read around where the text goes just before the write (a
// snapshot), and again after it, and the two are compared in the field's own
// terms. Three answers matter to the roads that write (CheckedWrite):
//
//   landed     the field holds the text where it went, once, between what
//              was before and after it there;
//   unchanged  the field holds exactly what it held before: the road did
//              nothing, and the next road may write;
//   changed    the field changed, but not into that: the text may stand
//              there in a form the field does not show as written (or
//              twice, or elsewhere). Nothing is written again.
//
// The field's unit is learned as it shows (TextUnits.h): from spans read
// around the caret, and from how much the field grew by a write. Embedded
// objects (U+FFFC) are read through as the text of the object; where a text
// goes on into the next objects of a flow (LibreOffice makes an object per
// paragraph, Chromium per line of an editable block), the objects after the
// field are read too.
//
//     ReadBack check(field);
//     const std::optional<FieldSnapshot> before = check.snapshot();
//     ... write ...
//     if (co_await check.verdictWithin(*before, text, 250ms) == ReadBack::Verdict::landed) ...

#include "DesktopIntegration/AccessibleElement.h"
#include "DesktopIntegration/TextUnits.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

namespace velmora {

class WriteTarget;

// What a field held around a place where text goes, read just before the write.
struct FieldSnapshot {
    int count = 0;       // the field's length
    TextRange selection; // what a text written there replaces
    int start = 0;       // where the text read before the selection begins
    int end = 0;         // where the text read after it ends
    QString before;      // [start, selection), as the field gave it
    QString selected;    // the selection
    QString after;       // [selection end, end)
    // The same with the text of embedded objects in place of their U+FFFC.
    QString beforeThrough;
    QString selectedThrough;
    QString afterThrough;
    // In a flow, where the text read reaches the paragraph's end: what the
    // objects after it hold.
    std::optional<QString> following;
};

class ReadBack {
public:
    enum class Verdict { landed, unchanged, changed };

    // How far around the place of writing the field is read, in its units
    // (after it, in a flow, to the end of the paragraph).
    static constexpr int context = 48;

    explicit ReadBack(WriteTarget &field);

    // The unit the field counts in: as learned, else its toolkit's.
    OffsetUnit unit() const;
    bool knowsUnit() const { return m_unit.has_value(); }
    int lengthOf(QStringView text) const;
    // The field grew by growth units when text was written into it.
    void learnGrowth(QStringView text, int growth);

    // Around the field's selection now; none when it cannot be read.
    std::optional<FieldSnapshot> snapshot();
    // Around range (a caret when empty).
    std::optional<FieldSnapshot> snapshotAt(TextRange range, std::optional<int> count = std::nullopt);

    Verdict verdictNow(const FieldSnapshot &before, QStringView text);
    // Asks until the text landed or bound has passed; then the last answer.
    QCoro::Task<Verdict> verdictWithin(FieldSnapshot before, QString text, std::chrono::milliseconds bound);

private:
    template <typename Read>
    auto patiently(Read read) -> decltype(read());
    std::optional<FieldSnapshot> readSnapshot(std::optional<TextRange> range, std::optional<int> count);
    // None where a read failed.
    std::optional<Verdict> readVerdict(const FieldSnapshot &before, QStringView text);
    QString throughObjects(const QString &raw, int start);
    void learnSpan(const std::optional<QString> &raw, int units);

    WriteTarget &m_field;
    std::optional<OffsetUnit> m_unit;
};

} // namespace velmora
