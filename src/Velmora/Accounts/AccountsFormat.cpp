/*
 * Converts amounts, dates and keys into the short texts of the account pages, and parses the
 * timestamps of usage data. Numbers and dates follow the default QLocale, while the dollar sign, K
 * and M are fixed. The functions are independent of each other; the only state kept between calls
 * is a per-thread cache of date formatters and one compiled pattern.
 */
#include "Velmora/Accounts/AccountsFormat.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QTimeZone>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <limits>
#include <memory>

namespace velmora::accounts {

qint64 tokenCount(double cost)
{
    const double tokens = cost * 500000.0;
    if (std::isnan(tokens))
        return 0;
    const double whole = std::round(tokens);
    // Binary rounding can leave a product just under a whole number, and truncation would then
    // lose a token. Within a relative 1e-9 the whole number is taken: 6.9999999999 counts as 7,
    // while 6.9 is still cut to 6.
    const double snapped = std::abs(tokens - whole) <= 1e-9 * std::max(1.0, std::abs(tokens)) ? whole : tokens;
    // 2^63 is exact as a double; the maximum of qint64 is not.
    if (snapped >= 9223372036854775808.0)
        return std::numeric_limits<qint64>::max();
    if (snapped <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return qint64(std::trunc(snapped));
}

qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    // Only two operands of the same sign can overflow, so the sign of b tells which limit was
    // passed.
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

QString compactTokenCount(qint64 n)
{
    // Integer division cuts rather than rounds: 999 gives 0K and 999999 gives 999K. Negative
    // values of any size also take this path.
    if (n < 1000000)
        return QString::number(n / 1000) + QLatin1Char('K');
    QLocale locale;
    // Without this, large values would gain separators; 1234567890 should read 1234.57M where the
    // decimal sign is a point.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(double(n) / 1000000.0, 'f', 2) + QLatin1Char('M');
}

QString groupedInteger(qint64 n)
{
    return QLocale().toString(n);
}

QString dollars(double amount)
{
    const QLocale locale;
    QString text = locale.toString(amount, 'f', 10);
    const qsizetype point = text.lastIndexOf(locale.decimalPoint());
    if (point >= 0) {
        // Trailing zeros are removed only down to two decimals: 0.5 becomes $0.50, while 0.12345
        // keeps all five digits.
        const qsizetype keep = point + locale.decimalPoint().size() + 2;
        while (text.size() > keep && text.endsWith(locale.zeroDigit()))
            text.chop(locale.zeroDigit().size());
    }
    return QLatin1Char('$') + text;
}

namespace {

QString fromIcu(const icu::UnicodeString &text)
{
    // The ICU buffer need not end in a null, so the length is passed; QString copies the UTF-16
    // units.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

// Making an ICU formatter costs far more than using one: one per locale and
// time zone, per thread (a formatter is not to be shared between threads).
icu::DateFormat *dateFormatter()
{
    thread_local QHash<QString, std::shared_ptr<icu::DateFormat>> formatters;
    // Zone and language are read on every call, so a change of either selects another formatter
    // instead of a stale one.
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    const QString language = QLocale().bcp47Name();
    const QString key = language + QLatin1Char('|') + zone;
    if (auto found = formatters.value(key))
        return found.get();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(language.toStdString(), status);
    std::shared_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMediumRelative, icu::DateFormat::kShort,
                                                U_SUCCESS(status) ? locale : icu::Locale::getDefault()));
    if (!format)
        return nullptr;
    // The formatter takes ownership of the time zone object.
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.toStdString())));
    formatters.insert(key, format);
    // The raw pointer stays valid because the thread's cache holds a reference and never drops an
    // entry.
    return format.get();
}

} // namespace

QString relativeDateTime(const QDateTime &moment)
{
    if (icu::DateFormat *format = dateFormatter()) {
        icu::UnicodeString text;
        // UDate counts milliseconds since the epoch, so the moment's own time zone does not
        // matter.
        format->format(UDate(moment.toMSecsSinceEpoch()), text);
        return fromIcu(text);
    }
    return QLocale().toString(moment.toLocalTime(), QLocale::ShortFormat);
}

std::optional<QDateTime> parseUsageDate(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?(Z|[+-]\d{2}:\d{2})$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // The fraction is padded or cut to milliseconds: "5" becomes 500, "123456" becomes 123, and a
    // missing one becomes 0.
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(),
                     match.captured(7).leftJustified(3, QLatin1Char('0')).left(3).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QString zone = match.captured(8);
    int offset = 0;
    if (zone != QLatin1String("Z")) {
        const int hours = zone.mid(1, 2).toInt();
        const int minutes = zone.mid(4, 2).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offset = (hours * 3600 + minutes * 60) * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
    }
    return QDateTime(date, time, QTimeZone(offset)).toUTC();
}

QString maskedKey(const QString &key)
{
    QList<qsizetype> bounds; // starts of the characters, then the end
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, key);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        bounds.append(at);
    const qsizetype count = bounds.size();
    // At most half of the characters stay visible. With 20, tail is 4 and head is 6; with 8, both
    // are 2; a single character shows only the asterisks.
    const qsizetype shown = count / 2;
    const qsizetype tail = std::min<qsizetype>(4, shown / 2);
    const qsizetype head = std::min<qsizetype>(6, shown - tail);
    // Entry k - 1 of bounds is the offset just after the first k characters, so neither cut splits
    // a combined character.
    const qsizetype headEnd = head > 0 ? bounds.at(head - 1) : 0;
    const qsizetype tailStart = tail > 0 ? bounds.at(count - tail - 1) : key.size();
    return key.left(headEnd) + QStringLiteral("*****") + key.mid(tailStart);
}

QString spendingBadge(const QString &cost)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, cost);
    qsizetype end = 0;
    // Keeps the first ten characters without rounding: "0.123456789" becomes "$0.12345678". A
    // shorter text is kept whole.
    for (int i = 0; i < 10; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return QLatin1Char('$') + cost.left(end);
}

} // namespace velmora::accounts
