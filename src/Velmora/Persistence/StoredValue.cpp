/*
 * Brings values from two sources, typed predicate values and SQLite columns, into one stored form
 * and orders that form. fromTyped() and fromColumn() have to agree on it: integers, booleans and
 * dates become 64-bit integers, and UUIDs are text. compare() then first ranks two values by kind
 * and looks at their contents only when the kinds match.
 */
#include "Velmora/Persistence/StoredValue.h"

#include "Foundation/UuidText.h"
#include "Velmora/Persistence/StoreError.h"

#include <QDateTime>

#include <algorithm>
#include <cstring>

namespace velmora::stored {

// Numbers and booleans fall back to zero, while dates, texts, UUIDs, bytes, lists and
// relationships stay without a value. A NULL date column therefore does not read as 1970.
QVariant defaultValue(AttributeType type)
{
    switch (type) {
    case AttributeType::Integer16:
    case AttributeType::Integer32:
    case AttributeType::Integer64:
    case AttributeType::Boolean:
        return QVariant(qlonglong(0));
    case AttributeType::Double:
        return QVariant(0.0);
    default:
        return QVariant();
    }
}

QVariant fromTyped(AttributeType type, const QVariant &value, const char *attribute)
{
    // Comes before the type checks, so "no value" is accepted for each attribute type, even the
    // two refused below.
    if (!value.isValid() || value.isNull())
        return QVariant();
    auto mismatch = [&] {
        return StoreError(QStringLiteral("A value of type %1 cannot be compared with the attribute %2.")
                              .arg(QString::fromLatin1(value.typeName()), QString::fromLatin1(attribute)));
    };
    switch (type) {
    case AttributeType::Uuid:
        if (value.metaType() == QMetaType::fromType<QUuid>())
            return uuidText(value.value<QUuid>());
        if (value.metaType() == QMetaType::fromType<QString>()) {
            // Parsing and writing the UUID again gives it the same spelling as one passed as a
            // QUuid, so the two compare equal as text. Text that does not parse yields a null UUID
            // and is refused.
            QUuid uuid = QUuid::fromString(value.toString());
            if (uuid.isNull())
                throw mismatch();
            return uuidText(uuid);
        }
        throw mismatch();
    case AttributeType::String:
        if (value.metaType() != QMetaType::fromType<QString>())
            throw mismatch();
        return value;
    case AttributeType::Integer16:
    case AttributeType::Integer32:
    case AttributeType::Integer64:
    case AttributeType::Boolean: {
        bool ok = false;
        // A bool bypasses the conversion and leaves ok false, which is why the check below asks
        // for the type again. true becomes 1, and numeric text such as "12" becomes 12.
        const qlonglong number = value.metaType() == QMetaType::fromType<bool>() ? qlonglong(value.toBool())
                                                                                 : value.toLongLong(&ok);
        if (value.metaType() != QMetaType::fromType<bool>() && !ok)
            throw mismatch();
        return QVariant(number);
    }
    case AttributeType::Double: {
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok)
            throw mismatch();
        return QVariant(number);
    }
    case AttributeType::Binary:
        if (value.metaType() != QMetaType::fromType<QByteArray>())
            throw mismatch();
        return value;
    case AttributeType::Date:
        if (value.metaType() != QMetaType::fromType<QDateTime>())
            throw mismatch();
        // Milliseconds since 1970, the same integer form that fromColumn() gives a date column.
        return QVariant(qlonglong(value.toDateTime().toMSecsSinceEpoch()));
    case AttributeType::UrlList:
    case AttributeType::ToOne:
        throw mismatch();
    }
    throw mismatch();
}

QVariant fromColumn(AttributeType type, const QVariant &column)
{
    if (column.isNull())
        return defaultValue(type);
    switch (type) {
    case AttributeType::Integer16:
    case AttributeType::Integer32:
    case AttributeType::Integer64:
    case AttributeType::Boolean:
    case AttributeType::Date:
    case AttributeType::ToOne:
        return QVariant(column.toLongLong());
    case AttributeType::Double:
        return QVariant(column.toDouble());
    case AttributeType::Binary:
        return QVariant(column.toByteArray());
    case AttributeType::Uuid:
    case AttributeType::String:
    case AttributeType::UrlList:
        return QVariant(column.toString());
    }
    return column;
}

namespace {

int rank(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return 0;
    switch (v.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
    case QMetaType::Bool:
        return 1;
    case QMetaType::QString:
        return 2;
    // Everything else counts as bytes and is compared through toByteArray().
    default:
        return 3;
    }
}

// UTF-16 code units reordered so that comparing them orders by code point,
// which is how SQLite orders UTF-8 text.
inline char16_t codePointOrder(char16_t u)
{
    // Surrogates D800 to DFFF move up to F800 to FFFF, and E000 to FFFF move down to D800 to F7FF.
    // For example, U+1F600 starts with D83D, which is below U+FF5E as a raw unit; mapped, they are
    // F83D and F75E, so the higher code point sorts last.
    if (u < 0xD800)
        return u;
    if (u <= 0xDFFF)
        return char16_t(u + 0x2000);
    return char16_t(u - 0x800);
}

int compareText(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const QChar *pa = a.constData();
    const QChar *pb = b.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ua = codePointOrder(pa[i].unicode());
        const char16_t ub = codePointOrder(pb[i].unicode());
        if (ua != ub)
            return ua < ub ? -1 : 1;
    }
    // With no difference in the shared part the shorter text comes first: "ab" before "abc".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

int compare(const QVariant &a, const QVariant &b)
{
    const int ra = rank(a);
    const int rb = rank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    switch (ra) {
    case 0:
        // Two absent values count as equal here, unlike in an SQL = comparison, so sorting has a
        // defined result.
        return 0;
    case 1: {
        const bool ia = a.metaType().id() != QMetaType::Double;
        const bool ib = b.metaType().id() != QMetaType::Double;
        // Integers are compared as integers because a double cannot hold each one beyond 2^53
        // exactly. With a double on either side both are converted, so 2 sorts before 2.5.
        if (ia && ib) {
            const qlonglong x = a.toLongLong();
            const qlonglong y = b.toLongLong();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case 2:
        return compareText(a.toString(), b.toString());
    default: {
        const QByteArray x = a.toByteArray();
        const QByteArray y = b.toByteArray();
        // memcmp compares unsigned bytes, so 0x80 sorts after 0x7F; length decides only when the
        // shared part is equal.
        const int c = std::memcmp(x.constData(), y.constData(), size_t(std::min(x.size(), y.size())));
        if (c != 0)
            return c < 0 ? -1 : 1;
        return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
    }
    }
}

} // namespace velmora::stored
