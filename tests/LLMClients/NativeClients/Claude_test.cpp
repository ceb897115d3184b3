// The Claude protocol client and chat client against the scripted server:
// reply transcripts (text, thinking with signature, tool-call deltas, web
// search and citations, error events, refused and cut-off replies), the
// payload a chat request becomes, and a two-round tool conversation with
// thinking against a peer that refuses a tool round without thinking blocks.
#include "ClaudeSDK/ClaudeClient.h"
#include "Foundation/Json.h"
#include "LLMClients/NativeClients/ClaudeLLMClient.h"
#include "NativeClientTestSupport.h"
#include "support/Await.h"
#include "support/QtPrinters.h"
#include "support/ScriptedHttpServer.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

using Effort = ChatCompletionsRequest::ThinkingEffort;

// Builds a stream body in which each event is named after its payload's own "type"; a payload
// without one gets the name "x". The payloads must be valid JSON, so the cases with broken data
// append their event by hand. No end marker is added either: a list without the stop payload gives
// a reply that is cut off.
QByteArray claudeEvents(const QList<QByteArray> &payloads)
{
    QByteArray body;
    for (const QByteArray &p : payloads) {
        const QByteArray type = json::parse(p).value("type", std::string("x")).c_str();
        body += "event: " + type + "\ndata: " + p + "\n\n";
    }
    return body;
}

// The opening event of every scripted reply. Its usage of 10 input and 1 output tokens, 4 of the
// input cached, appears in the transcripts as "usage 10 1 11 cached=4", where 11 is the sum.
const QByteArray start = R"({"type":"message_start","message":{"id":"m","usage":{"input_tokens":10,"output_tokens":1,"cache_read_input_tokens":4}}})";
const QByteArray stop = R"({"type":"message_stop"})";
// This event reports output tokens only. The client has to keep the input count from the start
// event, so the transcripts show "usage 10 7 17 cached=-": 10 remembered, 7 new, 17 together, and
// no cached count. The reason is pasted in without escaping, so it must be plain text.
QByteArray messageDelta(const char *reason)
{
    return QByteArray(R"({"type":"message_delta","delta":{"stop_reason":")") + reason + R"("},"usage":{"output_tokens":7}})";
}

// The smallest request the tests need. Its temperature of 0.3 lets the payload test see whether
// the value was kept or replaced, which depends on the effort given here.
ChatCompletionsRequest hello(std::optional<Effort> effort = std::nullopt)
{
    ChatCompletionsRequest r(QStringLiteral("claude-sonnet-4"), {ChatMessage::user(QStringLiteral("Hi"))}, false, 0.3);
    r.thinkingEffort = effort;
    return r;
}

} // namespace

TEST(ClaudeLLMClient, ReplyTranscripts)
{
    // The expected events and the error are separate because a reply can deliver both: everything
    // read before a failure stays valid. failedAtCall tells a request refused before any stream
    // existed from a stream that broke later; it is false unless a case sets it.
    struct Case {
        const char *name;
        HttpScript script;
        QStringList expected;
        QString error;
        bool failedAtCall = false;
    };
    // A successful stream, sent chunked so that its length is not announced. The client can then
    // tell a complete reply from a cut-off one only by the message_stop event.
    const auto ok = [](const QList<QByteArray> &events) {
        return HttpScript().head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked).body(claudeEvents(events));
    };
    // Not every event leaves a trace in the transcript. A ping gives nothing, nor do the input
    // pieces and the stop of a server tool, nor a citation of type char_location. The number in a
    // citation line is not the block's index: both citations say 0 although their text block is 2.
    // A tool's end repeats its whole input, so the pieces {"tz": and "UTC"} come back as
    // {"tz":"UTC"}.
    std::vector<Case> cases = {
        {"text with usage and stop reason",
         ok({start, R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":""}})",
             R"({"type":"ping"})", R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"Hel"}})",
             R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"lo"}})",
             R"({"type":"content_block_stop","index":0})", messageDelta("end_turn"), stop}),
         {"usage 10 1 11 cached=4", "textStart 0", "text 0 Hel", "text 0 lo", "textEnd 0", "usage 10 7 17 cached=-", "done end_turn"}},
        {"thinking with signature, then a tool call in pieces",
         ok({start, R"({"type":"content_block_start","index":0,"content_block":{"type":"thinking","thinking":""}})",
             R"({"type":"content_block_delta","index":0,"delta":{"type":"thinking_delta","thinking":"Let me see"}})",
             R"({"type":"content_block_delta","index":0,"delta":{"type":"signature_delta","signature":"sig=="}})",
             R"({"type":"content_block_stop","index":0})",
             R"({"type":"content_block_start","index":1,"content_block":{"type":"tool_use","id":"toolu_1","name":"get_time","input":{}}})",
             R"({"type":"content_block_delta","index":1,"delta":{"type":"input_json_delta","partial_json":"{\"tz\":"}})",
             R"({"type":"content_block_delta","index":1,"delta":{"type":"input_json_delta","partial_json":"\"UTC\"}"}})",
             R"({"type":"content_block_stop","index":1})", messageDelta("tool_use"), stop}),
         {"usage 10 1 11 cached=4", "thinkingStart 0", "thinking 0 Let me see", "signature 0 sig==", "thinkingEnd 0",
          "toolStart 1 toolu_1 get_time", "toolDelta 1 {\"tz\":", "toolDelta 1 \"UTC\"}", "toolEnd 1 {\"tz\":\"UTC\"}",
          "usage 10 7 17 cached=-", "done tool_use"}},
        {"web search and citations",
         ok({start, R"({"type":"content_block_start","index":0,"content_block":{"type":"server_tool_use","id":"srv_1","name":"web_search","input":{}}})",
             R"({"type":"content_block_delta","index":0,"delta":{"type":"input_json_delta","partial_json":"{\"query\":\"x\"}"}})",
             R"({"type":"content_block_stop","index":0})",
             R"({"type":"content_block_start","index":1,"content_block":{"type":"web_search_tool_result","tool_use_id":"srv_1","content":[{"type":"web_search_result","title":"A","url":"https://a","encrypted_content":"E","page_age":null}]}})",
             R"({"type":"content_block_stop","index":1})",
             R"({"type":"content_block_start","index":2,"content_block":{"type":"text","text":""}})",
             R"({"type":"content_block_delta","index":2,"delta":{"type":"citations_delta","citation":{"type":"web_search_result_location","url":"https://a","title":"A","cited_text":"c"}}})",
             R"({"type":"content_block_delta","index":2,"delta":{"type":"citations_delta","citation":{"type":"web_search_result_location","url":"https://b"}}})",
             R"({"type":"content_block_delta","index":2,"delta":{"type":"citations_delta","citation":{"type":"char_location"}}})",
             R"({"type":"content_block_stop","index":2})", messageDelta("end_turn"), stop}),
         {"usage 10 1 11 cached=4", "serverToolUse 0 srv_1 web_search",
          R"(serverToolResult 1 srv_1 [{"encryptedContent":"E","title":"A","type":"web_search_result","url":"https://a"}])",
          "textStart 2", "citation 0 https://a A", "citation 0 https://b ", "textEnd 2", "usage 10 7 17 cached=-", "done end_turn"}},
        {"an error event ends the reply after what came",
         ok({start, R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":""}})",
             R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"a"}})",
             R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})",
             R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"b"}})"}),
         {"usage 10 1 11 cached=4", "textStart 0", "text 0 a"}, "Error overloaded_error: Overloaded"},
        {"a block start that repeats an index takes it over: the new call gets the pieces and the stop",
         ok({start,
             R"({"type":"content_block_start","index":1,"content_block":{"type":"tool_use","id":"toolu_1","name":"get_time","input":{}}})",
             R"({"type":"content_block_delta","index":1,"delta":{"type":"input_json_delta","partial_json":"{\"tz\":1}"}})",
             R"({"type":"content_block_start","index":1,"content_block":{"type":"tool_use","id":"toolu_2","name":"get_date","input":{}}})",
             R"({"type":"content_block_delta","index":1,"delta":{"type":"input_json_delta","partial_json":"{}"}})",
             R"({"type":"content_block_stop","index":1})",
             R"({"type":"content_block_start","index":1,"content_block":{"type":"text","text":""}})",
             R"({"type":"content_block_stop","index":1})", messageDelta("tool_use"), stop}),
         {"usage 10 1 11 cached=4", "toolStart 1 toolu_1 get_time", "toolDelta 1 {\"tz\":1}", "toolStart 2 toolu_2 get_date",
          "toolDelta 2 {}", "toolEnd 2 {}", "textStart 1", "textEnd 1", "usage 10 7 17 cached=-", "done tool_use"}},
        {"a body that ends before message_stop is cut off",
         ok({start, R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":""}})",
             R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"a"}})"}),
         {"usage 10 1 11 cached=4", "textStart 0", "text 0 a"}, "The connection closed before the reply was complete."},
        {"an error event in the flat shape of other servers",
         HttpScript().head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked)
             .body(claudeEvents({start, R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":""}})",
                                 R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"a"}})"})
                   + "event: error\ndata: {\"code\":500,\"message\":\"the context is full\",\"type\":\"server_error\"}\n\n"),
         {"usage 10 1 11 cached=4", "textStart 0", "text 0 a"}, "Error server_error: the context is full"},
        {"an error event whose data is no JSON still says what the server said",
         HttpScript().head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked)
             .body(claudeEvents({start}) + "event: error\ndata: upstream timed out\n\n"),
         {"usage 10 1 11 cached=4"}, "Error error: upstream timed out"},
        {"401 with a Claude error body", HttpScript::json(401, R"({"type":"error","error":{"type":"authentication_error","message":"invalid x-api-key"}})"),
         {}, "Error authentication_error: invalid x-api-key", true},
        {"500 with a flat message", HttpScript::json(500, R"({"message":"boom"})"), {}, "Unexpected http code 500\nboom", true},
        {"404 with a body that is not JSON", HttpScript::text(404, "not found"), {}, "Unexpected http code 404", true},
        {"201 is a failure", HttpScript::json(201, R"({})"), {}, "Unexpected http code 201", true},
        {"a 200 HTML page is no reply", HttpScript().head(200, {{"Content-Type", "text/html"}}).body("<html></html>"), {},
         "The server's reply is not an event stream (content type text/html).", true},
    };
    // One server and one client serve all the cases. Each case queues one reply and makes one
    // call, so a reply that failed or was cut off must not disturb the next case.
    ScriptedHttpServer server;
    ClaudeLLMClient client(QStringLiteral("k"), server.url("/v1").toString());
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(c.script);
        const Outcome got = await(runEvents(client, hello()));
        // The lists are compared whole and in order. For the repeated index, the call toolu_1
        // starts at 1. toolu_2 then starts at the same index and is reported as 2, so that the two
        // stay apart; the later piece and the stop go to 2, and toolu_1 never gets an end. Once
        // that block has stopped, a text block at index 1 is reported as 1 again.
        EXPECT_EQ(got.events, c.expected);
        EXPECT_EQ(got.error, c.error);
        // Every refusal by status or content type must surface from the call, with no events. A
        // 201 counts as one too, since a reply is expected to be exactly 200.
        EXPECT_EQ(got.failedAtCall, c.failedAtCall);
    }
    // The request of the first case; all the cases send the same one. The key travels in
    // x-api-key, and no authorization header may go with it.
    const RecordedRequest sent = server.requests().at(0);
    EXPECT_EQ(sent.path, "/v1/messages");
    EXPECT_EQ(sent.header("x-api-key"), "k");
    EXPECT_FALSE(sent.header("authorization").has_value());
    EXPECT_EQ(sent.header("anthropic-version"), "2023-06-01");
    EXPECT_EQ(sent.header("content-type"), "application/json");
}

TEST(ClaudeLLMClient, Payload)
{
    // makePayload is static and needs no server, so the request's translation can be checked on
    // its own.
    ChatCompletionsRequest request = hello(Effort::high);
    request.maxTokens = 100;
    // Only the first system message becomes the "system" field; the second is dropped and does not
    // turn up among the messages either.
    request.messages = {ChatMessage::system(QStringLiteral("Be brief")), ChatMessage::system(QStringLiteral("ignored")),
                        ChatMessage::user(QStringLiteral("What time is it?"))};
    // A function with nothing but a name. The schema is required by the protocol, so an empty
    // object schema is expected in its place.
    ChatCompletionsRequest::Tool tool;
    tool.function.name = QStringLiteral("get_time");
    request.tools = QList<ChatCompletionsRequest::Tool>{tool};
    request.serverTools = QList<ChatCompletionsRequest::ServerTool>{ChatCompletionsRequest::ServerTool::search};
    // With thinking on, two of the request's values are overridden. The protocol wants max_tokens
    // above the thinking budget, so the 100 asked for becomes 4096 against a budget of 1024. It
    // also accepts no temperature but 1 while thinking, so 0.3 becomes 1.0. The server's search
    // tool is listed after the caller's own function.
    EXPECT_EQ(ClaudeLLMClient::makePayload(request).toJson(), json::parseOrdered(R"({
        "model":"claude-sonnet-4","messages":[{"role":"user","content":[{"type":"text","text":"What time is it?"}]}],
        "system":"Be brief","max_tokens":4096,"stream":true,"temperature":1.0,
        "thinking":{"type":"enabled","budget_tokens":1024},
        "tools":[{"name":"get_time","input_schema":{"type":"object","properties":{}}},
                 {"type":"web_search_20250305","name":"web_search"}]})"));

    // An effort that is missing, fast or none leaves the payload without a thinking block, and
    // then the caller's temperature of 0.3 stands. Tools and system are left out when there are
    // none, rather than sent empty.
    for (auto effort : {std::optional<Effort>(), std::optional<Effort>(Effort::fast), std::optional<Effort>(Effort::none)}) {
        const auto payload = ClaudeLLMClient::makePayload(hello(effort));
        EXPECT_FALSE(payload.thinking) << "no effort, fast and none think not";
        EXPECT_EQ(payload.temperature, 0.3);
        EXPECT_FALSE(payload.tools);
        EXPECT_FALSE(payload.system);
    }

    // High effort again, but this conversation is in the middle of a tool round. The assistant
    // message carries only its tool call and no thinking block, and the protocol refuses such a
    // turn while thinking is on. The payload therefore has to drop thinking despite the effort.
    ChatCompletionsRequest round = hello(Effort::high);
    ToolCall call;
    call.id = QStringLiteral("toolu_1");
    call.function.name = QStringLiteral("get_time");
    call.function.arguments = QStringLiteral("{}");
    round.messages.append(ChatMessage(ChatMessage::Role::assistant, QString(), std::nullopt, QList<ToolCall>{call}));
    round.messages.append(ChatMessage(ChatMessage::Role::tool, QStringLiteral("12:00"), std::nullopt, std::nullopt, QStringLiteral("toolu_1")));
    round.messages.append(ChatMessage(ChatMessage::Role::tool, QStringLiteral("13:00"), std::nullopt, std::nullopt, QStringLiteral("toolu_2")));
    const auto payload = ClaudeLLMClient::makePayload(round);
    EXPECT_FALSE(payload.thinking) << "a tool round goes on without thinking";
    // Four messages go in and three come out: the user's, the assistant's call, and one user turn
    // that holds both tool results. The check stops the test on failure, because the next line
    // indexes the third message.
    ASSERT_EQ(payload.messages.size(), 3);
    EXPECT_EQ(payload.messages[2].content.size(), 2) << "consecutive tool results merge into one user turn";
}

TEST(ClaudeClient, EndpointURLsAndModels)
{
    // The domain is optional and overrides parts of the base; how much it overrides depends on how
    // complete it is.
    struct Case {
        QString base;
        std::optional<QString> domain;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("https://api.example.com/v1"), std::nullopt, QStringLiteral("https://api.example.com/v1/messages")},
        {QStringLiteral(" api.example.com/v1/ "), std::nullopt, QStringLiteral("https://api.example.com/v1/messages")},
        {QStringLiteral("HTTP://h:8080/v1"), std::nullopt, QStringLiteral("http://h:8080/v1/messages")},
        {QStringLiteral("https://h:8080/v1"), QStringLiteral("proxy.example"), QStringLiteral("https://proxy.example/v1/messages")},
        {QStringLiteral("https://h/v1"), QStringLiteral("http://proxy:9/claude/"), QStringLiteral("http://proxy:9/claude/messages")},
        {QStringLiteral("https://h/v1"), QStringLiteral("HTTPS://proxy.example.org"), QStringLiteral("https://proxy.example.org/v1/messages")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.base.toStdString());
        EXPECT_EQ(ClaudeClient(QStringLiteral("k"), c.base, c.domain).endpointURL(QStringLiteral("/messages")).toString(), c.expected);
    }
    // The URL is built on demand, and a blank base is reported by an exception rather than an
    // empty URL. The failure line is reached only if nothing was thrown.
    try {
        ClaudeClient(QStringLiteral("k"), QStringLiteral("  ")).endpointURL(QStringLiteral("/messages"));
        ADD_FAILURE() << "a blank base has no URL";
    } catch (const ClaudeClientError &e) {
        EXPECT_EQ(e.message(), "Invalid URL");
    }
    // Bearer authentication replaces the key header instead of adding to it; the token must not be
    // sent twice under two names.
    const HttpHeaders bearer = ClaudeClient(QStringLiteral("t"), ClaudeClient::defaultBaseURL(), std::nullopt, {},
                                            ClaudeClient::AuthType::bearer).headers();
    EXPECT_EQ(bearer.value("Authorization"), "Bearer t");
    EXPECT_FALSE(bearer.contains("x-api-key"));

    ScriptedHttpServer server;
    // The three replies answer the three fetchModels() calls below, in this order. The first has
    // an entry without an id, which is skipped; the second has no "data" at all and gives an empty
    // list; the third is an error body sent with status 200.
    server.enqueue(HttpScript::json(200, R"({"data":[{"id":"claude-a","display_name":"A"},{"type":"model"},{"id":"claude-b"}]})"));
    server.enqueue(HttpScript::json(200, R"({"has_more":false})"));
    server.enqueue(HttpScript::json(200, R"({"type":"error","error":{"type":"permission_error","message":"no"}})"));
    // The last argument names a model of the user's own, which supportsModel() accepts below
    // although it does not begin with "claude".
    ClaudeLLMClient client(QStringLiteral("k"), server.url("/v1").toString(), std::nullopt, {QStringLiteral("my-model")});
    EXPECT_EQ(await(client.fetchModels()), (QStringList{QStringLiteral("claude-a"), QStringLiteral("claude-b")}));
    EXPECT_EQ(await(client.fetchModels()), QStringList{});
    EXPECT_THROW(await(client.fetchModels()), ClaudeClientError) << "an error body fails even at 200";
    EXPECT_EQ(server.requests().at(0).path, "/v1/models");
    // Support is decided from the name alone: claude-opus-4 is accepted although no fetched list
    // contained it. The comparison is case-sensitive, so a capital C is refused.
    EXPECT_TRUE(client.supportsModel(QStringLiteral("claude-opus-4")));
    EXPECT_TRUE(client.supportsModel(QStringLiteral("my-model")));
    EXPECT_FALSE(client.supportsModel(QStringLiteral("Claude-opus-4")));
    // MiniMax speaks the same protocol but accepts its own model names, refuses Claude's, and
    // sends its key as a bearer token.
    MiniMaxClient minimax(QStringLiteral("k"));
    EXPECT_TRUE(minimax.supportsModel(QStringLiteral("minimax-m2")));
    EXPECT_FALSE(minimax.supportsModel(QStringLiteral("claude-opus-4")));
    EXPECT_EQ(minimax.client().client().headers().value("Authorization"), "Bearer k");
}

TEST(ClaudeLLMClient, TwoToolRoundsWithThinkingAgainstAStrictPeer)
{
    // The peer refuses, as the protocol does, a request with thinking on whose
    // last assistant turn uses a tool without starting with a thinking block.
    ScriptedHttpServer server;
    // Counts the requests the peer accepted, not those it received: the handler raises it only
    // after the check for a refusal. It also decides which answer comes next.
    int round = 0;
    server.setHandler([&round](const RecordedRequest &request) -> std::optional<HttpScript> {
        // lastAssistant points into this parsed body, so the body has to stay alive for the whole
        // handler. The loop keeps overwriting the pointer and thus ends on the last assistant
        // turn; it stays null on the first round, where there is none.
        const Json body = json::parse(request.body);
        const Json &messages = body["messages"];
        const Json *lastAssistant = nullptr;
        for (const Json &m : messages)
            if (m["role"] == "assistant")
                lastAssistant = &m;
        // The null check comes first, so the content is looked at only when an assistant turn
        // exists.
        const bool usesTool = lastAssistant && std::any_of((*lastAssistant)["content"].begin(), (*lastAssistant)["content"].end(),
                                                            [](const Json &b) { return b["type"] == "tool_use"; });
        // All three conditions are needed for a refusal. The same tool turn passes when the
        // request has thinking off, which is how the client is expected to get through the second
        // round.
        if (body.contains("thinking") && usesTool && (*lastAssistant)["content"][0]["type"] != "thinking")
            return HttpScript::json(400, R"({"type":"error","error":{"type":"invalid_request_error","message":"Expected `thinking` or `redacted_thinking`, but found `tool_use`."}})");
        ++round;
        // The first accepted request is answered with thinking and a tool call, and any later one
        // with the final text.
        if (round == 1)
            return HttpScript().head(200, {{"Content-Type", "text/event-stream"}}).body(claudeEvents({start,
                R"({"type":"content_block_start","index":0,"content_block":{"type":"thinking","thinking":""}})",
                R"({"type":"content_block_delta","index":0,"delta":{"type":"thinking_delta","thinking":"need time"}})",
                R"({"type":"content_block_delta","index":0,"delta":{"type":"signature_delta","signature":"s1"}})",
                R"({"type":"content_block_stop","index":0})",
                R"({"type":"content_block_start","index":1,"content_block":{"type":"tool_use","id":"toolu_1","name":"get_time","input":{}}})",
                R"({"type":"content_block_delta","index":1,"delta":{"type":"input_json_delta","partial_json":"{}"}})",
                R"({"type":"content_block_stop","index":1})", messageDelta("tool_use"), stop}));
        return HttpScript().head(200, {{"Content-Type", "text/event-stream"}}).body(claudeEvents({start,
            R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":""}})",
            R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"It is noon."}})",
            R"({"type":"content_block_stop","index":0})", messageDelta("end_turn"), stop}));
    });
    ClaudeLLMClient client(QStringLiteral("k"), server.url("/v1").toString());
    // The same request, with high effort, is used for both rounds. Whether thinking is sent is
    // therefore the client's decision in each round and not a change made by the test.
    ChatCompletionsRequest request = hello(Effort::high);
    const Outcome first = await(runEvents(client, request));
    ASSERT_EQ(first.error, QString());
    // The second round answers this very call, so the test cannot go on unless it arrived
    // complete.
    ASSERT_TRUE(first.events.contains(QStringLiteral("toolEnd 1 {}")));

    // The assistant's turn is rebuilt with the call alone. The thinking text and the signature
    // "s1" that came in the first round are left out, and this is just the history that the peer
    // refuses while thinking is on.
    ToolCall call;
    call.id = QStringLiteral("toolu_1");
    call.function.name = QStringLiteral("get_time");
    call.function.arguments = QStringLiteral("{}");
    request.messages.append(ChatMessage(ChatMessage::Role::assistant, QString(), std::nullopt, QList<ToolCall>{call}));
    // The result carries the id of the call, toolu_1, which ties it to the assistant turn before
    // it.
    request.messages.append(ChatMessage(ChatMessage::Role::tool, QStringLiteral("12:00"), std::nullopt, std::nullopt, QStringLiteral("toolu_1")));
    const Outcome second = await(runEvents(client, request));
    EXPECT_EQ(second.error, QString());
    EXPECT_TRUE(second.events.contains(QStringLiteral("text 0 It is noon.")));
    // Had the second request been refused with 400, the count would have stayed at 1.
    EXPECT_EQ(round, 2);
    // Guards against passing for the wrong reason: a client that never asked for thinking would
    // also get through both rounds.
    EXPECT_TRUE(json::parse(server.requests().at(0).body).contains("thinking")) << "the first round thinks";
}
