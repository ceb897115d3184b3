// The team server's administration client and the vendor cloud's account
// client against a scripted local team server (plain HTTP, and HTTPS through
// mockttp): every route, the error bodies and statuses, and strict records.

#include "support/Await.h"
#include "support/FakeTeamServer.h"
#include "support/MockttpPeer.h"

#include "Foundation/HttpClient.h"
#include "Foundation/Json.h"
#include "LLMClients/AppError.h"
#include "Velmora/Accounts/VelmoraCloud.h"
#include "Velmora/Accounts/VelmoraTeamServerAPI.h"

#include <gtest/gtest.h>

#include <functional>

namespace velmora {
namespace {

using namespace test;
using Api = VelmoraTeamServerAPI;

// Runs the call and hands back whatever it threw, or null when it returned normally. Keeping the
// exception itself and not a text lets teamText and cloudText sort the same failure by type, and
// lets a test compare with nullptr to say that a call succeeded.
template<typename F>
std::exception_ptr failureOf(F &&call)
{
    try {
        call();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Turns a failure into a text whose prefix names its type, so one comparison checks both type and
// message. The pointer must hold an exception. The std::exception branch stays last because
// handlers are tried in order and it would take the more specific types first.
QString teamText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const VelmoraApiError &e) {
        return QStringLiteral("api:") + e.message();
    } catch (const DecodingError &) {
        // A decoder error that escapes the client unwrapped reads "decoding". It can then not
        // match an expected "api:" text, which is how the tests notice that the client failed to
        // put it into words.
        return QStringLiteral("decoding");
    } catch (const std::exception &e) {
        return QStringLiteral("other:") + QString::fromUtf8(e.what());
    }
}

// These include the "api:" prefix because they are compared with the whole result of teamText.
const char *const notJson = "api:The team server sent a reply that is not valid JSON.";
const char *const unexpected = "api:The team server sent a reply that is not what Velmora expected.";

// The server is a member, so each test gets a new one with no users and no recorded requests.
// Tests that need the administrator call createRoot() first; root() just builds a client with the
// token and sends nothing.
class TeamClientTest : public testing::Test {
protected:
    FakeTeamServer server;
    Api root() { return Api(server.address(), server.rootToken()); }
};

TEST_F(TeamClientTest, AddressesAreNormalisedForTheAdministratorOnly)
{
    const struct {
        const char *typed;
        const char *base;
    } cases[] = {
        {"  team.example.com \n", "https://team.example.com"},
        {" http://10.0.0.2:8080", "http://10.0.0.2:8080"},
        {"https://team.example.com///", "https://team.example.com"},
        {"HTTPS://team.example.com", "https://HTTPS://team.example.com"}, // the scheme test is case-sensitive
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(Api::baseAddress(QString::fromUtf8(c.typed)), QString::fromUtf8(c.base));
    }
    // Calls on a stored address use it as it is.
    server.createRoot();
    Api slash(server.address() + QStringLiteral("/"), server.rootToken());
    // The failure itself is of no interest and is dropped; the call is made for the path it leaves
    // in the server's record. The slash at the end of the address and the one that starts the
    // route stand side by side as "//1/me".
    failureOf([&] { await(slash.fetchMe()); }); // the server has no such route
    EXPECT_EQ(server.http().requests().last().path, "//1/me");
}

TEST_F(TeamClientTest, TheFirstAdministratorIsCreatedOnceThenRefused)
{
    // Neither address nor token: initRootUser takes the address as an argument and must work
    // before any account exists.
    const Api anonymous(std::nullopt, std::nullopt);
    // The blanks in front and the two slashes behind are what an administrator might type. The
    // path checked below has a single slash, so the address was normalised on the way.
    const Api::User created = await(anonymous.initRootUser(QStringLiteral("  ") + server.address() + QStringLiteral("//")));
    EXPECT_EQ(created.name, QStringLiteral("root"));
    EXPECT_EQ(created.token, server.rootToken());
    const RecordedRequest init = server.http().requests().last();
    EXPECT_EQ(init.method, "POST");
    EXPECT_EQ(init.path, "/1/users/init");
    EXPECT_FALSE(init.header("Authorization"));
    EXPECT_TRUE(init.body.isEmpty());

    // 403 is "the administrator exists", whatever the body says.
    server.failNext("POST", "/1/users/init", HttpScript::json(403, R"({"error":"taken"})"));
    EXPECT_EQ(teamText(failureOf([&] { await(anonymous.initRootUser(server.address())); })),
              QStringLiteral("api:Super user existd"));
    // This time no reply is scripted. The administrator was created above, so the server refuses
    // by itself, and the message must be the same as for the scripted 403.
    EXPECT_EQ(teamText(failureOf([&] { await(anonymous.initRootUser(server.address())); })),
              QStringLiteral("api:Super user existd"));
}

TEST_F(TeamClientTest, EveryRouteOfTheAdministrator)
{
    server.createRoot();
    const Api api = root();
    EXPECT_EQ(await(api.fetchMe()).name, QStringLiteral("root"));

    const Api::User alice = await(api.createUser(QStringLiteral("alice")));
    RecordedRequest sent = server.http().requests().last();
    EXPECT_EQ(sent.path, "/1/users");
    // Compared as parsed JSON, so spacing and the order of keys in the body do not matter.
    EXPECT_EQ(json::parse(sent.body), Json({{"name", "alice"}}));
    EXPECT_FALSE(sent.header("Content-Type")) << "the server reads the body without one";
    EXPECT_EQ(sent.header("Authorization"), "Bearer " + server.rootToken().toUtf8());

    QList<Api::User> users = await(api.fetchUsers());
    // An ASSERT because at(1) follows. The administrator comes first in the list and alice second.
    ASSERT_EQ(users.size(), 2);
    EXPECT_EQ(users.at(1), alice);

    // A reset replaces the token and nothing that identifies the user: the id stays, the token
    // must differ.
    const Api::User reset = await(api.resetUserToken(alice.id));
    EXPECT_EQ(server.http().requests().last().path, QByteArray("/1/users/") + QByteArray::number(alice.id) + "/reset");
    EXPECT_NE(reset.token, alice.token);
    EXPECT_EQ(reset.id, alice.id);
    await(api.deleteUser(alice.id));
    EXPECT_EQ(server.http().requests().last().method, "DELETE");
    EXPECT_EQ(await(api.fetchUsers()).size(), 1);

    // A null QString as the name goes out as the empty string "", not as null and not as a missing
    // field.
    const Api::ApiKey key = await(api.createKey(QString(), QStringLiteral("sk-abc")));
    sent = server.http().requests().last();
    EXPECT_EQ(json::parse(sent.body), Json({{"name", ""}, {"key", "sk-abc"}}));
    EXPECT_EQ(await(api.fetchKeys()), QList<Api::ApiKey>{key});
    await(api.deleteKey(key.id));
    EXPECT_EQ(server.http().requests().last().path, QByteArray("/1/keys/") + QByteArray::number(key.id));
    EXPECT_TRUE(await(api.fetchKeys()).isEmpty());

    server.setSpending(1, QStringLiteral("0.5"));
    Api::Options options;
    // Replaces the clock so that the query can be compared as text. The range starts 30 days
    // before today and ends the day after: for 31 March that is 1 March to 1 April.
    options.today = [] { return QDate(2024, 3, 31); };
    const Api dated(server.address(), server.rootToken(), options);
    // The cost is a string from end to end, so "0.5" arrives exactly as the server wrote it,
    // without a detour through a floating-point number.
    EXPECT_EQ(await(dated.fetchUsages()), (QList<Api::Usage>{{1, QStringLiteral("0.5")}}));
    EXPECT_EQ(server.http().requests().last().query, "from=2024-03-01&to=2024-04-01");
}

TEST_F(TeamClientTest, UsageDatesAreGregorianIsoWhateverTheLocale)
{
    // A default-constructed QLocale is the current default. It is kept because setDefault acts on
    // the whole process and would otherwise reach the tests that run later.
    const QLocale before;
    QLocale::setDefault(QLocale(QStringLiteral("ar_EG"))); // Arabic-Indic digits
    // 30 days back from 15 January crosses the new year to 16 December 2023. Dates formatted
    // through the default locale would come out in other digits here, or in another year count
    // below.
    EXPECT_EQ(Api::usagesPath(QDate(2024, 1, 15)), QStringLiteral("/1/usages?from=2023-12-16&to=2024-01-16"));
    QLocale::setDefault(QLocale(QStringLiteral("th_TH@calendar=buddhist")));
    EXPECT_EQ(Api::usagesPath(QDate(2024, 3, 31)), QStringLiteral("/1/usages?from=2024-03-01&to=2024-04-01"));
    // Reached even when a comparison fails, since the checks above are EXPECTs, which do not leave
    // the test.
    QLocale::setDefault(before);
}

TEST_F(TeamClientTest, ErrorBodiesAndStatuses)
{
    server.createRoot();
    const Api api = root();
    // Each entry pairs a route with the call that must use it. The text is split at the blank into
    // the method and path for failNext. The usages entry has no query although the client sends
    // one, so the script goes by the path alone.
    const std::vector<std::pair<const char *, std::function<void()>>> calls = {
        {"GET /1/me", [&] { await(api.fetchMe()); }},
        {"GET /1/users", [&] { await(api.fetchUsers()); }},
        {"POST /1/users", [&] { await(api.createUser(QStringLiteral("x"))); }},
        {"POST /1/users/1/reset", [&] { await(api.resetUserToken(1)); }},
        {"DELETE /1/users/1", [&] { await(api.deleteUser(1)); }},
        {"GET /1/keys", [&] { await(api.fetchKeys()); }},
        {"POST /1/keys", [&] { await(api.createKey(QStringLiteral("n"), QStringLiteral("k"))); }},
        {"DELETE /1/keys/1", [&] { await(api.deleteKey(1)); }},
        {"GET /1/usages", [&] { await(api.fetchUsages()); }},
    };
    // The server's error body fails every call, at 200 too.
    for (const auto &[route, call] : calls) {
        SCOPED_TRACE(route);
        const QList<QByteArray> parts = QByteArray(route).split(' ');
        // Status 200 on purpose: a client that looked at the status alone would take this for
        // success, or complain about the shape of the record.
        server.failNext(parts.at(0), parts.at(1), HttpScript::json(200, R"({"error":"quota of members reached"})"));
        EXPECT_EQ(teamText(failureOf(call)), QStringLiteral("api:quota of members reached"));
    }

    // A status other than 200 fails, even 201 with a complete user. The server's error text is
    // used when it is a string, and at 500 the status is added to it; an error given as an object
    // is not read, and the bare status is reported. At 200 the text depends on whether the body is
    // not JSON at all or JSON of the wrong shape.
    const struct {
        const char *name;
        HttpScript reply;
        const char *expected;
    } cases[] = {
        {"201 with a user", HttpScript::json(201, R"({"id":1,"name":"root","token":"t"})"), "api:http error: 201"},
        {"500 page", HttpScript::text(500, "<html><body>Bad Gateway</body></html>"), "api:http error: 500"},
        // The server's words and the status: a failure of the server is said as one.
        {"500 with the server's error", HttpScript::json(500, R"({"error":"internal"})"),
         "api:internal (http error: 500)"},
        {"error as an object", HttpScript::json(400, R"({"error":{"message":"m"}})"), "api:http error: 400"},
        // A reply that cannot be read says so in words, not in the decoder's.
        {"no token in the user", HttpScript::json(200, R"({"id":1,"name":"root"})"), unexpected},
        {"id as text", HttpScript::json(200, R"({"id":"1","name":"root","token":"t"})"), unexpected},
        {"a page at 200", HttpScript::text(200, "<html><body>Sign in</body></html>"), notJson},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.failNext("GET", "/1/me", c.reply);
        // fetchMe stands in for the other calls here; the loop above has already shown that they
        // share the handling of error bodies.
        EXPECT_EQ(teamText(failureOf([&] { await(api.fetchMe()); })), QString::fromUtf8(c.expected));
    }

    // An address whose port is no port is said as the port; nothing is sent.
    const int before = server.http().requestCount();
    // The first port is above 65535, the highest there is; the second has the letter o in place of
    // zeros. Both must be caught while the address is being read.
    for (const char *address : {"http://127.0.0.1:70000", "https://team.example.org:8o8o/"}) {
        SCOPED_TRACE(address);
        const Api badPort(QString::fromUtf8(address), server.rootToken());
        const QString text = teamText(failureOf([&] { await(badPort.fetchMe()); }));
        // Just the beginning is compared, and the full text is printed if it differs.
        EXPECT_TRUE(text.startsWith(QLatin1String("api:Invalid port"))) << text.toStdString();
    }
    EXPECT_EQ(server.http().requestCount(), before);

    // A delete needs a JSON body at 200.
    server.failNext("DELETE", "/1/keys/9", HttpScript::text(200, ""));
    // An empty body is not valid JSON, so the delete counts as failed despite its 200. The next
    // two replies mark the border: 204 fails on its status, and the smallest object, {}, is
    // enough.
    EXPECT_EQ(teamText(failureOf([&] { await(api.deleteKey(9)); })), QString::fromUtf8(notJson));
    server.failNext("DELETE", "/1/keys/9", HttpScript().head(204).endBody());
    EXPECT_EQ(teamText(failureOf([&] { await(api.deleteKey(9)); })), QStringLiteral("api:http error: 204"));
    server.failNext("DELETE", "/1/keys/9", HttpScript::json(200, "{}"));
    EXPECT_EQ(failureOf([&] { await(api.deleteKey(9)); }), nullptr);
}

TEST_F(TeamClientTest, RecordsAreStrict)
{
    server.createRoot();
    const Api api = root();
    // A missing name and a null name both read as no name, and the unknown field "extra" is
    // ignored. Strictness is about the fields the client knows, not about additions by a newer
    // server.
    server.failNext("GET", "/1/keys", HttpScript::json(200, R"([{"id":1,"key":"a"},{"id":2,"name":null,"key":"b","extra":1}])"));
    const QList<Api::ApiKey> keys = await(api.fetchKeys());
    ASSERT_EQ(keys.size(), 2);
    EXPECT_FALSE(keys.at(0).name);
    EXPECT_FALSE(keys.at(1).name);
    // The cost is a number here while the record wants a string, and one wrong field fails the
    // whole list. The reply after it wraps the array in an object, which is refused as well.
    server.failNext("GET", "/1/usages", HttpScript::json(200, R"([{"userId":1,"cost":0.5}])"));
    EXPECT_EQ(teamText(failureOf([&] { await(api.fetchUsages()); })), QString::fromUtf8(unexpected));
    server.failNext("GET", "/1/users", HttpScript::json(200, R"({"users":[]})"));
    EXPECT_EQ(teamText(failureOf([&] { await(api.fetchUsers()); })), QString::fromUtf8(unexpected));
    // Writing a key without a name and reading it back must give an equal key, so the missing name
    // may not turn into an empty one.
    EXPECT_EQ(Api::apiKeyFromJson(Api::toJson(keys.at(0))), keys.at(0));
}

TEST_F(TeamClientTest, TokensAndAddressesBeforeAnythingIsSent)
{
    server.createRoot();
    // No token: no header. An empty token: "Bearer " and nothing after it
    // (a receiver drops the trailing blank).
    server.failNext("GET", "/1/me", HttpScript::json(200, R"({"id":1,"name":"root","token":"t"})"));
    // The reply is scripted because the test is about the request: it has to succeed whatever the
    // server thinks of a missing or empty token.
    await(Api(server.address(), std::nullopt).fetchMe());
    EXPECT_FALSE(server.http().requests().last().header("Authorization"));
    server.failNext("GET", "/1/me", HttpScript::json(200, R"({"id":1,"name":"root","token":"t"})"));
    await(Api(server.address(), QString()).fetchMe());
    EXPECT_EQ(server.http().requests().last().header("Authorization"), QByteArray("Bearer"));

    const int before = server.http().requestCount();
    for (const std::optional<QString> &domain : {std::optional<QString>(), std::optional<QString>(QStringLiteral("http://")),
                                                 std::optional<QString>(QStringLiteral("team.example.com"))}) {
        EXPECT_EQ(teamText(failureOf([&] { await(Api(domain, QStringLiteral("t")).fetchMe()); })),
                  QStringLiteral("api:Invalidate domain"));
    }
    // A token never goes in the clear to another machine unless accepted.
    const auto refused = failureOf([&] { await(Api(QStringLiteral("http://192.0.2.1"), QStringLiteral("t")).fetchMe()); });
    // This refusal is neither a VelmoraApiError nor a DecodingError, so teamText files it under
    // "other:". Its wording is left open.
    EXPECT_TRUE(teamText(refused).startsWith(QStringLiteral("other:"))) << teamText(refused).toStdString();
    // The count was taken before the loop, so this covers the three bad addresses too: they were
    // turned down without a request.
    EXPECT_EQ(server.http().requestCount(), before);
}

TEST_F(TeamClientTest, OverHttps)
{
    if (!MockttpPeer::available())
        GTEST_SKIP() << MockttpPeer::unavailableReason().toStdString();
    MockttpPeer peer;
    ASSERT_TRUE(peer.start()) << peer.error().toStdString();
    // The peer's certificate comes from an authority of its own that the system does not know. The
    // setting belongs to this thread's HttpClient, which other tests use as well, so the last line
    // of the test takes it back.
    HttpClient::forCurrentThread().setExtraCaFile(peer.caFile());
    // The peer passes requests on to the plain server, whose port is part of the path. The address
    // therefore has a path of its own, and the routes must be appended to it and not replace it.
    const QString address = peer.url("/loopback/" + QByteArray::number(server.port())).toString();

    const Api::User root = await(Api(std::nullopt, std::nullopt).initRootUser(address));
    const Api api(address, root.token);
    const Api::ApiKey key = await(api.createKey(QStringLiteral("Main"), QStringLiteral("sk-tls")));
    EXPECT_EQ(await(api.fetchKeys()), QList<Api::ApiKey>{key});
    // The first call created the administrator on the server behind the peer, so this one gets a
    // genuine refusal through TLS and must read like the one over plain HTTP.
    EXPECT_EQ(teamText(failureOf([&] { await(Api(std::nullopt, std::nullopt).initRootUser(address)); })),
              QStringLiteral("api:Super user existd"));

    // The same address serves the cloud client as well. The total adds up the kinds of usage: chat
    // 0.5 and image 0.25 give 0.75, the others being 0.
    server.setCloudBodies(R"({"data":[{"id":"1","product":"p","usage":{"chat":0.5,"transcription":0,"speech":0,"image":0.25,"embedding":0,"tool":0},"limit":10}]})");
    const auto usages = await(VelmoraCloudClient(QStringLiteral("c"), address).fetchProductUsages());
    ASSERT_EQ(usages.size(), 1);
    EXPECT_DOUBLE_EQ(usages.first().usage.total(), 0.75);
    HttpClient::forCurrentThread().setExtraCaFile(QString());
}

// ---- the vendor cloud ----

QString cloudText(const std::exception_ptr &failure)
{
    // Splits AppError by kind before looking at the other types. Used-up quota becomes a bare word
    // because its message is of no interest, and plain HTTP failures get a prefix of their own so
    // that they cannot be mistaken for an error the vendor put in words. The pointer must hold an
    // exception, as for teamText.
    try {
        std::rethrow_exception(failure);
    } catch (const AppError &e) {
        switch (e.kind()) {
        case AppError::Kind::InsufficientQuota: return QStringLiteral("quota");
        case AppError::Kind::HttpError: return QStringLiteral("http:") + e.message();
        default: return QStringLiteral("api:") + e.message();
        }
    } catch (const VelmoraApiError &e) {
        // The cloud client can raise the team client's error type too, for instance for an address
        // it cannot use. The prefix makes that visible.
        return QStringLiteral("team:") + e.message();
    } catch (const DecodingError &) {
        return QStringLiteral("decoding");
    } catch (const std::exception &e) {
        return QStringLiteral("other:") + QString::fromUtf8(e.what());
    }
}

// The order of the members matters: client takes its port from server while being initialised, so
// server has to be declared first.
class CloudClientTest : public testing::Test {
protected:
    FakeTeamServer server;
    VelmoraCloudClient client{QStringLiteral("cloud-token"), QStringLiteral("http://127.0.0.1:%1").arg(server.port())};
};

TEST_F(CloudClientTest, ErrorBodiesComeBeforeTheStatus)
{
    // An error that can be read from the body wins over the status, so used-up quota gives the
    // same result at 402 and at 200. A numeric code is put before the text, as in "401: bad
    // token". A code given as text makes the error unreadable: at 403 the status is reported
    // instead, and at 200, where the status says nothing, the reply counts as unexpected.
    const struct {
        const char *name;
        HttpScript reply;
        const char *expected;
    } cases[] = {
        {"vendor error at 200", HttpScript::json(200, R"({"error":"bad token"})"), "api:bad token"},
        {"vendor error with a code", HttpScript::json(200, R"({"code":401,"error":"bad token"})"), "api:401: bad token"},
        {"quota used up at 402", HttpScript::json(402, R"({"error":{"code":"cloud_insufficient_quota","message":"m"}})"), "quota"},
        {"quota used up at 200", HttpScript::json(200, R"({"error":{"code":"cloud_insufficient_quota","message":"m"}})"), "quota"},
        {"OpenAI-style error", HttpScript::json(400, R"({"error":{"message":"no such model"}})"), "api:no such model"},
        {"OpenAI-style other code", HttpScript::json(429, R"({"error":{"code":"rate_limited","message":"slow down"}})"), "api:slow down"},
        {"text code at 403", HttpScript::json(403, R"({"code":"401","error":"x"})"), "http:HTTP 403"},
        {"text code at 200", HttpScript::json(200, R"({"code":"401","error":"x"})"),
         "api:The cloud sent a reply that is not what Velmora expected."},
        {"a page at 200", HttpScript::text(200, "<html>maintenance</html>"),
         "api:The cloud sent a reply that is not valid JSON."},
        {"201", HttpScript::json(201, R"({"data":[]})"), "http:HTTP 201"},
        {"204", HttpScript().head(204).endBody(), "http:HTTP 204"},
        {"500 page", HttpScript::text(500, "<html>oops</html>"), "http:HTTP 500"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // One route is enough here; the handling of replies is tested, not the paths, which the
        // next test checks.
        server.failNext("GET", "/1.1/me/usage", c.reply);
        EXPECT_EQ(cloudText(failureOf([&] { await(client.fetchProductUsages()); })), QString::fromUtf8(c.expected));
    }
}

TEST_F(CloudClientTest, EveryRouteKeepsTheCloudsOrder)
{
    // The bodies are for products, recent usages and charges, in that order. Ids and dates run
    // downwards in them, so a client that sorted upwards would be caught by the checks on the
    // first and second entries.
    server.setCloudBodies(
        R"({"data":[{"id":"3","product":"velmora.cloud.package","usage":{"chat":0,"transcription":0,"speech":0,"image":0,"embedding":0,"tool":0,"consumables":[{"id":1,"cost":0.1}]},"limit":2},
                    {"id":"1","product":"pro","usage":{"chat":0.5,"transcription":0,"speech":0,"image":0.25,"embedding":0,"tool":0},"limit":10}]})",
        R"([{"date":"2024-11-30T08:15:30.123456Z","model":"b","promptUnit":1,"completionUnit":2,"cost":0.01},
            {"date":"2024-11-29T08:15:30.123456Z","model":"a","promptUnit":3}])",
        R"([{"id":9,"model":"m","totalCost":0.05,"createdAt":1700000000,"details":[{"type":"input","units":100}]},
            {"id":8,"model":"n","requestId":"r","totalCost":2,"createdAt":1700000001}])");
    const auto products = await(client.fetchProductUsages());
    ASSERT_EQ(products.size(), 2);
    // The name shown depends on the product: the package takes its id into the name, 3 giving
    // "Package #3", while "pro" is shown as the subscription.
    EXPECT_EQ(products.at(0).displayName(), QStringLiteral("Package #3"));
    EXPECT_EQ(products.at(1).displayName(), QStringLiteral("Subscription"));
    EXPECT_DOUBLE_EQ(products.at(1).usage.total(), 0.75);
    // The consumables list may be missing from a usage, as it is in the second product. It must
    // then read as absent, not as an empty list.
    ASSERT_TRUE(products.at(0).usage.consumables);
    EXPECT_FALSE(products.at(1).usage.consumables);
    EXPECT_EQ(server.http().requests().last().header("Authorization"), QByteArray("Bearer cloud-token"));

    const auto recent = await(client.fetchRecentUsages());
    ASSERT_EQ(recent.size(), 2);
    EXPECT_EQ(recent.at(0).model, QStringLiteral("b"));
    // The second record leaves out completionUnit and cost. They must be absent and not 0, which
    // would claim a known amount.
    EXPECT_FALSE(recent.at(1).completionUnit);
    EXPECT_FALSE(recent.at(1).cost);
    EXPECT_EQ(server.http().requests().last().path, "/1/usages/recent");

    const auto charges = await(client.fetchRecentCharges());
    ASSERT_EQ(charges.size(), 2);
    EXPECT_EQ(charges.at(0).id, 9);
    EXPECT_EQ(charges.at(1).requestId, QStringLiteral("r"));
    EXPECT_FALSE(charges.at(1).details);
    EXPECT_EQ(server.http().requests().last().path, "/1.1/charges");
    // The two charges complement each other, one having details and no requestId, the other the
    // reverse, so the round trip covers both optional fields present and absent.
    for (const auto &charge : charges)
        EXPECT_EQ(VelmoraCloudClient::recentChargeFromJson(VelmoraCloudClient::toJson(charge)), charge);
}

TEST_F(CloudClientTest, RecordsAreStrictAndTokensExact)
{
    // The usage lacks "tool", the one field missing of the six amounts. Even an amount of nothing
    // has to be sent as 0, unlike consumables, which may be left out.
    server.setCloudBodies(R"({"data":[{"id":"1","product":"p","usage":{"chat":0,"transcription":0,"speech":0,"image":0,"embedding":0},"limit":1}]})");
    const QString unexpected = QStringLiteral("api:The cloud sent a reply that is not what Velmora expected.");
    EXPECT_EQ(cloudText(failureOf([&] { await(client.fetchProductUsages()); })), unexpected);
    // promptUnit is a fraction where a count of whole units belongs. The first argument also puts
    // a valid empty product list back, which the call with the empty token below needs in order to
    // succeed.
    server.setCloudBodies(R"({"data":[]})", R"([{"date":"d","model":"m","promptUnit":1.5}])");
    EXPECT_EQ(cloudText(failureOf([&] { await(client.fetchRecentUsages()); })), unexpected);

    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    await(VelmoraCloudClient(QString(), base).fetchProductUsages());
    EXPECT_EQ(server.http().requests().last().header("Authorization"), QByteArray("Bearer"));
    // Without a token the request is still sent, with no Authorization header, and the error text
    // is the server's reply. An empty token, just before, does send the header.
    EXPECT_EQ(cloudText(failureOf([&] { await(VelmoraCloudClient(std::nullopt, base).fetchProductUsages()); })),
              QStringLiteral("api:missing token"));
    EXPECT_FALSE(server.http().requests().last().header("Authorization"));

    const int before = server.http().requestCount();
    // An unusable address is reported with the team client's error type, hence the "team:" prefix,
    // and the count taken before shows that no request reached the server.
    EXPECT_EQ(cloudText(failureOf([&] { await(VelmoraCloudClient(QStringLiteral("t"), QStringLiteral("not an address")).fetchProductUsages()); })),
              QStringLiteral("team:Invalidate domain"));
    EXPECT_EQ(server.http().requestCount(), before);
}

} // namespace
} // namespace velmora
