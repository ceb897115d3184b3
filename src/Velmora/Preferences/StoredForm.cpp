/*
 * Converts settings between the values callers hand in, their normalized QVariant form, and the
 * type tag with SQLite value that a row holds. normalized() comes first and decides which types
 * exist; encode() and the lenient readers know only its results, so a variant holding a plain int
 * lands in their default branch. decode() goes back from a row: list and dictionary bytes must
 * pass StreamCheck before QDataStream reads them, and the result is normalized again. No state is
 * kept between calls.
 */
#include "Velmora/Preferences/StoredForm.h"

#include <QDataStream>
#include <QDateTime>
#include <QIODevice>
#include <QLocale>
#include <QStringDecoder>
#include <QUrl>

#include <cmath>
#include <limits>

namespace velmora::storedForm {

namespace {

// Stored type tags. The value column holds the native SQLite form where there
// is one; dates are milliseconds since 1970 (UTC); lists and dictionaries are
// a QDataStream of the normalized QVariant.
const QString tagBool = QStringLiteral("bool");
const QString tagInteger = QStringLiteral("int");
const QString tagDouble = QStringLiteral("double");
const QString tagString = QStringLiteral("string");
const QString tagData = QStringLiteral("data");
const QString tagDate = QStringLiteral("date");
const QString tagUrl = QStringLiteral("url");
const QString tagArray = QStringLiteral("array");
const QString tagDictionary = QStringLiteral("dict");

QByteArray streamed(const QVariant &value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The version fixes the byte layout. decode() reads with the same one and StreamCheck walks
    // that layout by hand, so the three must change together.
    out.setVersion(QDataStream::Qt_6_0);
    out << value;
    return bytes;
}

// The leading number of a text, as the defaults system reads numbers from text:
// leading white space skipped, the longest numeric prefix taken, 0 when none.
QStringView numericPrefix(QStringView text, bool allowFraction)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    // The result starts after the white space but keeps the sign: " -12abc" gives "-12".
    const qsizetype start = i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
        ++i, ++digits;
    if (allowFraction) {
        if (i < text.size() && text[i] == u'.') {
            qsizetype j = i + 1;
            qsizetype fraction = 0;
            while (j < text.size() && text[j] >= u'0' && text[j] <= u'9')
                ++j, ++fraction;
            // A point is taken when a digit stands on at least one side: "5." and ".5" pass, while
            // a lone "." leaves digits at 0 and the result empty.
            if (digits + fraction > 0) {
                i = j;
                digits += fraction;
            }
        }
        if (digits > 0 && i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
            qsizetype j = i + 1;
            if (j < text.size() && (text[j] == u'+' || text[j] == u'-'))
                ++j;
            qsizetype exponent = 0;
            while (j < text.size() && text[j] >= u'0' && text[j] <= u'9')
                ++j, ++exponent;
            // An exponent without digits is left out, so "2e+" gives "2" while "2e+3" is taken
            // whole.
            if (exponent > 0)
                i = j;
        }
    }
    if (digits == 0)
        return {};
    return text.mid(start, i - start);
}

// Takes no fraction or exponent, so "3.9" gives 3 and "1e3" gives 1. A number outside the qint64
// range stops at the nearer limit.
qint64 integerFromText(QStringView text)
{
    const QStringView prefix = numericPrefix(text, false);
    if (prefix.isEmpty())
        return 0;
    bool negative = prefix.front() == u'-';
    qint64 value = 0;
    for (QChar c : prefix) {
        if (c == u'+' || c == u'-')
            continue;
        const int digit = c.unicode() - u'0';
        if (negative) {
            // Tested before multiplying, because signed overflow is undefined. Negative numbers
            // are built downwards since the minimum has no positive counterpart: from
            // -922337203685477580 a digit 8 gives exactly the minimum, while for a 9 the bound is
            // -922337203685477579 and the minimum is returned at once.
            if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
                return std::numeric_limits<qint64>::min();
            value = value * 10 - digit;
        } else {
            if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
                return std::numeric_limits<qint64>::max();
            value = value * 10 + digit;
        }
    }
    return value;
}

double doubleFromText(QStringView text)
{
    const QStringView prefix = numericPrefix(text, true);
    if (prefix.isEmpty())
        return 0;
    // Rewrites the looser forms of the prefix for the parser: ".5" becomes "0.5", "-.5" becomes
    // "-0.5" and "5." becomes "5". The plus sign must go first, or "+.5" would match neither test
    // for a leading point.
    QString plain = prefix.toString();
    if (plain.startsWith(u'+'))
        plain.remove(0, 1);
    if (plain.startsWith(u'.') || plain.startsWith(QStringLiteral("-.")))
        plain.insert(plain.indexOf(u'.'), u'0');
    if (plain.endsWith(u'.'))
        plain.chop(1);
    bool ok = false;
    const double value = QLocale::c().toDouble(plain, &ok);
    return ok ? value : 0;
}

// A text reads as true when, after white space, an optional sign and leading
// zeros, it starts with Y, y, T, t or a digit 1-9.
bool boolFromText(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    while (i < text.size() && text[i] == u'0')
        ++i;
    // "0", "000" and blank text end here. "007" goes on to the 7 and is true; "0.5" stops at the
    // point and is false, although doubleFromText() gives 0.5 for it.
    if (i >= text.size())
        return false;
    const QChar c = text[i];
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

qint64 integerFromDouble(double value)
{
    if (!std::isfinite(value))
        return 0;
    // The literal rounds to 2^63, one above the qint64 maximum, so equality must be caught as
    // well: casting 2^63 would be out of range. What passes both limits is cut towards zero, -2.9
    // to -2.
    if (value >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value);
}


// Checks a streamed list or dictionary before QDataStream reads it: QDataStream
// allocates whatever length a stream announces (a damaged or hostile settings
// file could ask for gigabytes) and creates a value of any registered type the
// stream names. Only the stored forms are let through (Booleans, integers,
// doubles, texts, data, UTC dates, addresses, lists and dictionaries of them),
// and every length must fit in what is left of the bytes.
class StreamCheck {
public:
    explicit StreamCheck(const QByteArray &bytes)
        : m_p(reinterpret_cast<const unsigned char *>(bytes.constData())), m_left(std::size_t(bytes.size()))
    {
    }

    // Steps over one streamed QVariant and calls itself for the items of a list or dictionary. The
    // depth limit bounds the recursion here and in the QDataStream read that follows. After a
    // false return the position is somewhere inside the value, so the check cannot be resumed.
    bool variant(int depth)
    {
        quint32 typeId = 0;
        if (depth > 64 || !u32(typeId) || !skip(1)) // the type, then the null flag
            return false;
        switch (typeId) {
        case QMetaType::Bool: return skip(1);
        case QMetaType::LongLong:
        case QMetaType::Double: return skip(8);
        case QMetaType::QString: return text();
        case QMetaType::QByteArray:
        case QMetaType::QUrl: return bytes();
        case QMetaType::QDateTime: {
            // Julian day, milliseconds of the day, time spec (UTC, local or an offset).
            if (!skip(12) || m_left < 1)
                return false;
            const unsigned char spec = *m_p;
            // An offset (2) is followed by four more bytes, local time (0) and UTC (1) by none;
            // any other spec, such as a named time zone, is refused.
            return skip(1) && (spec == 2 ? skip(4) : spec <= 1);
        }
        case QMetaType::QVariantList: {
            quint32 count = 0;
            // An item takes at least 5 bytes, four for the type and one for the null flag, so 20
            // remaining bytes hold at most 4 items. A dictionary entry needs 9, as its key adds a
            // four-byte length.
            if (!u32(count) || count > m_left / 5)
                return false;
            for (quint32 i = 0; i < count; ++i)
                if (!variant(depth + 1))
                    return false;
            return true;
        }
        case QMetaType::QVariantMap: {
            quint32 count = 0;
            if (!u32(count) || count > m_left / 9)
                return false;
            for (quint32 i = 0; i < count; ++i)
                if (!text() || !variant(depth + 1))
                    return false;
            return true;
        }
        default: return false;
        }
    }

    bool atEnd() const { return m_left == 0; }

private:
    bool u32(quint32 &value)
    {
        if (m_left < 4)
            return false;
        value = quint32(m_p[0]) << 24 | quint32(m_p[1]) << 16 | quint32(m_p[2]) << 8 | quint32(m_p[3]);
        return skip(4);
    }
    bool skip(std::size_t n)
    {
        // Compared before moving, so the pointer never passes the end. After construction m_p and
        // m_left change only here, which keeps them in step.
        if (n > m_left)
            return false;
        m_p += n;
        m_left -= n;
        return true;
    }
    // A length (all ones: null) and that many bytes.
    bool bytes()
    {
        quint32 length = 0;
        return u32(length) && (length == 0xFFFFFFFFu || skip(length));
    }
    bool text()
    {
        quint32 length = 0;
        // The length counts bytes of two-byte UTF-16 units, so an odd one is refused.
        return u32(length) && (length == 0xFFFFFFFFu || (length % 2 == 0 && skip(length)));
    }

    const unsigned char *m_p;
    std::size_t m_left;
};

bool isStoredStream(const QByteArray &bytes)
{
    StreamCheck check(bytes);
    return check.variant(0) && check.atEnd();
}

} // namespace

Encoded encode(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool: return {tagBool, qlonglong(value.toBool() ? 1 : 0)};
    case QMetaType::LongLong: return {tagInteger, value};
    case QMetaType::Double: return {tagDouble, value};
    case QMetaType::QString: return {tagString, value};
    case QMetaType::QByteArray: return {tagData, value};
    case QMetaType::QDateTime: return {tagDate, qlonglong(value.toDateTime().toMSecsSinceEpoch())};
    case QMetaType::QUrl: return {tagUrl, value.toUrl().toString(QUrl::FullyEncoded)};
    case QMetaType::QVariantList: return {tagArray, streamed(value)};
    case QMetaType::QVariantMap: return {tagDictionary, streamed(value)};
    default: return {};
    }
}

std::optional<QVariant> decode(const QString &type, const QVariant &value)
{
    if (type == tagBool)
        return QVariant(value.toLongLong() != 0);
    if (type == tagInteger)
        return QVariant(value.toLongLong());
    // SQLite stores NaN as NULL, so a NULL under this tag is read back as NaN.
    if (type == tagDouble)
        return QVariant(value.isNull() ? std::numeric_limits<double>::quiet_NaN() : value.toDouble());
    if (type == tagString) {
        // Bytes where text belongs are read as text only when they are UTF-8:
        // anything else is no value of ours, and would be shown as garbage.
        if (value.typeId() == QMetaType::QByteArray) {
            // Stateless makes a sequence cut off at the end an error instead of input to be
            // continued. The decoding itself runs when the result is converted to QString, so
            // hasError() has to be asked after that.
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString text = utf8.decode(value.toByteArray());
            if (utf8.hasError())
                return std::nullopt;
            return QVariant(text);
        }
        return QVariant(value.toString());
    }
    if (type == tagData)
        return QVariant(value.toByteArray());
    if (type == tagDate)
        return QVariant(QDateTime::fromMSecsSinceEpoch(value.toLongLong(), Qt::UTC));
    if (type == tagUrl)
        return QVariant(QUrl(value.toString()));
    if (type == tagArray || type == tagDictionary) {
        QByteArray bytes = value.toByteArray();
        if (!isStoredStream(bytes))
            return std::nullopt;
        QDataStream in(&bytes, QIODevice::ReadOnly);
        in.setVersion(QDataStream::Qt_6_0);
        QVariant result;
        in >> result;
        if (in.status() != QDataStream::Ok)
            return std::nullopt;
        // Brings nested values to their stored forms, such as a date with an offset to UTC, then
        // holds the type against the tag: a dictionary stream under the array tag is refused.
        auto normal = normalized(result);
        const int expected = type == tagArray ? QMetaType::QVariantList : QMetaType::QVariantMap;
        if (!normal || normal->typeId() != expected)
            return std::nullopt;
        return normal;
    }
    return std::nullopt;
}

// Equal as stored: same type and same content (QVariant's own == would take
// true for 1 and compare numbers across types).
bool sameStored(const QVariant &a, const QVariant &b)
{
    if (a.typeId() != b.typeId())
        return false;
    // The type rule has to reach nested values: [true] and [1] stream different type ids, while ==
    // on the lists would compare their items loosely.
    if (a.typeId() == QMetaType::QVariantList || a.typeId() == QMetaType::QVariantMap)
        return streamed(a) == streamed(b);
    return a == b;
}

// One refused item refuses the whole list or dictionary, so nothing is dropped silently. Applied
// to its own result it changes nothing, which lets decode() run it on stored values.
std::optional<QVariant> normalized(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool: return QVariant(value.toBool());
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::LongLong: return QVariant(qlonglong(value.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULongLong: {
        const qulonglong u = value.toULongLong();
        if (u > qulonglong(std::numeric_limits<qlonglong>::max()))
            return std::nullopt;
        return QVariant(qlonglong(u));
    }
    case QMetaType::Float:
    case QMetaType::Double: return QVariant(value.toDouble());
    case QMetaType::QString: return QVariant(value.toString());
    case QMetaType::QByteArray: return QVariant(value.toByteArray());
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
        if (!date.isValid())
            return std::nullopt;
        // Only the instant is kept, to the millisecond: 12:00 at +02:00 becomes 10:00 UTC, and the
        // original zone is lost.
        return QVariant(QDateTime::fromMSecsSinceEpoch(date.toMSecsSinceEpoch(), Qt::UTC));
    }
    case QMetaType::QUrl: return QVariant(value.toUrl());
    case QMetaType::QStringList: {
        QVariantList list;
        for (const QString &item : value.toStringList())
            list.append(item);
        return QVariant(list);
    }
    case QMetaType::QVariantList: {
        QVariantList list;
        for (const QVariant &item : value.toList()) {
            auto normal = normalized(item);
            if (!normal)
                return std::nullopt;
            list.append(*normal);
        }
        return QVariant(list);
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QVariantMap map;
        // toMap() accepts a hash as well. The map is ordered by key, so equal content gives equal
        // bytes in sameStored() whatever order the hash had.
        const QVariantMap source = value.toMap();
        for (auto it = source.cbegin(); it != source.cend(); ++it) {
            auto normal = normalized(it.value());
            if (!normal)
                return std::nullopt;
            map.insert(it.key(), *normal);
        }
        return QVariant(map);
    }
    default: return std::nullopt;
    }
}

std::optional<qint64> integerConverted(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType: return std::nullopt;
    case QMetaType::Bool: return value.toBool() ? 1 : 0;
    case QMetaType::LongLong: return value.toLongLong();
    case QMetaType::Double: return integerFromDouble(value.toDouble());
    case QMetaType::QString: return integerFromText(value.toString());
    default: return 0;
    }
}

std::optional<double> doubleConverted(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType: return std::nullopt;
    case QMetaType::Bool: return value.toBool() ? 1.0 : 0.0;
    // Integers beyond 2^53 can be rounded here: 9007199254740993 becomes 9007199254740992.
    case QMetaType::LongLong:
    case QMetaType::Double: return value.toDouble();
    case QMetaType::QString: return doubleFromText(value.toString());
    default: return 0.0;
    }
}

std::optional<bool> boolConverted(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType: return std::nullopt;
    case QMetaType::Bool: return value.toBool();
    case QMetaType::LongLong: return value.toLongLong() != 0;
    case QMetaType::Double: return value.toDouble() != 0.0;
    // Text follows its own rule, not its number: "yes" is true here, while integerConverted()
    // gives 0 for it.
    case QMetaType::QString: return boolFromText(value.toString());
    default: return false;
    }
}

} // namespace velmora::storedForm
