// The road of the models that cannot stream: one POST whose whole answer is
// replayed as the events of a finished stream.
#include "LLMClients/ChatCompletions/EngineTestSupport.h"
#include "LLMClients/VendorClients/OpenAICompatibleClient.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// The request asks for a stream and for usage on purpose, so a test can tell whether the engine
// overrides these wishes for a model that cannot stream.
ChatCompletionsRequest askingToStream(QString model)
{
    ChatCompletionsRequest request(std::move(model), {ChatMessage::user(QStringLiteral("hi"))}, true, 1.0);
    request.streamOptions = ChatCompletionsRequest::StreamOptions{true};
    return request;
}

} // namespace

TEST(WholeReply, TheModelChoosesTheRoad)
{
    // "openai/o3-mini" shows that a vendor prefix does not hide the model, and "o3-mini-high" that
    // a name which merely begins like a listed one is still streamed.
    const struct {
        const char *model;
        bool whole;
    } rows[] = {{"o3-mini", true}, {"openai/o3-mini", true}, {"o1", true}, {"o3", true}, {"o3-mini-high", false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.model);
        ScriptedHttpServer server;
        // The answer fits only the expected road: a JSON reply is refused as an event stream, and
        // "data: [DONE]" is not JSON. A wrong choice therefore already fails at ok().
        server.enqueue(row.whole ? HttpScript::json(200, R"({"choices":[]})") : sseScript("data: [DONE]\n\n"));
        OpenAICompatibleClient client(server.url("/v1").toString(), QStringLiteral("k"));
        const Outcome outcome = run(client.streamingEvents(askingToStream(QString::fromUtf8(row.model))));
        ASSERT_TRUE(outcome.ok()) << outcome.failureText().toStdString();
        // One request means that the road is chosen from the name beforehand, without first trying
        // the other one.
        ASSERT_EQ(server.requestCount(), 1);
        const RecordedRequest request = server.requests().at(0);
        const Json body = bodyOf(request);
        EXPECT_EQ(request.path, "/v1/chat/completions");
        if (row.whole) {
            // Whatever the caller asked: a whole reply, so no stream and no stream options.
            EXPECT_EQ(body.at("stream"), false);
            EXPECT_FALSE(body.contains("stream_options"));
            EXPECT_NE(request.header("Accept"), QByteArray("text/event-stream"));
            // The answer has no choices and so no finish reason; the engine still closes with
            // "stop".
            EXPECT_EQ(outcome.events, QStringList{"done stop"});
        } else {
            EXPECT_EQ(body.at("stream"), true);
            // Both sides are compared as parsed JSON, so spacing does not matter.
            EXPECT_EQ(body.at("stream_options"), Json::parse(R"({"include_usage":true})"));
            EXPECT_EQ(request.header("Accept"), QByteArray("text/event-stream"));
        }
        EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
    }
}

TEST(WholeReply, AnswersReplayAsEvents)
{
    // Text comes as one start, one delta and one end. Citations follow the text, and "done" closes
    // the list. Usage comes before "done" here, while the streamed road reports it after. A
    // missing finish reason becomes "stop", but an empty one is passed on as it is. Annotations
    // are numbered by position, quotes keep their own num, and an annotation list hides the quotes
    // even if it yields no citation itself.
    const struct {
        const char *name;
        QByteArray answer;
        QStringList expected;
    } rows[] = {
        {"text and a finish reason",
         R"({"id":"r","object":"chat.completion","created":1,"model":"o3-mini","choices":[{"index":0,"message":{"role":"assistant","content":"Hello"},"finish_reason":"length"}]})",
         {"textStart 0", "textDelta 0 Hello", "textEnd 0", "done length"}},
        {"text, usage and a reason",
         R"({"choices":[{"message":{"content":"Hi"},"finish_reason":"stop"}],"usage":{"prompt_tokens":1,"completion_tokens":2,"total_tokens":3}})",
         {"textStart 0", "textDelta 0 Hi", "textEnd 0", "usage 1 2 3", "done stop"}},
        {"no choices, with usage",
         R"({"choices":[],"usage":{"prompt_tokens":1,"completion_tokens":0,"total_tokens":1}})",
         {"usage 1 0 1", "done stop"}},
        {"an empty object", "{}", {"done stop"}},
        {"an empty finish reason stays empty", R"({"choices":[{"message":{"content":""},"finish_reason":""}]})",
         {"done "}},
        {"repeated annotations give one citation",
         R"({"choices":[{"message":{"content":"","annotations":[{"type":"url_citation","url_citation":{"url":"https://a","title":"A"}},{"type":"url_citation","url_citation":{"url":"https://a","title":"A"}}]}}]})",
         {"citation 1 https://a A", "done stop"}},
        {"quotes when the message has no annotations",
         R"({"choices":[{"message":{"content":"x"},"quote":[{"num":2,"url":"u2","title":"t2"},{"num":1,"url":"u1","title":"t1"}]}]})",
         {"textStart 0", "textDelta 0 x", "textEnd 0", "citation 2 u2 t2", "citation 1 u1 t1", "done stop"}},
        {"annotations without quotes hide the quote list",
         R"({"choices":[{"message":{"annotations":[{"type":"file"}]},"quote":[{"num":1,"url":"u","title":"t"}]}]})",
         {"done stop"}},
        {"a choice without a message keeps its quotes and reason",
         R"({"choices":[{"quote":[{"num":1,"url":"u","title":"t"}],"finish_reason":"stop"}]})",
         {"citation 1 u t", "done stop"}},
        {"only the first choice counts",
         R"({"choices":[{"message":{"content":"one"}},{"message":{"content":"two"},"finish_reason":"length"}]})",
         {"textStart 0", "textDelta 0 one", "textEnd 0", "done stop"}},
        {"tool calls are read and numbered by position",
         R"({"choices":[{"message":{"content":null,"tool_calls":[{"id":"a","type":"function","function":{"name":"f","arguments":"{}"}},{"id":"b","type":"function","function":{"name":"g","arguments":"{\"x\":1}"}}]},"finish_reason":"tool_calls"}]})",
         {R"(toolCallStart 0 {"type":"function","index":0,"id":"a","function":{"name":"f","arguments":"{}"}})",
          R"(toolCallStart 1 {"type":"function","index":1,"id":"b","function":{"name":"g","arguments":"{\"x\":1}"}})",
          "done tool_calls"}},
        {"unreadable tool calls leave the text",
         R"({"choices":[{"message":{"content":"t","tool_calls":[{"id":"a"}]},"finish_reason":"stop"}]})",
         {"textStart 0", "textDelta 0 t", "textEnd 0", "done stop"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedHttpServer server;
        server.enqueue(HttpScript::json(200, row.answer));
        OpenAICompatibleClient client(server.url("/v1").toString(), QStringLiteral("k"));
        // "o3-mini" is one of the models that take the whole-reply road, so the JSON answer is
        // accepted although the request asks for a stream.
        const Outcome outcome = run(client.streamingEvents(askingToStream(QStringLiteral("o3-mini"))));
        EXPECT_TRUE(outcome.ok()) << outcome.failureText().toStdString();
        // The full list is compared, so an extra, missing or misplaced event fails the row.
        EXPECT_EQ(outcome.events, row.expected);
    }
}

TEST(WholeReply, FailuresAreThrownByTheCall)
{
    // The last row is the counterpart of the streamed road's refused bodies: here the line break
    // inside the text survives. The rows with status 200 show that a good status alone does not
    // make a good reply.
    const struct {
        const char *name;
        HttpScript script;
        const char *expectedStart;
    } rows[] = {
        {"an error object with status 200",
         HttpScript::json(200, R"({"error":{"message":"context too long","code":"context_length_exceeded"}})"),
         "Error context_length_exceeded: context too long"},
        {"a flat error with status 200", HttpScript::json(200, R"({"code":1301,"message":"unsafe content"})"),
         "Unexpected http code 200\nunsafe content"},
        {"usage without its total", HttpScript::json(200, R"({"choices":[],"usage":{"prompt_tokens":1,"completion_tokens":2}})"),
         "usage.total_tokens"},
        {"a body that is no JSON", HttpScript::text(200, "<html>"), ""},
        {"401 with an error object",
         HttpScript::json(401, R"({"error":{"message":"bad key","type":"auth","code":"invalid_api_key"}})"),
         "Error invalid_api_key: bad key"},
        {"500 with text, line breaks kept", HttpScript::text(500, "down\nfor now"), "Unexpected http code 500\ndown\nfor now"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedHttpServer server;
        server.enqueue(row.script);
        OpenAICompatibleClient client(server.url("/v1").toString(), QStringLiteral("k"));
        // "o1" takes the whole-reply road as well, so the failures are not tied to one model name.
        const Outcome outcome = run(client.streamingEvents(askingToStream(QStringLiteral("o1"))));
        // The whole answer is read and decoded before any event is handed out. A fault in its last
        // field, such as usage without total_tokens, therefore fails the call and leaves no
        // half-delivered reply.
        EXPECT_TRUE(outcome.failedAtCall);
        ASSERT_FALSE(outcome.ok());
        // The decoding error names the field somewhere within its text, so that row looks for the
        // path anywhere; the other rows have to begin with the expected text.
        if (QByteArray(row.expectedStart).contains("usage"))
            EXPECT_TRUE(outcome.failureText().contains(QString::fromUtf8(row.expectedStart))) << outcome.failureText().toStdString();
        else
            EXPECT_TRUE(outcome.failureText().startsWith(QString::fromUtf8(row.expectedStart)))
                << outcome.failureText().toStdString();
        // Errors reported by the server and answers that cannot be decoded have different types.
        // Either is accepted here, but a transport error would not be.
        EXPECT_TRUE(outcome.failureAs<OpenAIError>() || outcome.failureAs<DecodingError>());
    }
}
