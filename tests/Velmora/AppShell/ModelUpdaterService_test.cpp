/*
 * Drives the model catalogue refresh end to end against a scripted local HTTP server, a temporary
 * cache file and a hand-moved clock. A refresh fetches the catalogue, stores it and then runs the
 * reload callbacks, which append to a shared call list, so the tests can tell how far a run got.
 * Failures at each stage must leave that list empty, and a failed fetch must also leave the old
 * cache bytes untouched. The timer tests advance the clock rather than wait, and the last one
 * checks the delay arithmetic alone.
 */
#include "Velmora/AppShell/ModelUpdaterService.h"

#include "ManualCronClock.h"
#include "support/Await.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace velmora;
using namespace std::chrono_literals;
using modelcard::ModelCardClient;
using velmora::test::HttpScript;

namespace {

// Two providers here against one in the old cache, so a provider count of 2 proves that the new
// data was used. The second has no models, which is still valid.
const QByteArray kCatalogue = R"({"openai":{"id":"openai","name":"OpenAI","models":{"gpt-4o":{"id":"gpt-4o","name":"GPT-4o"}}},
                                  "mistral":{"id":"mistral","name":"Mistral","models":{}}})";
const QByteArray kOldCache = R"({"old":{"id":"old","name":"Old","models":{}}})";

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper: the
// calling test carries on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The clock is shared with the service, so a test can move time while the service sleeps. The
// callbacks capture the fixture, so a service must not outlive it.
class ModelUpdaterServiceTest : public ::testing::Test {
protected:
    test::TempDir dir;
    test::ScriptedHttpServer server;
    std::shared_ptr<test::ManualCronClock> clock = std::make_shared<test::ManualCronClock>();
    QStringList calls; // the order in which the services were reloaded

    std::unique_ptr<ModelUpdaterService> makeService(QString cachePath = {})
    {
        if (cachePath.isEmpty())
            cachePath = dir.filePath(QStringLiteral("model_card_cache.json"));
        auto service = std::make_unique<ModelUpdaterService>(
            ModelUpdaterOptions{server.url("/api.json"), cachePath, clock});
        service->setServices({[this](const ModelCardClient &c) { calls << QStringLiteral("capabilities %1").arg(c.providers.size()); },
                              [this](const ModelCardClient &c) { calls << QStringLiteral("pricing %1").arg(c.providers.size()); },
                              [] { return qsizetype(1); }});
        return service;
    }
};

} // namespace

TEST_F(ModelUpdaterServiceTest, ASuccessfulRefreshWritesTheFileThenReloadsTheServices)
{
    auto service = makeService();
    writeFile(service->cacheFileURL(), kOldCache);
    server.enqueue(HttpScript::json(200, kCatalogue));
    EXPECT_TRUE(test::await(service->perform()));
    // Capabilities reload before pricing, and both receive the new catalogue: reloading from the
    // old cache would give "capabilities 1".
    EXPECT_EQ(calls, (QStringList{QStringLiteral("capabilities 2"), QStringLiteral("pricing 2")}));
    EXPECT_EQ(ModelCardClient::load(service->cacheFileURL()), ModelCardClient::decode(kCatalogue));
    EXPECT_EQ(service->loadCache()->providers.size(), 2);
}

TEST_F(ModelUpdaterServiceTest, AFailedFetchLeavesTheCacheAndTheServices)
{
    struct Case {
        const char *name;
        HttpScript script;
    };
    // An error status, truncated JSON, and valid JSON whose provider lacks the "name" that the
    // good catalogue has.
    const Case cases[] = {
        {"500", HttpScript::text(500, "down")},
        {"garbage", HttpScript::text(200, "{\"openai\": [")},
        {"wrong shape", HttpScript::json(200, R"({"openai":{"id":"openai","models":{}}})")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto service = makeService();
        writeFile(service->cacheFileURL(), kOldCache);
        server.enqueue(c.script);
        EXPECT_THROW(test::await(service->perform()), modelcard::ModelCardError);
        EXPECT_EQ(readFile(service->cacheFileURL()), kOldCache);
        EXPECT_TRUE(calls.isEmpty());
    }
}

// Offline, the refresh fails without a throw: the run answers false, counts a
// failure for the back-off and logs the transport error's own message.
TEST_F(ModelUpdaterServiceTest, AnUnreachableCatalogueFailsTheRunWithTheTransportMessage)
{
    QUrl gone;
    {
        // The server lives only for this block; afterwards its URL leads to a port it no longer
        // serves.
        test::ScriptedHttpServer closed;
        gone = closed.url("/api.json");
    }
    QString thrown;
    try {
        // The direct fetch does throw, which yields the exact transport text to look for in the
        // log below.
        test::await(ModelCardClient::fetch(gone));
    } catch (const HttpError &e) {
        thrown = e.message();
    }
    ASSERT_FALSE(thrown.isEmpty());

    const QString cachePath = dir.filePath(QStringLiteral("model_card_cache.json"));
    writeFile(cachePath, kOldCache);
    ModelUpdaterService service(ModelUpdaterOptions{gone, cachePath, clock});
    service.setServices({[this](const ModelCardClient &) { calls << QStringLiteral("capabilities"); },
                         [this](const ModelCardClient &) { calls << QStringLiteral("pricing"); },
                         [] { return qsizetype(1); }});
    EXPECT_FALSE(test::await(service.perform()));
    EXPECT_EQ(service.consecutiveFailures(), 1);

    // A message handler is a plain function pointer, so its lambda cannot capture a local; static
    // storage is reachable without capture. Clearing it drops lines kept from an earlier
    // repetition in the same process.
    static QStringList lines;
    lines.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &line) { lines << line; });
    test::await(service.runIfNeeded());
    qInstallMessageHandler(previous);
    EXPECT_EQ(lines.filter(QStringLiteral("Task failed: ") + thrown).size(), 1) << lines.join(u'\n').toStdString();
    // The direct perform() counted the first failure and runIfNeeded() the second, so both paths
    // feed the same counter.
    EXPECT_EQ(service.consecutiveFailures(), 2);
    EXPECT_FALSE(service.lastRunTime().has_value());
    EXPECT_EQ(readFile(cachePath), kOldCache);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(ModelUpdaterServiceTest, AnUnwritableCacheFolderReloadsNothing)
{
    // A file where the folder should be: not even the super-user can write below it.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    writeFile(blocker, "x");
    auto service = makeService(blocker + QStringLiteral("/model_card_cache.json"));
    server.enqueue(HttpScript::json(200, kCatalogue));
    EXPECT_THROW(test::await(service->perform()), Error);
    EXPECT_TRUE(calls.isEmpty());
    // The one request shows that the download took place and the run failed afterwards, without
    // asking again.
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(ModelUpdaterServiceTest, LoadCacheReadsTheFileAnewAndReportsNothingWhenAbsent)
{
    auto service = makeService();
    EXPECT_FALSE(service->loadCache().has_value());
    writeFile(service->cacheFileURL(), kCatalogue);
    EXPECT_EQ(service->loadCache()->providers.size(), 2);
    // Undecodable content is reported like a missing file, even though the same service has just
    // read a good one.
    writeFile(service->cacheFileURL(), "not json");
    EXPECT_FALSE(service->loadCache().has_value());
}

TEST_F(ModelUpdaterServiceTest, FailedRefreshesAreRetriedSoonerWithBackOff)
{
    server.setHandler([](const test::RecordedRequest &) { return HttpScript::text(503, "offline"); });
    auto service = makeService();
    service->start();
    // The failure count can change before the service goes to sleep, so wait for the sleeper
    // before reading lastSleep, which otherwise still holds the previous delay.
    auto nextSleep = [&] {
        EXPECT_TRUE(test::spinUntil([&] { return clock->sleeperCount() == 1; }));
        return clock->lastSleep;
    };
    ASSERT_TRUE(test::spinUntil([&] { return service->consecutiveFailures() == 1; }));
    EXPECT_EQ(nextSleep(), 1min);
    // Reaching the deadline exactly is enough: a sleeper due at 1min wakes when the elapsed time
    // is 1min.
    clock->advance(1min);
    ASSERT_TRUE(test::spinUntil([&] { return service->consecutiveFailures() == 2; }));
    EXPECT_EQ(nextSleep(), 2min);

    server.setHandler([](const test::RecordedRequest &) { return HttpScript::json(200, kCatalogue); });
    clock->advance(2min);
    ASSERT_TRUE(test::spinUntil([&] { return service->lastRunTime().has_value(); }));
    // refreshInterval is in seconds, hence the factor of 1000. One success drops the back-off and
    // returns to the full interval.
    EXPECT_EQ(nextSleep(), std::chrono::milliseconds(qint64(ModelUpdaterService::refreshInterval * 1000)));
    // One call per service, from the successful run alone; the two failed ones added none.
    EXPECT_EQ(calls.size(), 2);
    service->stop();
}

TEST(ModelUpdaterRetry, DelaysDoubleFromOneMinuteUpToTheInterval)
{
    const double interval = ModelUpdaterService::refreshInterval;
    struct Case {
        int failures;
        std::chrono::milliseconds delay;
    };
    // From one failure on, the delay is 2^(failures-1) minutes: 8 gives 128, while 9 would give
    // 256, above the 240 minutes of 4h, and is capped. 1000 guards against overflow in the
    // doubling.
    const Case cases[] = {{0, 4h}, {1, 1min}, {2, 2min}, {3, 4min}, {8, 128min}, {9, 4h}, {1000, 4h}};
    for (const Case &c : cases)
        EXPECT_EQ(ModelUpdaterService::retryDelay(c.failures, interval), c.delay) << c.failures;
}
