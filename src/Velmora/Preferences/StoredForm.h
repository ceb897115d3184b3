#pragma once

// How a settings value is kept in a suite's file (a type tag and the value
// column), and how stored values read back: strictly by type, or with the
// defaults system's conversions between numbers, Booleans and text. What is
// read back comes from a file anyone could have written, so every form is
// checked here and a value that does not decode reads as absent.

#include <QString>
#include <QVariant>

#include <optional>

namespace velmora::storedForm {

struct Encoded {
    QString type; // empty: the value cannot be stored
    QVariant value;
};

// The row of a normalized value.
Encoded encode(const QVariant &value);
// The value of a row; none when the tag is unknown or the column does not decode.
std::optional<QVariant> decode(const QString &type, const QVariant &column);

// The form a value is stored in (integers as 64-bit, dates in UTC, lists and
// dictionaries of stored forms), or none when it is not a property-list value.
std::optional<QVariant> normalized(const QVariant &value);
// Equal as stored: same type and same content.
bool sameStored(const QVariant &a, const QVariant &b);

// The lenient reads of a stored value (absent only for an invalid QVariant):
// numbers and Booleans convert into each other, a text is read from its
// leading number, any other type gives 0 / false.
std::optional<qint64> integerConverted(const QVariant &value);
std::optional<double> doubleConverted(const QVariant &value);
std::optional<bool> boolConverted(const QVariant &value);

} // namespace velmora::storedForm
