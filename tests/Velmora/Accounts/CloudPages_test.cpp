// The cloud pages' models against scripted replies of the cloud's account
// routes: the usage sections with their compact totals, the used-up quota's
// sums, and the recent charges and usage rows in the words they are shown in.

#include "AccountsFixture.h"

#include "support/Await.h"

#include "Velmora/Accounts/CloudRecordsViewModel.h"
#include "Velmora/Accounts/CloudUsageViewModel.h"
#include "Velmora/Accounts/InsufficientQuotaViewModel.h"
#include "Velmora/Sheets/ErrorAlert.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace velmora {
namespace {

using namespace test;
using Cloud = VelmoraCloudClient;

// Figures with grouping and decimals as in English (United States).
class EnglishLocale {
public:
    EnglishLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~EnglishLocale() { QLocale::setDefault(m_before); }

private:
    // A default-constructed QLocale takes the current default, and members are initialised before
    // the constructor's body runs, so this holds the earlier locale by the time setDefault()
    // replaces it. The destructor puts it back, so the change does not leak into later tests.
    QLocale m_before;
};

// Each kind of usage starts at 0 and the usage text is spliced in behind them in the same object,
// so "chat":0.0246913 repeats a key and the tests count on the later value winning. That text must
// be complete JSON members without a trailing comma, because the braces close right after it.
QByteArray productJson(const char *id, const char *product, const char *usage, double limit)
{
    return QByteArrayLiteral(R"({"id":")") + id + R"(","product":")" + product + R"(","limit":)"
        + QByteArray::number(limit) + R"(,"usage":{"chat":0,"transcription":0,"speech":0,"image":0,"embedding":0,"tool":0,)"
        + usage + "}}";
}

QByteArray usagesJson(const QList<QByteArray> &products)
{
    return "{\"data\":[" + products.join(',') + "]}";
}

// Each section as "header|row title=value,...|used/limit".
QStringList shownSections(const CloudUsageViewModel &page)
{
    QStringList shown;
    for (const QVariant &entry : page.sections()) {
        const QVariantMap section = entry.toMap();
        QStringList rows;
        // A row the model leaves out is missing here too, so one comparison checks order,
        // omissions and wording together.
        for (const QVariant &row : section.value(QStringLiteral("rows")).toList())
            rows << row.toMap().value(QStringLiteral("title")).toString() + u'=' + row.toMap().value(QStringLiteral("value")).toString();
        shown << section.value(QStringLiteral("header")).toString() + u'|' + rows.join(u',') + u'|'
                     + section.value(QStringLiteral("used")).toString() + u'/' + section.value(QStringLiteral("limit")).toString();
    }
    return shown;
}

TEST(CloudUsage, SectionsPerProductWithCompactTotals)
{
    const EnglishLocale english;
    AccountsFixture f;
    CloudUsageViewModel page(f.environment());
    // At 500,000 tokens per unit of cost, 0.0246913 makes 12,345.65, cut to 12,345. The limit 10
    // becomes 5,000,000, shown as 5.00M. Kinds with no usage get no row, and a lone product has
    // the plain header Usage.
    f.server.setCloudBodies(usagesJson({productJson("1", "velmora.cloud.pro", R"("chat":0.0246913)", 10)}));
    await(page.refreshNow());
    EXPECT_EQ(shownSections(page), QStringList{QStringLiteral("Usage|Chat=12,345|12K/5.00M")});
    EXPECT_EQ(f.server.http().requests().last().header("Authorization"), "Bearer cloud-token");

    // 1.5 and 0.499998 give 750,000 and 249,999 tokens. Their sum, 999,999, must read 999K,
    // because the short form cuts instead of rounding up to 1.00M. The cost 9 under consumables
    // stays out of the rows and the total. With two products the headers tell them apart, and the
    // package is numbered by its id 3, not by its place in the list.
    f.server.setCloudBodies(usagesJson({
        productJson("1", "velmora.cloud.pro", R"("chat":1.5,"image":0.499998,"consumables":[{"id":1,"cost":9}])", 0),
        productJson("3", "velmora.cloud.package", R"("speech":2)", 4),
    }));
    await(page.refreshNow());
    EXPECT_EQ(shownSections(page),
              (QStringList{QStringLiteral("Subscription|Chat=750,000,Image=249,999|999K/0K"),
                           QStringLiteral("Package #3|Speech=1,000,000|1.00M/2.00M")}));

    // A failed refresh keeps what was shown and says why.
    f.server.failNext("GET", "/1.1/me/usage", HttpScript::text(500, "<html>down</html>"));
    // The two sections counted next come from the refresh before. Of the failed reply only the
    // status reaches the alert, not its HTML, and loading has to end on failure as well.
    await(page.refreshNow());
    EXPECT_EQ(page.sections().size(), 2);
    EXPECT_EQ(page.alert()->errorMessage(), QStringLiteral("HTTP 500"));
    EXPECT_FALSE(page.loading());

    page.contactUs();
    ASSERT_EQ(f.opened.size(), 1);
    EXPECT_EQ(f.opened.at(0).scheme(), QStringLiteral("mailto"));
    // The address is decoded before the search, since blanks in a mailto address are
    // percent-encoded.
    EXPECT_TRUE(QUrl::fromPercentEncoding(f.opened.at(0).toEncoded()).contains(QStringLiteral("Service: OpenAI")));
}

TEST(CloudUsage, NothingIsAskedWithoutAnAccount)
{
    AccountsFixture f;
    // The empty token is what makes the model signed out. A refresh then ends quietly: no
    // sections, no alert and no request.
    f.cloudToken.clear();
    CloudUsageViewModel page(f.environment());
    EXPECT_FALSE(page.signedIn());
    await(page.refreshNow());
    EXPECT_TRUE(page.sections().isEmpty());
    EXPECT_FALSE(page.alert()->showAlert());
    EXPECT_TRUE(f.server.http().requests().isEmpty());
}

TEST(InsufficientQuota, SumsCostsThenCountsTokens)
{
    const EnglishLocale english;
    // Costs become tokens at 500,000 per unit, with fractions cut. Two images at 0.0000015 sum to
    // 0.000003, or 1.5 tokens, so the row shows 1; each product alone has 0.75, cut to 0, so the
    // total shows 0. In the voice case transcription and speech make 0.003, or 1,500, while the
    // total also takes in the tool cost: 0.013, or 6,500.
    const struct {
        const char *name;
        QList<QByteArray> products;
        const char *images, *chat, *voice, *total;
    } cases[] = {
        {"no products", {}, "0", "0", "0", "0"},
        {"one image", {productJson("1", "p", R"("image":0.001)", 1)}, "500", "0", "0", "500"},
        // The rows count tokens of the sums, the total sums each product's tokens.
        {"small images",
         {productJson("1", "p", R"("image":0.0000015)", 1), productJson("2", "p", R"("image":0.0000015)", 1)},
         "1", "0", "0", "0"},
        {"voice", {productJson("1", "p", R"("transcription":0.002,"speech":0.001,"tool":0.01)", 1)}, "0", "0", "1,500",
         "6,500"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own fixture, so the last request checked below can only come from this
        // sheet.
        AccountsFixture f;
        f.cloudToken.clear(); // the sheet asks even without a token
        f.server.setCloudBodies(usagesJson(c.products));
        InsufficientQuotaViewModel sheet(f.environment());
        await(sheet.loadNow());
        EXPECT_EQ(sheet.imagesText(), QString::fromLatin1(c.images));
        EXPECT_EQ(sheet.chatText(), QString::fromLatin1(c.chat));
        EXPECT_EQ(sheet.voiceChatText(), QString::fromLatin1(c.voice));
        EXPECT_EQ(sheet.totalUsedText(), QString::fromLatin1(c.total));
        EXPECT_TRUE(f.server.http().requests().last().header("Authorization")) << "asked even so";
    }

    AccountsFixture f;
    // The error arrives with status 200, so it has to be found in the body. The alert's words
    // follow from the error code and not from the server's message "no".
    f.server.failNext("GET", "/1.1/me/usage",
                      HttpScript::json(200, R"({"error":{"code":"cloud_insufficient_quota","message":"no"}})"));
    InsufficientQuotaViewModel sheet(f.environment());
    await(sheet.loadNow());
    EXPECT_EQ(sheet.alert()->errorMessage(), QStringLiteral("Insufficient Quota"));
    EXPECT_EQ(sheet.totalUsed(), 0);
}

TEST(CloudRecords, ChargesReadAsTheyAreShown)
{
    const EnglishLocale english;
    using Detail = Cloud::ChargeDetail;
    // Missing details leave the units empty, while an empty list reads as 0 in and 0 out. A
    // repeated kind keeps its first entry: input 100 and then 7 reads 100, not 107. Amounts have
    // at least two decimals and more where needed, so 0.000001 does not shrink to $0.00.
    const struct {
        double cost;
        std::optional<QList<Detail>> details;
        const char *units, *amount;
    } cases[] = {
        {0.05, std::nullopt, "", "$0.05"},
        {2, QList<Detail>{}, "0 \u2192 0", "$2.00"},
        {0.000001, QList<Detail>{{"cached_input", 50}, {"input", 100}, {"output", 20}}, "100 + 50 cached \u2192 20",
         "$0.000001"},
        {1234.5, QList<Detail>{{"input", 100}, {"output", 20}, {"input", 7}}, "100 \u2192 20", "$1,234.50"},
    };
    for (const auto &c : cases) {
        Cloud::RecentChargeResponse charge;
        charge.model = QStringLiteral("gpt-4o");
        charge.totalCost = c.cost;
        charge.createdAt = QDateTime::currentSecsSinceEpoch();
        charge.details = c.details;
        const CloudRecordRows::Row row = CloudRecentChargesViewModel::rowFor(charge);
        SCOPED_TRACE(c.amount);
        // The arrow lies outside Latin-1, so the expected units are read as UTF-8; the amounts are
        // plain ASCII.
        EXPECT_EQ(row.units, QString::fromUtf8(c.units));
        EXPECT_EQ(row.amount, QString::fromLatin1(c.amount));
        EXPECT_TRUE(row.date.startsWith(QStringLiteral("Today"), Qt::CaseInsensitive)) << row.date.toStdString();
    }
}

TEST(CloudRecords, UsageRowsNeverInventADate)
{
    const EnglishLocale english;
    // 0.01 makes 5000 tokens, written without grouping even under the English locale, unlike the
    // figures in the usage sections. The six digits of fraction in the time must not stop the date
    // from being read.
    const Cloud::RecentUsageResponse full{QStringLiteral("2024-11-30T08:15:30.123456Z"), QStringLiteral("m"), 1024,
                                          4086, 0.01};
    CloudRecordRows::Row row = CloudRecentUsageViewModel::rowFor(full);
    EXPECT_EQ(row.units, QStringLiteral("1024 \u2192 4086"));
    EXPECT_EQ(row.amount, QStringLiteral("5000"));
    EXPECT_TRUE(row.date.contains(QStringLiteral("2024"))) << row.date.toStdString();

    // Without a second count the place after the arrow stays empty; a 0 there would claim a known
    // figure.
    row = CloudRecentUsageViewModel::rowFor({QStringLiteral("2024-11-30T08:15:30Z"), QStringLiteral("m"), 7,
                                             std::nullopt, 2});
    EXPECT_EQ(row.units, QStringLiteral("7 \u2192 "));
    EXPECT_EQ(row.amount, QStringLiteral("1000000"));
    EXPECT_TRUE(row.date.contains(QStringLiteral("2024"))) << "an ordinary ISO date reads";

    // A date without a time is not accepted, and a missing cost gives an empty amount, not 0.
    row = CloudRecentUsageViewModel::rowFor({QStringLiteral("2024-11-30"), QStringLiteral("m"), 1, 1, std::nullopt});
    EXPECT_EQ(row.date, QStringLiteral("Unknown date"));
    EXPECT_TRUE(row.amount.isEmpty());
}

TEST(CloudRecords, ListsLoadOnceAndNeverSpinWithoutAnAccount)
{
    AccountsFixture f;
    // The usage row has neither a second count nor a cost and must still be listed.
    f.server.setCloudBodies(usagesJson({}), R"([{"date":"2024-11-30T08:15:30.123456Z","model":"a","promptUnit":1}])",
                            R"([{"id":1,"model":"b","totalCost":0.5,"createdAt":0},{"id":2,"model":"c","totalCost":1,"createdAt":0}])");
    CloudRecentChargesViewModel charges(f.environment());
    EXPECT_EQ(charges.state(), QStringLiteral("loading"));
    // Only one request is scripted to fail, so the second loadNow() gets the two charges. A failed
    // list may be asked for again, a loaded one is not: the count of 2 below is the failed request
    // plus the good one.
    f.server.failNext("GET", "/1.1/charges", HttpScript::json(401, R"({"code":401,"error":"bad token"})"));
    await(charges.loadNow());
    EXPECT_EQ(charges.state(), QStringLiteral("failed"));
    EXPECT_EQ(charges.alert()->errorMessage(), QStringLiteral("401: bad token"));
    await(charges.loadNow());
    EXPECT_EQ(charges.state(), QStringLiteral("loaded"));
    EXPECT_EQ(charges.rows()->count(), 2);
    EXPECT_EQ(charges.rows()->rows().at(1).model, QStringLiteral("c"));
    await(charges.loadNow());
    EXPECT_EQ(f.server.count("GET", "/1.1/charges"), 2) << "a loaded list is kept";

    CloudRecentUsageViewModel usages(f.environment());
    await(usages.loadNow());
    EXPECT_EQ(usages.rows()->count(), 1);

    // A new model starts out as loading, so without an account loadNow() must still move it to a
    // final state. The count stays at the 2 from before.
    f.cloudToken.clear();
    CloudRecentChargesViewModel signedOut(f.environment());
    await(signedOut.loadNow());
    EXPECT_EQ(signedOut.state(), QStringLiteral("notSignedIn"));
    EXPECT_EQ(f.server.count("GET", "/1.1/charges"), 2);
}

} // namespace
} // namespace velmora
