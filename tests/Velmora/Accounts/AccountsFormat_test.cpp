// How the cloud and team pages write their figures.

#include "Velmora/Accounts/AccountsFormat.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <limits>

namespace velmora::accounts {
namespace {

// Checks how costs, token counts, money, keys and dates are turned into numbers or text, mostly
// from tables of input and expected output. Tests whose result depends on separators or month
// names run in a fixture that makes en_US the process-wide default locale and puts the former one
// back afterwards. The masking and date-parsing tests use no such fixture, since their expected
// values hold in any locale. Each table row runs under its own trace or message, so a failure
// names the input.
class EnglishLocale : public testing::Test {
protected:
    EnglishLocale() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
    ~EnglishLocale() override { QLocale::setDefault(m_before); }

private:
    // Built before the constructor's body runs, so it holds the default from before en_US was set;
    // the destructor also undoes a switch made inside a test.
    QLocale m_before;
};

TEST_F(EnglishLocale, TokensFromCosts)
{
    // One unit of cost is 500,000 tokens and the fraction is cut, not rounded: 0.0246913 gives
    // 12345.65, so 12345. NaN counts as 0, and products beyond qint64 stop at its limits.
    const struct {
        double cost;
        qint64 tokens;
    } cases[] = {
        {0.0246913, 12345},     {0.001, 500}, {0.01, 5000}, {0.0000001, 0}, {2, 1000000}, {0.0000015, 0},
        {0.000003, 1},          {1.999998, 999999},
        // Products that binary doubles land just below a whole number.
        {0.000498, 249},        {0.001004, 502},
        {-0.001, -500},         {std::numeric_limits<double>::quiet_NaN(), 0},
        {1e300, std::numeric_limits<qint64>::max()}, {-1e300, std::numeric_limits<qint64>::min()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cost);
        EXPECT_EQ(tokenCount(c.cost), c.tokens);
    }
    EXPECT_EQ(saturatingAdd(std::numeric_limits<qint64>::max(), 1), std::numeric_limits<qint64>::max());
}

TEST_F(EnglishLocale, CompactCountsAndMoney)
{
    // Below a million, thousands are cut (999999 reads 999K); from a million on, two decimals are
    // rounded, so 12345.678901 million reads 12345.68M.
    EXPECT_EQ(compactTokenCount(999999), QStringLiteral("999K"));
    EXPECT_EQ(compactTokenCount(1500), QStringLiteral("1K"));
    EXPECT_EQ(compactTokenCount(0), QStringLiteral("0K"));
    EXPECT_EQ(compactTokenCount(1000000), QStringLiteral("1.00M"));
    EXPECT_EQ(compactTokenCount(2500000), QStringLiteral("2.50M"));
    EXPECT_EQ(compactTokenCount(1234567), QStringLiteral("1.23M"));
    EXPECT_EQ(compactTokenCount(12345678901), QStringLiteral("12345.68M")); // no grouping
    EXPECT_EQ(groupedInteger(12345), QStringLiteral("12,345"));
    EXPECT_EQ(dollars(0.05), QStringLiteral("$0.05"));
    EXPECT_EQ(dollars(2), QStringLiteral("$2.00"));
    EXPECT_EQ(dollars(0.000001), QStringLiteral("$0.000001"));
    EXPECT_EQ(dollars(1234.5), QStringLiteral("$1,234.50"));

    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(compactTokenCount(1234567), QStringLiteral("1,23M"));
    EXPECT_EQ(dollars(1234.5), QStringLiteral("$1.234,50"));
}

TEST(AccountsFormat, MaskedKeysHideAtLeastHalf)
{
    // The five stars stand for any hidden length, so they do not tell how long a key is. Ten
    // characters show 3 and 2, eight show 2 and 2, a single one shows nothing.
    const struct {
        const char *key;
        const char *shown;
    } cases[] = {
        {"sk-abcdefghijklmnopq", "sk-abc*****nopq"}, // 20 characters: 6 and 4
        {"sk-proj-4f9a2c7e81b0d3e5a6c4f1e2", "sk-pro*****f1e2"},
        {"abcdefghij", "abc*****ij"},
        {"gsk_7XkQ", "gs*****kQ"},
        {"abc", "a*****"},
        {"a", "*****"},
        {"", "*****"},
        {"\xF0\x9F\x94\x91\xF0\x9F\x94\x91" "abcdef", "\xF0\x9F\x94\x91\xF0\x9F\x94\x91*****ef"}, // characters, not code units
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(maskedKey(QString::fromUtf8(c.key)), QString::fromUtf8(c.shown));
    }
    // Digits after the eighth decimal are cut; rounding would end in 79. Short amounts are not
    // padded.
    EXPECT_EQ(spendingBadge(QStringLiteral("0.123456789")), QStringLiteral("$0.12345678"));
    EXPECT_EQ(spendingBadge(QStringLiteral("0.5")), QStringLiteral("$0.5"));
}

TEST(AccountsFormat, UsageDates)
{
    // Microseconds are cut to 123 ms, and 16:15:30 at +08:00 is the same instant as 08:15:30 UTC.
    // Without a fraction the time is 123 ms earlier.
    const QDateTime expected(QDate(2024, 11, 30), QTime(8, 15, 30, 123), Qt::UTC);
    EXPECT_EQ(parseUsageDate(QStringLiteral("2024-11-30T08:15:30.123456Z")), expected);
    EXPECT_EQ(parseUsageDate(QStringLiteral("2024-11-30T08:15:30.123Z")), expected);
    EXPECT_EQ(parseUsageDate(QStringLiteral("2024-11-30T16:15:30.123+08:00")), expected);
    EXPECT_EQ(parseUsageDate(QStringLiteral("2024-11-30T08:15:30Z")), expected.addMSecs(-123));
    // Refused for want of a time, a real month (13) or a zone.
    for (const char *text : {"2024-11-30", "yesterday", "2024-13-01T00:00:00Z", "2024-11-30T08:15:30", ""})
        EXPECT_FALSE(parseUsageDate(QString::fromUtf8(text))) << text;
}

TEST_F(EnglishLocale, RecentDatesReadRelative)
{
    const QString today = relativeDateTime(QDateTime::currentDateTime().addSecs(-60));
    EXPECT_TRUE(today.startsWith(QStringLiteral("today"), Qt::CaseInsensitive)) << today.toStdString();
    const QString old = relativeDateTime(QDateTime(QDate(2020, 2, 3), QTime(12, 0)));
    EXPECT_TRUE(old.contains(QStringLiteral("Feb 3, 2020"))) << old.toStdString();
}

} // namespace
} // namespace velmora::accounts
