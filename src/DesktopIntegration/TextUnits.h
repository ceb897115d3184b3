#pragma once

// Positions in another application's text, and what its toolkit puts into
// the text it reports. Offsets on the accessibility bus are meant to count
// characters, but each toolkit counts its own way: Qt's bridge, LibreOffice
// and Firefox count UTF-16 units, GTK code points, and nothing on the bus
// says which. A field's unit shows where its text holds a character outside
// the Basic Multilingual Plane: a span of offsets reads as that many UTF-16
// units or that many code points (unitOfSpan()), and a field grows by the
// length of what was written into it in its own unit.
//
// What a field reports is not always what was written: Firefox puts U+FEFF
// after each character outside the BMP (standing in for its second UTF-16
// unit), Chromium one U+FFFC per embedded object (a line of an editable
// block), some toolkits zero-width marks, editors line or paragraph
// separators and no-break spaces. comparable() makes two texts equal when
// they differ only by such things.

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <utility>

#include <optional>

namespace velmora {

enum class OffsetUnit { Utf16, CodePoint };

namespace TextUnits {

constexpr char16_t kObjectReplacement = 0xfffc;
constexpr char16_t kFiller = 0xfeff;

bool hasNonBmp(QStringView text);
// The length of text in unit.
int lengthIn(OffsetUnit unit, QStringView text);
// The QString index of the offset in text (clamped to its end).
int indexOf(OffsetUnit unit, QStringView text, int offset);
// The text without the U+FEFF a toolkit puts after a character outside the
// BMP; offsets into it count as the field's do.
QString withoutFillers(QStringView raw);
// The index in raw, a text of a field as it reports it (fillers and all), of
// the offset `offset` from its start.
int rawIndexOf(OffsetUnit unit, QStringView raw, int offset);
// Where raw, a text of a field from offset start, holds U+FFFC: each one's
// index in raw and its offset in the field (a filler after a character
// outside the BMP stands for its second offset).
QList<std::pair<qsizetype, int>> objectOffsets(OffsetUnit unit, QStringView raw, int start);
// raw, a text of a field from offset start, with each U+FFFC replaced by the
// text inner() gives for its offset (an embedded object's), on lines of its
// own; a U+FFFC whose text inner() cannot give stays.
QString throughObjects(OffsetUnit unit, const QString &raw, int start,
                       const std::function<std::optional<QString>(int offset)> &inner);
// The unit a span of `units` offsets that reads as raw is counted in; none
// when both units fit (nothing outside the BMP) or neither does.
std::optional<OffsetUnit> unitOfSpan(QStringView raw, int units);
// The unit a field counts in that grew by `growth` units when text was
// written into it; none when both or neither fit.
std::optional<OffsetUnit> unitOfGrowth(QStringView text, int growth);
// text for comparing with what a field reports: without fillers, object
// replacement characters and zero-width marks, every line break and run of
// white space between words as one space (none at either end), a no-break
// space as a space.
QString comparable(QStringView text);

} // namespace TextUnits

} // namespace velmora
