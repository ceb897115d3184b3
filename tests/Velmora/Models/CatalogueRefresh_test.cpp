// The capability and pricing services take each freshly fetched catalogue,
// and only one that was fetched whole and written to the cache.
#include "Velmora/AppShell/ModelUpdaterService.h"
#include "Velmora/Models/CatalogueServices.h"
#include "Velmora/Models/ModelCapabilityService.h"
#include "Velmora/Models/ModelPricingService.h"

#include "support/Await.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include "support/QtPrinters.h"

#include <QFile>

using namespace velmora;
using velmora::test::HttpScript;

namespace {

// One provider with one model, whose tool_call flag and cost are what the two services are asked
// for later. The wrong-typed case is made from this text by replacing "tool_call":true, so that
// spelling, without a space, has to stay or the replacement would change nothing.
const QByteArray kCatalogue = R"({"openai":{"id":"openai","name":"OpenAI","models":{
    "gpt-4o":{"id":"gpt-4o","name":"GPT-4o","tool_call":true,"cost":{"input":2.5,"output":10}}}}})";
// A well-formed catalogue that differs from kCatalogue, so comparing bytes shows whether a run
// touched the cache.
const QByteArray kOldCache = R"({"old":{"id":"old","name":"Old","models":{}}})";

// A file that cannot be opened reads as empty, so a cache that was removed also fails the
// comparison with kOldCache.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class CatalogueRefresh : public testing::Test {
protected:
    void SetUp() override
    {
        QFile f(cachePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kOldCache);
        f.close();
        connectCatalogueServices(updater, capabilities, pricing);
    }

    QString cachePath() const { return dir.filePath(QStringLiteral("model_card_cache.json")); }

    // Members are built in this order: the updater takes its URL from the server and its path from
    // dir, so both must be declared before it.
    test::TempDir dir;
    test::ScriptedHttpServer server;
    ModelUpdaterService updater{ModelUpdaterOptions{server.url("/api.json"), cachePath(), nullptr}};
    ModelCapabilityService capabilities;
    ModelPricingService pricing;
};

TEST_F(CatalogueRefresh, AWholeCatalogueIsSavedThenReloadsCapabilitiesAndPrices)
{
    server.enqueue(HttpScript::json(200, kCatalogue));
    EXPECT_TRUE(test::await(updater.perform()));
    EXPECT_EQ(modelcard::ModelCardClient::load(cachePath()), modelcard::ModelCardClient::decode(kCatalogue));
    EXPECT_FALSE(QFile::exists(cachePath() + QStringLiteral(".tmp")));
    // Two providers are there without a fetched catalogue, as the failing runs below show; openai
    // is the third.
    EXPECT_EQ(capabilities.providers().size(), 3);
    EXPECT_EQ(capabilities.supports(QStringLiteral("gpt-4o"), ModelCapabilityName::toolCall), true);
    ASSERT_EQ(pricing.providers().size(), 1);
    EXPECT_EQ(pricing.providers().first()->pricing(QStringLiteral("cloud"), QStringLiteral("gpt-4o"))->output, 10.0);
}

TEST_F(CatalogueRefresh, AnythingButAWholeCatalogueLeavesCacheAndServices)
{
    // The truncated case announces the full length of kCatalogue but sends 40 bytes and closes, so
    // the shortfall can be noticed from the header.
    struct Case {
        const char *name;
        HttpScript script;
    };
    const QByteArray wrongType = QByteArray(kCatalogue).replace("\"tool_call\":true", "\"tool_call\":\"yes\"");
    const Case cases[] = {
        {"204", HttpScript().head(204)},
        {"304", HttpScript().head(304)},
        {"404", HttpScript::text(404, "not here")},
        {"truncated body",
         HttpScript().head(200, {{"Content-Type", "application/json"}}, test::BodyFraming::ContentLength,
                           kCatalogue.size()).body(kCatalogue.left(40)).close()},
        {"wrong-typed field", HttpScript::json(200, wrongType)},
        // Far beyond any real catalogue: refused before it is read into memory whole.
        {"oversized body", HttpScript::json(200, QByteArray(modelcard::ModelCardClient::maxDocumentBytes + 1, ' '))},
    };
    // All cases share one updater, so its failure count keeps growing; each case therefore
    // compares with the count taken just before it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(c.script);
        // A transport failure comes back as a false run, the rest are thrown:
        // either way the run fails and counts towards the back-off.
        const int failuresBefore = updater.consecutiveFailures();
        // Starts as true so that only a run that returns false or throws can satisfy the check
        // below.
        bool counted = true;
        try {
            counted = test::await(updater.perform());
        } catch (...) {
            counted = false;
        }
        EXPECT_FALSE(counted);
        EXPECT_EQ(updater.consecutiveFailures(), failuresBefore + 1);
        EXPECT_EQ(readFile(cachePath()), kOldCache);
        EXPECT_EQ(capabilities.providers().size(), 2);
        EXPECT_TRUE(pricing.providers().isEmpty());
    }
}

} // namespace
