/*
 * Runs the launch's work piece by piece, without a window or the real services. The steps given to
 * LaunchSetup only record their names, input events are made by hand and sent to a bare object,
 * and requests go to a scripted server in this process that answers in the order its replies were
 * queued. Settings live in stores inside a temporary folder, so each test starts from empty ones.
 * The encrypted DNS resolver and the map services are state shared by the whole process, so the
 * tests that set them finish by putting plain values back.
 */
#include "Velmora/Shell/LaunchSetup.h"

#include "Foundation/HttpClient.h"
#include "ToolProviders/MapsToolProvider.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/StorageKey.h"
#include "support/Await.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTouchEvent>

#include <functional>
#include <memory>

using namespace velmora;
using velmora::test::await;
using velmora::test::HttpScript;
using velmora::test::ScriptedHttpServer;

TEST(LaunchSetup, StepsRunInTheirOrderAndTheFirstOpenIsRecordedOnce)
{
    test::TempDir dir;
    SettingsStore shared(dir.filePath(QStringLiteral("shared.sqlite")));
    // The answer to "is this the first open" comes from the fifth step, not from the store, so
    // both passes can share one store.
    for (bool firstOpen : {true, false}) {
        QStringList calls;
        // Each step holds calls by reference, so the list has to outlive every run of the setup
        // built on it. Comparing the whole list checks order, omissions and repeats at once.
        const auto step = [&calls](const char *name) { return [&calls, name] { calls << QString::fromLatin1(name); }; };
        LaunchSetup::Steps steps{step("register"), step("migrate"),    step("legacy"),   step("analytics"),
                                 [firstOpen] { return firstOpen; }, step("firstOpen"), step("startAll"),
                                 step("azure")};
        LaunchSetup setup(steps, {}, shared);
        setup.setUpOnLaunch();
        QStringList expected{"register", "migrate", "legacy", "analytics", "firstOpen", "startAll", "azure"};
        if (!firstOpen)
            expected.removeAll(QStringLiteral("firstOpen"));
        EXPECT_EQ(calls, expected);
    }

    // Deferred: the two steps that send requests wait for the window to be shown.
    QStringList calls;
    const auto step = [&calls](const char *name) { return [&calls, name] { calls << QString::fromLatin1(name); }; };
    LaunchSetup setup({step("register"), step("migrate"), step("legacy"), step("analytics"), [] { return false; },
                       step("firstOpen"), step("startAll"), step("azure")},
                      {}, shared);
    std::function<void()> shown;
    // The function passed in plays the window: it is handed the rest of the launch and keeps it
    // without running it. The list therefore stops after "analytics" until shown() is called.
    // "firstOpen" is in neither list because the fifth step answers false.
    setup.setUpOnLaunch([&shown](std::function<void()> start) { shown = std::move(start); });
    EXPECT_EQ(calls, (QStringList{"register", "migrate", "legacy", "analytics"}));
    ASSERT_TRUE(shown);
    shown();
    EXPECT_EQ(calls, (QStringList{"register", "migrate", "legacy", "analytics", "startAll", "azure"}));
}

// The providers' keys are read ahead at the user's first key press, click or
// touch: an idle launch opens no keyring session, and a first message does
// not wait for one. Nothing else that reaches an idle window counts as use.
TEST(LaunchSetup, WorkForTheFirstUseWaitsForAKeyPressAClickOrATouch)
{
    // whenFirstUsed is given only the work, never this object, so the use has to be noticed
    // whichever object receives the event.
    QObject target;
    const auto notUse = [&] {
        QEvent activate(QEvent::WindowActivate);
        QEvent update(QEvent::UpdateRequest);
        // A move with no button held, as when the pointer merely crosses the window.
        QMouseEvent hover(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QEvent leave(QEvent::Leave);
        for (QEvent *event : std::initializer_list<QEvent *>{&activate, &update, &hover, &leave})
            QCoreApplication::sendEvent(&target, event);
    };
    struct Case {
        const char *what;
        // The uses are of different event classes, so each case carries a factory that returns a
        // fresh event through the base pointer.
        std::function<std::unique_ptr<QEvent>()> use;
    };
    const Case cases[] = {
        {"a key press", [] { return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")); }},
        {"a click",
         [] {
             return std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                                                  Qt::LeftButton, Qt::NoModifier);
         }},
        {"a touch", [] { return std::make_unique<QTouchEvent>(QEvent::TouchBegin); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int ran = 0;
        // The work is registered again for each case, as the case before has used its own up. It
        // refers to this turn's counter, so it must have run before the turn ends.
        LaunchSetup::whenFirstUsed([&ran] { ++ran; });
        notUse();
        EXPECT_EQ(ran, 0);
        // Two uses in a row: ran goes from 0 to 1 at the first and must stay there at the second.
        for (int i = 0; i < 2; ++i) {
            const auto event = c.use();
            QCoreApplication::sendEvent(&target, event.get());
        }
        notUse();
        EXPECT_EQ(ran, 1) << "once, at the first use";
    }
}

TEST(LaunchSetup, EncryptedDnsOnlyInTheMainlandTimeZones)
{
    struct Case {
        const char *zone;
        bool enabled;
        const char *server;
        const char *expected; // the resolver afterwards; "unchanged" keeps the one before
    };
    // In a mainland zone a short name becomes its service's URL, a full URL is taken as it is, and
    // switching the setting off empties the resolver. Elsewhere neither on nor off touches it:
    // Berlin with the setting on and Taipei with it off both keep the earlier one.
    const Case cases[] = {
        {"Asia/Shanghai", true, "aliyun", "https://dns.alidns.com/dns-query"},
        {"Asia/Chongqing", true, "dnspod", "https://doh.pub/dns-query"},
        {"Asia/Shanghai", true, "https://doh.example.org/q", "https://doh.example.org/q"},
        {"Asia/Shanghai", false, "aliyun", ""},
        {"Europe/Berlin", true, "aliyun", "unchanged"},
        {"Asia/Hong_Kong", true, "aliyun", "unchanged"},
        {"Asia/Taipei", false, "aliyun", "unchanged"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.zone);
        // A known resolver is set before each case, so that "left alone" can be told from
        // "emptied".
        HttpClient::setDnsOverHttpsUrl(QStringLiteral("https://before.example/dns-query"));
        LaunchSetup::setupDoH(c.enabled, QString::fromLatin1(c.server), QByteArray(c.zone));
        const QString expected = QLatin1String(c.expected) == QLatin1String("unchanged")
                                     ? QStringLiteral("https://before.example/dns-query")
                                     : QString::fromLatin1(c.expected);
        EXPECT_EQ(HttpClient::dnsOverHttpsUrl(), expected);
    }
    // The last case leaves the made-up resolver in place, and later requests in this process would
    // be sent to it.
    HttpClient::setDnsOverHttpsUrl(QString());
}

TEST(LaunchSetup, AzureDeploymentsAreStoredByModel)
{
    test::TempDir dir;
    SettingsStore shared(dir.filePath(QStringLiteral("shared.sqlite")));
    ScriptedHttpServer server;
    QString key = QStringLiteral("azure-key");
    QString endpoint = server.url("/").toString();
    // The key and the endpoint are read through functions that refer to these variables, so
    // changing them further down changes what the same setup sees.
    LaunchSetup setup({}, {[&] { return key; }, [&] { return endpoint; }}, shared);
    QSignalSpy finished(&setup, &LaunchSetup::azureRefreshFinished);
    EXPECT_TRUE(setup.asksForAzureDeployments());
    const QString mapKey = rawValue(StorageKey::azureModels);

    // The later of two deployments of one model wins.
    server.enqueue(HttpScript::json(200, R"({"data":[{"id":"d1","model":"gpt-4o","object":"deployment"},
        {"id":"d2","model":"gpt-4o-mini","object":"deployment"},{"id":"d3","model":"gpt-4o","object":"deployment"}]})"));
    setup.refreshAzureDeployments();
    ASSERT_TRUE(finished.wait(5000));
    // d1 and d3 both serve gpt-4o; d3 comes later in the reply and replaces d1.
    EXPECT_EQ(shared.dictionaryValue(mapKey), (QVariantMap{{"gpt-4o", "d3"}, {"gpt-4o-mini", "d2"}}));
    const auto request = server.requests().last();
    EXPECT_EQ(request.path, QByteArray("/openai/deployments"));
    EXPECT_EQ(request.header("api-key"), QByteArray("azure-key"));

    // A failure leaves the map as it was.
    server.enqueue(HttpScript::json(500, R"({"error":"boom"})"));
    setup.refreshAzureDeployments();
    ASSERT_TRUE(finished.wait(5000));
    // The spy keeps the signals of both refreshes; the last one belongs to the failure, and its
    // first argument tells success.
    EXPECT_EQ(finished.last().first().toBool(), false);
    EXPECT_EQ(shared.dictionaryValue(mapKey)->size(), 2);

    // An older reply that arrives last never overwrites a newer one.
    server.enqueue(HttpScript().head(200, {{"Content-Type", "application/json"}}).waitForGate("old")
                       .body(R"({"data":[{"id":"old","model":"gpt-4o","object":"deployment"}]})"));
    // The first request gets the reply whose body is held at the gate, the second gets this one at
    // once.
    server.enqueue(HttpScript::json(200, R"({"data":[{"id":"new","model":"gpt-4o","object":"deployment"}]})"));
    finished.clear();
    setup.refreshAzureDeployments();
    setup.refreshAzureDeployments();
    ASSERT_TRUE(finished.wait(5000));
    server.openGate("old");
    // The second signal may already have been recorded, and wait() only counts one that arrives
    // after it is called, so the size is looked at first.
    ASSERT_TRUE(finished.size() == 2 || finished.wait(5000));
    EXPECT_EQ(shared.dictionaryValue(mapKey), (QVariantMap{{"gpt-4o", "new"}}));

    // Without a key or an endpoint nothing is asked.
    const int requests = server.requestCount();
    // One value is missing at a time: first the key with a good endpoint, then the endpoint, where
    // two spaces count as none.
    key.clear();
    EXPECT_FALSE(setup.asksForAzureDeployments());
    setup.refreshAzureDeployments();
    key = QStringLiteral("k");
    endpoint = QStringLiteral("  ");
    EXPECT_FALSE(setup.asksForAzureDeployments());
    setup.refreshAzureDeployments();
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requestCount(), requests);
}

TEST(LaunchSetup, MapToolsAskTheServicesTheSettingsName)
{
    ScriptedHttpServer server;
    server.enqueue(HttpScript::json(200, R"([{"lat":"1.5","lon":"2"}])"));
    server.enqueue(HttpScript::json(200, R"({"code":"Ok","routes":[]})"));
    test::TempDir dir;
    SettingsStore standard(dir.filePath(QStringLiteral("standard.sqlite")));
    standard.setValue(LaunchSetup::mapsSearchKey, server.url("/places").toString());
    // The space in front and the slash at the end are both tolerated: the route request below has
    // a single slash after "routes".
    standard.setValue(LaunchSetup::mapsRoutingKey, QStringLiteral(" ") + server.url("/routes/").toString());
    LaunchSetup::setupMapServices(standard);
    MapsToolProvider maps;
    // The service sends its coordinates as text; the tool returns numbers, "2" becoming 2.0.
    EXPECT_EQ(await(maps.call(QStringLiteral("geocode_address"), QStringLiteral(R"({"address":"a"})"))),
              QStringLiteral(R"({"latitude":1.5,"longitude":2.0})"));
    EXPECT_EQ(await(maps.call(QStringLiteral("calculate_route"),
                              QStringLiteral(R"({"origin_latitude":1,"origin_longitude":2,"destination_latitude":3,)"
                                             R"("destination_longitude":4,"transport_type":"driving"})"))),
              QStringLiteral("No route found"));
    ASSERT_EQ(server.requestCount(), 2);
    EXPECT_EQ(server.requests().at(0).path, QByteArray("/places/search"));
    // The route's path puts longitude first: the origin at latitude 1, longitude 2 is written
    // 2.0,1.0.
    EXPECT_EQ(server.requests().at(1).path, QByteArray("/routes/route/v1/driving/2.0,1.0;4.0,3.0"));

    // Nothing usable set: the built-in services.
    standard.remove(LaunchSetup::mapsSearchKey);
    // An ftp address is not usable for requests, so it counts the same as the search key just
    // removed.
    standard.setValue(LaunchSetup::mapsRoutingKey, QStringLiteral("ftp://maps.example.org"));
    LaunchSetup::setupMapServices(standard);
    EXPECT_EQ(MapsServices::current().search, MapsServices().search);
    EXPECT_EQ(MapsServices::current().routing, MapsServices().routing);
}
