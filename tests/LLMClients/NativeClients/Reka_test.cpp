// The Reka chat client against the scripted server: reply transcripts (text
// that repeats itself, skipped lines, error lines and bodies, refusals), the
// request it sends, and its model list.
#include "LLMClients/NativeClients/NativeClientTestSupport.h"
#include "LLMClients/NativeClients/RekaClient.h"

#include "Foundation/Json.h"
#include "OpenAISDK/OpenAIError.h"
#include "support/Await.h"
#include "support/ScriptedHttpServer.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// A null argument leaves its key out of the chunk, while an empty string still sends it:
// rekaChunk("") carries a chunk with empty content, and rekaChunk(nullptr, "stop") only a finish
// reason.
QByteArray rekaChunk(const char *content, const char *finish = nullptr)
{
    Json choice = Json::object();
    if (content)
        choice["chunk"] = {{"role", "assistant"}, {"content", content}};
    if (finish)
        choice["finish_reason"] = finish;
    // The blank line closes the server-sent event, so calls can simply be joined into a longer
    // body.
    return "data: " + json::dump(Json{{"id", "r1"}, {"model", "reka-core"}, {"responses", Json::array({choice})}}) + "\n\n";
}

HttpScript rekaStream(const QByteArray &body)
{
    // Chunked framing sends the body without a length up front, as a live stream does.
    return HttpScript().head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked).body(body);
}

ChatCompletionsRequest rekaHello(double temperature = 1.0)
{
    return ChatCompletionsRequest(QStringLiteral("reka-core"), {ChatMessage::user(QStringLiteral("Hi"))}, false, temperature);
}

} // namespace

TEST(RekaClient, ReplyTranscripts)
{
    struct Case {
        const char *name;
        HttpScript script;
        QStringList expected;
        // Empty means the reply must end without an error.
        QString error;
        bool failedAtCall = false;
    };
    // A marker rather than a message: the loop below compares against it and then asks only for
    // some error text.
    const QString anyError = QStringLiteral("(a decoding error)");
    // In the first case "Hello" starts with "Hel", so only "lo" is new, and "Hello world" then
    // adds " world"; "Hi" does not continue the text and goes out whole. The emoji is one
    // character but two UTF-16 units, so a cut that counted characters but sliced units would
    // leave half of it before the "!". That reply has no finish reason, and so no done event and
    // no error. Comment lines and "event: message" are skipped, but "id: 7" ends the reply with an
    // error.
    QList<Case> cases{
        {"chunks that repeat the text so far give only what is new; a shorter one is sent whole",
         rekaStream(rekaChunk("") + rekaChunk("Hel") + ": ping\n\nevent: message\n" + rekaChunk("Hello") + rekaChunk("Hello world") + rekaChunk("Hi")
                  + rekaChunk(nullptr, "stop") + "data: [DONE]\n\n"),
         {"textStart 0", "text 0 Hel", "text 0 lo", "text 0  world", "text 0 Hi", "done stop"}},
        {"characters, not code units: an emoji that grows is not split",
         rekaStream(rekaChunk("a\xF0\x9F\x91\x8D") + rekaChunk("a\xF0\x9F\x91\x8D!")), {"textStart 0", "text 0 a\U0001F44D", "text 0 !"}},
        {"an error event line", rekaStream(rekaChunk("a") + "event: error\ndata: {}\n\n"), {"textStart 0", "text 0 a"}, "Error: Streaming error"},
        {"a streaming error data line", rekaStream("data: streaming error: overloaded\n\n"), {}, "Error: Streaming error"},
        {"an error body in the stream", rekaStream(rekaChunk("a") + R"(data: {"error":{"message":"quota","code":"429"}})" "\n\n"),
         {"textStart 0", "text 0 a"}, "Error 429: quota"},
        {"a line that is no chunk ends the reply", rekaStream(rekaChunk("a") + "id: 7\n\n"), {"textStart 0", "text 0 a"}, anyError},
        {"a chunk without a model ends the reply", rekaStream(R"(data: {"id":"x","responses":[]})" "\n\n"), {}, anyError},
        {"401 with an error body", HttpScript::json(401, R"({"error":{"message":"bad key","type":"auth"}})"), {}, "Error: bad key", true},
        {"500 with a flat message", HttpScript::json(500, R"({"message":"boom"})"), {}, "Unexpected http code 500\nboom", true},
        {"404 that is not JSON", HttpScript::text(404, "nope"), {}, "Unexpected http code 404 Not Found", true},
    };
    ScriptedHttpServer server;
    // The client adds "/v1/chat" itself, so the slash at the end of the server's url is chopped
    // off to keep it from doubling.
    RekaClient client(QStringLiteral("rk"), {}, server.url("/").toString().chopped(1));
    // The cases share one client and one server, so a failed reply must leave nothing behind that
    // alters the next. Each case queues its script before it sends its request.
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(c.script);
        const Outcome got = await(runEvents(client, rekaHello()));
        EXPECT_EQ(got.events, c.expected);
        // The wording of a decoding error is left open; the events before it are still compared
        // exactly.
        if (c.error == anyError)
            EXPECT_FALSE(got.error.isEmpty());
        else
            EXPECT_EQ(got.error, c.error);
        EXPECT_EQ(got.failedAtCall, c.failedAtCall);
    }
    // Looking at the first request is enough, since each case sends the same rekaHello.
    const RecordedRequest sent = server.requests().at(0);
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/v1/chat");
    EXPECT_EQ(sent.header("x-api-key"), "rk");
    EXPECT_EQ(sent.header("content-type"), "application/json");
    EXPECT_EQ(sent.header("accept"), "text/event-stream");
}

TEST(RekaClient, Request)
{
    const auto user = [](const char *t) { return ChatMessage::user(QString::fromUtf8(t)); };
    const auto assistant = [](const char *t) { return ChatMessage(QStringLiteral("assistant"), QString::fromUtf8(t)); };
    // The system and tool messages drop out, and of neighbours with the same role the first stays:
    // U2 goes because it follows U1, and A2 because, with T gone, it follows A1. That leaves U1,
    // A1, U3. The last argument, 300, is a token limit that must not reach the body.
    ChatCompletionsRequest request(QStringLiteral("reka-flash"),
                                   {ChatMessage(QStringLiteral("system"), QStringLiteral("S")), user("U1"), user("U2"), assistant("A1"),
                                    ChatMessage(QStringLiteral("tool"), QStringLiteral("T")), assistant("A2"), user("U3")},
                                   false, 1.5, 300);
    // A list that is present but empty must not put a tools key in the body.
    request.tools = QList<ChatCompletionsRequest::Tool>{};
    EXPECT_EQ(RekaClient::makeBody(request), json::parseOrdered(R"({"model":"reka-flash","messages":[
        {"role":"user","content":"U1"},{"role":"assistant","content":"A1"},{"role":"user","content":"U3"}],
        "stream":true,"temperature":1.5})"))
        << "no max_tokens, no tools, strictly alternating";
    // Temperatures are clamped to 0 through 2: -1 becomes 0 and 3 becomes 2, while the 1.5 above
    // went through unchanged.
    for (const auto &[given, sent] : {std::pair{-1.0, 0.0}, std::pair{3.0, 2.0}}) {
        request.temperature = given;
        EXPECT_EQ(RekaClient::makeBody(request).at("temperature"), sent) << given;
    }
    EXPECT_EQ(RekaClient::alternatingMessages({user("U1"), assistant("A1")}).size(), 1) << "a last assistant message goes";

    // Nothing left to send fails before anything is sent.
    ScriptedHttpServer server;
    RekaClient client(QStringLiteral("rk"), {QStringLiteral("Reka-Custom")}, server.url("/").toString().chopped(1));
    // A system message alone is dropped when the messages are built, so nothing remains. No script
    // is queued, and the request count below proves that the server was not asked.
    const Outcome none = await(runEvents(client, ChatCompletionsRequest(QStringLiteral("reka-core"),
                                                                        {ChatMessage(QStringLiteral("system"), QStringLiteral("S"))}, false, 1.0)));
    EXPECT_TRUE(none.failedAtCall);
    EXPECT_EQ(server.requestCount(), 0);

    EXPECT_TRUE(client.supportsModel(QStringLiteral("reka-core")));
    EXPECT_TRUE(client.supportsModel(QStringLiteral("Reka-Custom")));
    // Names match by exact case, so this one fails although "reka-core" is known.
    EXPECT_FALSE(client.supportsModel(QStringLiteral("Reka-core")));
    EXPECT_EQ(client.name(), "Reka");
}

TEST(RekaClient, Models)
{
    ScriptedHttpServer server;
    // Replies are served in the order they are queued, one to each fetchModels call below. The
    // entry without an id is skipped and does not fail the list.
    server.enqueue(HttpScript::json(200, R"({"data":[{"id":"reka-core"},{"object":"model"},{"id":"reka-flash"}]})"));
    server.enqueue(HttpScript::json(200, R"({"error":{"message":"no"}})"));
    // No "data" list at all, which is a decoding error rather than an empty list of models.
    server.enqueue(HttpScript::json(200, R"({"models":[]})"));
    RekaClient client(QStringLiteral("rk"), {QStringLiteral("mine")}, server.url("/").toString().chopped(1));
    // The client's own extra model "mine" is not mixed into what the server lists, and the
    // server's order is kept.
    EXPECT_EQ(await(client.fetchModels()), (QStringList{QStringLiteral("reka-core"), QStringLiteral("reka-flash")}));
    EXPECT_EQ(server.requests().at(0).path, "/v1/models");
    EXPECT_EQ(server.requests().at(0).header("x-api-key"), "rk");
    EXPECT_THROW(await(client.fetchModels()), OpenAIError) << "an error body fails even with 200";
    EXPECT_THROW(await(client.fetchModels()), DecodingError);
}
