// The Responses chat client: the parameters a chat request becomes, and
// reply transcripts against the scripted server (text parts, reasoning
// summaries, tool calls, web search and citations, failed, cut-off and
// refused replies).
#include "Foundation/Json.h"
#include "LLMClients/NativeClients/OpenAIResponsesClient.h"
#include "NativeClientTestSupport.h"
#include "support/Await.h"
#include "support/QtPrinters.h"
#include "support/ScriptedHttpServer.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

using Effort = ChatCompletionsRequest::ThinkingEffort;

// The event name stands only in the "event:" line. The payloads in this file carry no type of
// their own at the top level, so the client has to pair each data line with the name before it.
QByteArray named(const QList<std::pair<const char *, QByteArray>> &events)
{
    QByteArray body;
    for (const auto &[name, data] : events)
        body += QByteArray("event: ") + name + "\ndata: " + data + "\n\n";
    return body;
}

const QByteArray created = R"({"response":{"id":"r","object":"response","status":"in_progress","output":[]}})";
// The usage text is pasted in just before the closing braces, so it must be empty or start with a
// comma, as in ,"usage":{...}. The status stays "completed" even where the incomplete case uses
// this body, so "done length" there comes from the event's name.
QByteArray completed(const char *usage)
{
    return QByteArray(R"({"response":{"id":"r","object":"response","status":"completed","output":[])") + usage + "}}";
}
// The text is pasted between quotes without escaping, so it must already be valid inside a JSON
// string.
QByteArray textDelta(const char *text)
{
    return QByteArray(R"({"item_id":"m","output_index":0,"content_index":0,"delta":")") + text + "\"}";
}
// Sent again for a second part with the same indices. The transcript still numbers the parts 0 and
// 1, so the client counts them itself instead of using content_index.
const QByteArray textPart = R"({"item_id":"m","output_index":0,"content_index":0,"part":{"type":"output_text","text":""}})";
// Reused in the same way: two of these give -1 and -2, though both say summary_index 0. Counting
// down keeps reasoning apart from text, which counts up from 0.
const QByteArray summaryPart = R"({"item_id":"s","output_index":0,"summary_index":0,"part":{"type":"summary_text","text":""}})";

} // namespace

TEST(OpenAIResponsesClient, Params)
{
    ChatCompletionsRequest request(QStringLiteral("gpt-5"), {}, false, 0.2, 500);
    // Call b gets neither an id nor arguments, to show that both are sent as empty strings instead
    // of being left out.
    ToolCall a, b;
    a.id = QStringLiteral("call_a");
    a.function.name = QStringLiteral("f");
    a.function.arguments = QStringLiteral("{}");
    b.function.name = QStringLiteral("g");
    // The messages do not map one to one. The file part is left out but its message stays, with an
    // empty content list. The assistant message has no text and becomes just its two function
    // calls. The tool result without a call id, "lost", is dropped, as it answers no known call.
    request.messages = {
        ChatMessage::system(QStringLiteral("Be brief")),
        ChatMessage(ChatMessage::Role::user, {MessageContent::text(QStringLiteral("What is this?")),
                                              MessageContent::image(QByteArray("\x89PNG", 4), QStringLiteral("image/png"))}),
        ChatMessage(ChatMessage::Role::user, {MessageContent::file(QByteArray("%PDF"), QStringLiteral("application/pdf"), std::nullopt)}),
        ChatMessage(ChatMessage::Role::assistant, QString(), std::nullopt, QList<ToolCall>{a, b}),
        ChatMessage(ChatMessage::Role::tool, QStringLiteral("r"), std::nullopt, std::nullopt, QStringLiteral("call_a")),
        ChatMessage(ChatMessage::Role::tool, QStringLiteral("lost"), std::nullopt),
    };
    ChatCompletionsRequest::Tool tool;
    tool.function.name = QStringLiteral("f");
    tool.function.parameters = JSONValue::parse(R"({"type":"object"})");
    request.tools = QList<ChatCompletionsRequest::Tool>{tool};
    // The same server tool twice gives two web_search entries: repeats are not merged.
    request.serverTools = QList<ChatCompletionsRequest::ServerTool>{ChatCompletionsRequest::ServerTool::search,
                                                                     ChatCompletionsRequest::ServerTool::search};
    request.thinkingEffort = Effort::fast;
    // The four bytes 89 50 4E 47 become "iVBORw==" inside a data URL, and the fast effort becomes
    // "low".
    EXPECT_EQ(OpenAIResponsesClient::makeParams(request).toJson(), json::parseOrdered(R"({"model":"gpt-5","input":[
        {"role":"developer","content":"Be brief"},
        {"role":"user","content":[{"type":"input_text","text":"What is this?"},{"type":"input_image","image_url":"data:image/png;base64,iVBORw=="}]},
        {"role":"user","content":[]},
        {"type":"function_call","call_id":"call_a","name":"f","arguments":"{}"},
        {"type":"function_call","call_id":"","name":"g","arguments":""},
        {"type":"function_call_output","call_id":"call_a","output":"r"}],
      "tools":[{"type":"function","name":"f","parameters":{"type":"object"}},{"type":"web_search"},{"type":"web_search"}],
      "max_output_tokens":500,"reasoning":{"effort":"low","summary":"auto"}})"));
    request.thinkingEffort.reset();
    request.tools.reset();
    request.serverTools.reset();
    const OrderedJson plain = OpenAIResponsesClient::makeParams(request).toJson();
    // Unset options leave their keys out entirely. Temperature is missing for another reason: the
    // request does hold 0.2, but it is not passed on.
    EXPECT_FALSE(plain.contains("reasoning") || plain.contains("tools") || plain.contains("temperature"));
    request.thinkingEffort = Effort::thinking;
    EXPECT_EQ(OpenAIResponsesClient::makeParams(request).reasoning->effort, "high");
    // A bare domain gets both the https scheme and the "/v1" path.
    EXPECT_EQ(OpenAIResponsesClient::withCustomDomain(QStringLiteral("k"), QStringLiteral("proxy.example")).client().baseURL(),
              "https://proxy.example/v1");
    // A scheme already given, even in capitals, is recognised and comes out in lower case, not put
    // in front a second time.
    EXPECT_EQ(OpenAIResponsesClient::withCustomDomain(QStringLiteral("k"), QStringLiteral("HTTPS://proxy.example.org")).client().baseURL(),
              "https://proxy.example.org/v1");
    // No domain at all falls back to the default address rather than building one from nothing.
    EXPECT_EQ(OpenAIResponsesClient::withCustomDomain(QStringLiteral("k"), QString()).client().baseURL(),
              OpenAIResponsesClient::defaultBaseURL());
}

TEST(OpenAIResponsesClient, ReplyTranscripts)
{
    struct Case {
        // Shown by SCOPED_TRACE, so a failed comparison in the loop says which reply it belongs
        // to.
        const char *name;
        HttpScript script;
        // Events before a failure are part of the check. A failed answer still gives "done error"
        // before the error is thrown, while an error event or a connection that closes early gives
        // no done event at all.
        QStringList expected;
        // "Unexpected http code 0" marks a failure reported inside a stream that had itself opened
        // with 200.
        QString error;
        bool failedAtCall = false;
    };
    // Replies that fail inside the stream also start with 200; only the last two cases below are
    // refused by status, and so fail at the call.
    const auto ok = [](const QByteArray &body) {
        return HttpScript().head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked).body(body);
    };
    // Without a total, 3 and 4 tokens give 7; a total that is sent is kept, so 1 and 2 with 9 stay
    // 9. A citation without a url is skipped and uses up no number, so the next one is 2. The
    // arguments for the unknown fc_9 are dropped. The web search and the function call both get
    // index 0, as each kind is counted apart from the other and from output_index. The second text
    // part gets no textEnd, since no done event came for it.
    std::vector<Case> cases = {
        {"reasoning summaries, two text parts and usage",
         ok(named({{"response.created", created},
                   {"response.reasoning_summary_part.added", summaryPart},
                   {"response.reasoning_summary_text.delta", R"({"item_id":"s","output_index":0,"summary_index":0,"delta":"a"})"},
                   {"response.reasoning_summary_part.done", summaryPart},
                   {"response.reasoning_summary_part.added", summaryPart},
                   {"response.reasoning_summary_text.delta", R"({"item_id":"s","output_index":0,"summary_index":1,"delta":"b"})"},
                   {"response.reasoning_summary_part.done", summaryPart},
                   {"response.content_part.added", textPart},
                   {"response.output_text.delta", textDelta("Hi")},
                   {"response.output_text.done", R"({"item_id":"m","output_index":0,"content_index":0,"text":"Hi"})"},
                   {"response.content_part.added", textPart},
                   {"response.output_text.delta", textDelta("!")},
                   {"response.completed", completed(R"(,"usage":{"input_tokens":3,"output_tokens":4})")}})),
         {"thinkingStart -1", "thinking -1 a", "thinkingEnd -1", "thinkingStart -2", "thinking -2 b", "thinkingEnd -2",
          "textStart 0", "text 0 Hi", "textEnd 0", "textStart 1", "text 1 !", "usage 3 4 7 cached=-", "done stop"}},
        {"tool calls, web search and citations",
         ok(named({{"response.output_item.added", R"({"output_index":0,"item":{"type":"web_search_call","id":"ws_1"}})"},
                   {"response.web_search_call.completed", R"({"item_id":"ws_1","output_index":0})"},
                   {"response.output_text.annotation.added", R"({"item_id":"m","output_index":1,"content_index":0,"annotation_index":0,"annotation":{"type":"url_citation","url":"https://a","title":"A"}})"},
                   {"response.output_text.annotation.added", R"({"item_id":"m","output_index":1,"content_index":0,"annotation_index":1,"annotation":{"type":"url_citation"}})"},
                   {"response.output_text.annotation.added", R"({"item_id":"m","output_index":1,"content_index":0,"annotation_index":2,"annotation":{"type":"url_citation","url":"https://b"}})"},
                   {"response.output_item.added", R"({"output_index":2,"item":{"type":"function_call","id":"fc_1","call_id":"call_1","name":"get_time"}})"},
                   {"response.function_call_arguments.delta", R"({"item_id":"fc_1","output_index":2,"delta":"{\"tz\""})"},
                   {"response.function_call_arguments.delta", R"({"item_id":"fc_9","output_index":3,"delta":"x"})"},
                   {"response.function_call_arguments.done", R"({"item_id":"fc_1","output_index":2,"arguments":"{\"tz\":\"UTC\"}"})"},
                   {"response.completed", completed(R"(,"usage":{"input_tokens":1,"output_tokens":2,"total_tokens":9})")}})),
         {"serverToolUse 0 ws_1 web_search", "serverToolResult 0 ws_1 ", "citation 1 https://a A", "citation 2 https://b ",
          "toolStart 0 call_1 get_time", "toolDelta 0 {\"tz\"", "toolEnd 0 {\"tz\":\"UTC\"}", "usage 1 2 9 cached=-", "done stop"}},
        {"an incomplete answer ends with length", ok(named({{"response.incomplete", completed("")}})), {"done length"}},
        {"a failed answer fails the reply",
         ok(named({{"response.failed", R"({"response":{"id":"r","object":"response","status":"failed","output":[],"error":{"code":"server_error","message":"The model failed."}}})"}})),
         {"done error"}, "Unexpected http code 0\nThe model failed."},
        {"an error event fails the reply",
         ok(named({{"response.content_part.added", textPart}, {"error", R"({"message":"overloaded"})"}})),
         {"textStart 0"}, "Unexpected http code 0\noverloaded"},
        {"an answer that never closes is cut off",
         ok(named({{"response.content_part.added", textPart}, {"response.output_text.delta", textDelta("a")}})),
         {"textStart 0", "text 0 a"}, "The connection closed before the reply was complete."},
        {"401", HttpScript::json(401, R"({"error":{"message":"bad key","code":"invalid_api_key"}})"), {},
         "Error invalid_api_key: bad key", true},
        {"503 with a page", HttpScript::text(503, "down"), {}, "Unexpected http code 503\ndown", true},
    };
    ScriptedHttpServer server;
    // Here "/v1" belongs to the base URL and the client adds only "/responses", unlike
    // withCustomDomain, which supplies "/v1" itself.
    OpenAIResponsesClient client = OpenAIResponsesClient::withBaseURL(QStringLiteral("k"), server.url("/v1").toString());
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(c.script);
        // One request takes one queued script, so the cases stay in step only while each run sends
        // exactly one.
        const Outcome got = await(runEvents(client, ChatCompletionsRequest(QStringLiteral("gpt-5"), {ChatMessage::user(QStringLiteral("Hi"))}, false, 1.0)));
        EXPECT_EQ(got.events, c.expected);
        EXPECT_EQ(got.error, c.error);
        EXPECT_EQ(got.failedAtCall, c.failedAtCall);
    }
    EXPECT_EQ(server.requests().at(0).path, "/v1/responses");
    // Streaming is switched on when the request is sent: the parameters from makeParams, compared
    // in full in the test above, have no stream key.
    EXPECT_EQ(json::parse(server.requests().at(0).body)["stream"], true);
}
