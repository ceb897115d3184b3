/*
 * Runs the catalogue download against a scripted local server and checks which answers become a
 * catalogue and which become errors. A reply is queued first, then the fetch is awaited, then
 * either the result and the recorded request or the thrown exception is examined. Bad statuses and
 * bad content surface as ModelCardError, while broken or impossible connections surface as
 * HttpError.
 */
#include "Foundation/HttpClient.h"
#include "ModelCard/ModelCardClient.h"

#include "support/Await.h"
#include "support/ScriptedHttpServer.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::modelcard;
using velmora::test::HttpScript;

namespace {
const QByteArray kDocument = R"({"p":{"id":"p","name":"P","models":{"m":{"id":"m","name":"M","tool_call":true}}}})";
}

TEST(ModelCardClientFetch, ReadsTheDocumentOnlyFromA200)
{
    test::ScriptedHttpServer server;
    server.enqueue(HttpScript::json(200, kDocument));
    const ModelCardClient c = test::await(ModelCardClient::fetch(server.url("/api.json")));
    EXPECT_EQ(c.models(QStringLiteral("p")).size(), 1);
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests().at(0).method, "GET");
    EXPECT_EQ(server.requests().at(0).path, "/api.json");
}

TEST(ModelCardClientFetch, Failures)
{
    struct Case {
        const char *name;
        HttpScript script;
        std::optional<ModelCardError::Kind> kind; // nullopt: the transport error passes through
        std::optional<int> status;
    };
    // The 404 row carries a body that would decode, so its failure must come from the status. The
    // truncated row announces the full document length but sends 20 bytes and closes, which is a
    // transport failure and not a decoding one.
    const Case cases[] = {
        {"204", HttpScript::text(204, {}), ModelCardError::Kind::httpError, 204},
        {"304", HttpScript::text(304, {}), ModelCardError::Kind::httpError, 304},
        {"404 with a valid body", HttpScript::json(404, kDocument), ModelCardError::Kind::httpError, 404},
        {"500", HttpScript::text(500, "oops"), ModelCardError::Kind::httpError, 500},
        {"garbage", HttpScript::text(200, "<html>maintenance</html>"), ModelCardError::Kind::decodingError, {}},
        {"wrong-typed field", HttpScript::json(200, R"({"p":{"id":"p","name":"P","models":{"m":{"id":"m","name":"M","tool_call":"yes"}}}})"),
         ModelCardError::Kind::decodingError, {}},
        {"truncated body", HttpScript().head(200, {}, test::BodyFraming::ContentLength, kDocument.size()).body(kDocument.left(20)).close(),
         std::nullopt, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh server for each row keeps an unused reply from reaching the next one.
        test::ScriptedHttpServer server;
        server.enqueue(c.script);
        try {
            test::await(ModelCardClient::fetch(server.url("/api.json")));
            ADD_FAILURE() << "fetched";
        } catch (const ModelCardError &e) {
            // Stops here for a row that expects a transport error, since its kind is empty and
            // could not be dereferenced below.
            ASSERT_TRUE(c.kind.has_value()) << e.message().toStdString();
            EXPECT_EQ(e.kind(), *c.kind);
            EXPECT_EQ(e.statusCode(), c.status);
            if (c.status) {
                EXPECT_EQ(e.message(), QStringLiteral("HTTP error with status code: %1").arg(*c.status));
            }
        } catch (const HttpError &e) {
            EXPECT_FALSE(c.kind.has_value()) << e.message().toStdString();
        }
    }
}

TEST(ModelCardClientFetch, AnUnreachableServerFailsWithTheTransportError)
{
    QUrl url;
    {
        // The server is destroyed at the end of this block, leaving a URL that was valid but has
        // nobody listening.
        test::ScriptedHttpServer gone;
        url = gone.url("/api.json");
    }
    EXPECT_THROW(test::await(ModelCardClient::fetch(url)), HttpError);
}
