// The OpenAI-style model list: one GET, the ids in the order received.
#include "LLMClients/ChatCompletions/EngineTestSupport.h"
#include "LLMClients/VendorClients/OpenAICompatibleClient.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// What one fetch gave: list() fills exactly one of the two members, so a test may read error once
// it knows that ids is empty.
struct Listed {
    std::optional<QStringList> ids;
    std::optional<OpenAIError> error;
};

// Waits for the fetch to end and turns an OpenAIError into a value. Another exception type is not
// caught here and fails the calling test.
Listed list(OpenAICompatibleClient &client)
{
    try {
        return {await(client.fetchModels()), std::nullopt};
    } catch (const OpenAIError &e) {
        return {std::nullopt, e};
    }
}

} // namespace

TEST(ModelList, AnswersOf200GiveTheIdsInOrder)
{
    // The list is neither sorted, deduplicated nor filtered: b, a, b and an empty id come back as
    // four entries.
    const struct {
        const char *name;
        QByteArray body;
        QStringList ids;
    } rows[] = {
        {"empty", R"({"data":[]})", {}},
        {"repeats and order kept", R"({"object":"list","data":[{"id":"b"},{"id":"a"},{"id":"b"},{"id":""}]})",
         {"b", "a", "b", ""}},
        {"other members ignored",
         R"({"object":"list","extra":true,"data":[{"id":"gpt-4o","object":"model","owned_by":"system","created":1}]})",
         {"gpt-4o"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A new server for each row holds one scripted answer, so the request at index 0 below
        // belongs to this row.
        ScriptedHttpServer server;
        server.enqueue(HttpScript::json(200, row.body));
        OpenAICompatibleClient client(server.url("/v1").toString(), QStringLiteral("key"));
        const Listed listed = list(client);
        // The message is evaluated only when the assertion fails, which is when error is set and
        // can be dereferenced.
        ASSERT_TRUE(listed.ids.has_value()) << listed.error->message().toStdString();
        EXPECT_EQ(*listed.ids, row.ids);
        const RecordedRequest request = server.requests().at(0);
        EXPECT_EQ(request.method, "GET");
        // The base ends in /v1 and the client adds /models to it.
        EXPECT_EQ(request.path, "/v1/models");
        EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer key"));
        EXPECT_TRUE(request.body.isEmpty());
    }
}

TEST(ModelList, FailuresAreOpenAIErrors)
{
    // A 200 answer that cannot be decoded is reported as status 500, not 200. Other statuses keep
    // their own number, and the body does not matter: 201 fails even with a good list.
    const struct {
        const char *name;
        HttpScript script;
        int status;
        bool decodeError;
    } rows[] = {
        {"an id that is a number", HttpScript::json(200, R"({"data":[{"id":1}]})"), 500, true},
        {"no data", HttpScript::json(200, R"({"object":"list"})"), 500, true},
        {"data null", HttpScript::json(200, R"({"data":null})"), 500, true},
        {"no JSON", HttpScript::text(200, "<html>"), 500, true},
        {"201 with a good list", HttpScript::json(201, R"({"data":[{"id":"a"}]})"), 201, false},
        {"204", HttpScript::text(204, ""), 204, false},
        {"401 with an error body, which is not read", HttpScript::json(401, R"({"error":{"message":"bad key"}})"), 401, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedHttpServer server;
        server.enqueue(row.script);
        OpenAICompatibleClient client(server.url("/v1").toString(), QStringLiteral("key"));
        const Listed listed = list(client);
        ASSERT_TRUE(listed.error.has_value());
        EXPECT_EQ(listed.error->kind(), OpenAIError::Kind::HttpError);
        EXPECT_EQ(listed.error->statusCode(), row.status);
        // Only decode failures carry a detail text, and the full message puts it on a second line
        // after the status. For the 401 row the server's "bad key" must not turn up as that
        // detail.
        if (row.decodeError) {
            ASSERT_TRUE(listed.error->httpMessage().has_value());
            EXPECT_TRUE(listed.error->httpMessage()->startsWith(QLatin1String("Decode error: ")));
            EXPECT_TRUE(listed.error->message().startsWith(QLatin1String("Unexpected http code 500\nDecode error: ")));
        } else {
            EXPECT_FALSE(listed.error->httpMessage().has_value());
        }
    }

    // A blank base sends nothing.
    ScriptedHttpServer server;
    // A base of only a space and a newline counts as blank and gives a UrlError, unlike the
    // HttpError kind of the rows above.
    OpenAICompatibleClient blank(QStringLiteral(" \n"), QStringLiteral("key"));
    const Listed listed = list(blank);
    ASSERT_TRUE(listed.error.has_value());
    EXPECT_EQ(listed.error->kind(), OpenAIError::Kind::UrlError);
    EXPECT_EQ(server.requestCount(), 0);
}
