#pragma once

// How the cloud and team pages write their figures: tokens from costs, the
// compact K/M form, money, dates, and a key or a cost shown in part.

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmora::accounts {

// The tokens a cost figure of the vendor cloud stands for: cost × 500,000,
// truncated toward zero. A product that lands a hair below a whole number
// through binary rounding (0.000498 × 500,000 = 248.99999999999997) counts
// as that number. Not-a-number gives 0; beyond the 64-bit range it clamps.
qint64 tokenCount(double cost);
// a + b, held at the 64-bit bounds instead of wrapping.
qint64 saturatingAdd(qint64 a, qint64 b);

// Below 1,000,000: n / 1000 in whole thousands and "K" ("999K", "0K");
// from 1,000,000: n / 1,000,000 with two decimals in the current locale and "M".
QString compactTokenCount(qint64 n);
// A whole number with the current locale's grouping ("12,345").
QString groupedInteger(qint64 n);
// "$" and the amount in the current locale with 2 to 10 decimals ("$0.05",
// "$0.000001", "$1,234.50").
QString dollars(double amount);

// The locale's medium date, relative near today ("Today", "Yesterday"), and
// short time, in the current time zone.
QString relativeDateTime(const QDateTime &moment);
// An ISO 8601 date and time with a zone ("Z" or "+08:00") and 0 to 9 digits
// of fraction; nothing for any other text.
std::optional<QDateTime> parseUsageDate(const QString &text);

// Some characters of the key's start and end around "*****", never more than
// half of the key (its first 6 and last 4 once it has 20 characters or more).
// Characters are what a reader counts as one (grapheme clusters).
QString maskedKey(const QString &key);
// "$" and the first ten characters of the server's cost text.
QString spendingBadge(const QString &cost);

} // namespace velmora::accounts
