// The streamed road read on the calling thread (streamHere, as the command
// line reads a reply) against the scripted server, beside the event-loop road
// on the same scripts: the same request, the same events, the same failure.
#include "Foundation/EventStreamError.h"
#include "LLMClients/ChatCompletions/StreamScenarios.h"
#include "LLMClients/VendorClients/CloudLLMClient.h"
#include "LLMClients/VendorClients/OpenAICompatibleClient.h"
#include "LLMClients/VendorClients/VolcanoClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;

namespace {

// Each call builds a new request, because the roads take theirs by move. Requests made with the
// same model are alike, which lets the tests compare what two roads send.
ChatCompletionsRequest greeting(QString model = QStringLiteral("gpt-4o"))
{
    return ChatCompletionsRequest(std::move(model), {ChatMessage::user(QStringLiteral("hello \xF0\x9F\x91\x8B"))}, false, 1.0);
}

// What streamHere gave; carried is false when the client had no such road.
struct HereOutcome {
    bool carried = false;
    Outcome outcome;
    // With streamHere and the loop road, texts[i] belongs to outcome.events[i]. The text road
    // fills only this list and leaves the events empty.
    QStringList texts; // the reply as it grew, after each event
};

// Runs streamHere to its end and turns a throw into a stored failure, so that the events which
// came before it are kept and both can be compared with another road.
HereOutcome readHere(LLMClient &client, ChatCompletionsRequest request)
{
    HereOutcome out;
    try {
        // A throw skips this assignment, which is why the handler below sets carried itself.
        out.carried = client.streamHere(std::move(request), [&out](StreamEvent &&event) {
            out.outcome.events.append(describe(event.event));
            out.texts.append(event.result.completed.toString());
        });
    } catch (...) {
        out.carried = true; // a road that is not taken throws nothing: it returns false
        out.outcome.failure = std::current_exception();
    }
    return out;
}

// What streamTextHere gave: the reply's text at each call, as outcome.events.
HereOutcome readTextHere(LLMClient &client, ChatCompletionsRequest request)
{
    HereOutcome out;
    try {
        // The callback gets the text alone, without the event behind it, so there is nothing to
        // put into outcome.events. The tests expect one call for each text delta of streamHere.
        out.carried = client.streamTextHere(std::move(request),
                                            [&out](const SharedText &text) { out.texts.append(text.toString()); });
    } catch (...) {
        out.carried = true;
        out.outcome.failure = std::current_exception();
    }
    return out;
}

// The texts streamHere's snapshots held after each text delta: what the text road gives.
QStringList textsAfterDeltas(const HereOutcome &here)
{
    QStringList texts;
    // Relies on the two lists running in step. For the events "textStart 0", "textDelta 0 Half",
    // "textDelta 0  an ans" it picks texts[1] and texts[2], which are "Half" and "Half an ans".
    for (qsizetype i = 0; i < here.outcome.events.size(); ++i)
        if (here.outcome.events[i].startsWith(QLatin1String("textDelta ")))
            texts.append(here.texts[i]);
    return texts;
}

// The event-loop road's events and replies for the same call.
HereOutcome readThroughTheLoop(LLMClient &client, ChatCompletionsRequest request)
{
    HereOutcome out;
    // stream() is the general road, so there is no refusal to report here.
    out.carried = true;
    // The lambda captures nothing and gets all it needs as parameters, since a coroutine keeps its
    // parameters in its own frame but not the closure's captures. The client and the text list go
    // in by reference, which holds because await() hands back the outcome before this function
    // returns.
    out.outcome = await([](LLMClient &c, ChatCompletionsRequest r, QStringList &texts) -> QCoro::Task<Outcome> {
        Outcome o;
        try {
            // Both the opening of the stream and each next() can throw, so both stand inside the
            // try. An empty optional from next() is the normal end.
            EventChannel<StreamEvent> events = co_await c.stream(std::move(r));
            while (std::optional<StreamEvent> event = co_await events.next()) {
                o.events.append(describe(event->event));
                texts.append(event->result.completed.toString());
            }
        } catch (...) {
            // Only the exception is stored here; the events and texts gathered so far stay in
            // place for the comparison.
            o.failure = std::current_exception();
        }
        co_return o;
    }(client, std::move(request), out.texts));
    return out;
}

} // namespace

// Plays each scenario to streamHere and streamTextHere, first in one piece and then cut at
// changing places, and to the loop road once for the uncut body. The network may split a reply
// anywhere, also inside a UTF-8 character or a line break, and the events must not depend on it.
TEST(StreamingCallHere, VendorStreamsWholeAndCutGiveTheSameEventsAsTheLoop)
{
    for (const auto &scenario : streamScenarios()) {
        SCOPED_TRACE(scenario.name);
        const QByteArray body = scenario.body;
        ScriptedHttpServer server;
        // The cut travels in the URL, so the handler needs no state shared with the loop below. It
        // holds its own copy of the body.
        server.setHandler([body](const RecordedRequest &request) -> std::optional<HttpScript> {
            // A path starting "/cut/12/" splits into "", "cut", "12" and so on, so the element at
            // 2 is the cut.
            const qsizetype at = request.path.split('/').value(2).toLongLong();
            HttpScript script = HttpScript().head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked);
            // With a cut at 12 the body goes out as bytes 0 to 11, then byte 12 alone, then the
            // six bytes 13 to 18, then the rest.
            if (at == 0)
                script.body(body);
            else
                script.bodySplitAt(body, {at, at + 1, at + 7});
            return script;
        });
        // Whole, and cut at every eleventh byte (a cut inside every part of a line).
        for (qsizetype at = 0; at < body.size(); at += at == 0 ? 1 : 11) {
            // The position is part of the base URL, so each cut needs a client of its own. The
            // positions run 0, 1, 12, 23 and so on.
            OpenAICompatibleClient client(server.url("/cut/" + QByteArray::number(at)).toString(), QStringLiteral("k"));
            const HereOutcome here = readHere(client, greeting());
            ASSERT_TRUE(here.carried);
            // ASSERTs here, because a reader that fails at one cut would probably fail at many,
            // and the first position is the useful one.
            ASSERT_EQ(here.outcome.events, scenario.expected) << "cut at " << at;
            ASSERT_EQ(here.outcome.failureText(), scenario.failure.value_or(QString())) << "cut at " << at;
            // A second request to the same URL, so the text road sees the same cut as the event
            // road did.
            const HereOutcome text = readTextHere(client, greeting());
            ASSERT_TRUE(text.carried);
            ASSERT_EQ(text.texts, textsAfterDeltas(here)) << "cut at " << at;
            ASSERT_EQ(text.outcome.failureText(), here.outcome.failureText()) << "cut at " << at;
            if (at == 0) {
                const HereOutcome loop = readThroughTheLoop(client, greeting());
                EXPECT_EQ(here.texts, loop.texts) << "the reply grows alike";
                // The server is new for each scenario, so at this point its list begins with the
                // streamHere request and ends with the one from the loop road. The text road's
                // request lies between them.
                const QList<RecordedRequest> sent = server.requests();
                ASSERT_GE(sent.size(), 2);
                EXPECT_EQ(sent.first().body, sent.last().body) << "the same request goes out";
                EXPECT_EQ(sent.first().header("Authorization"), sent.last().header("Authorization"));
                EXPECT_EQ(sent.first().header("Accept"), QByteArray("text/event-stream"));
            }
        }
    }
}

// Each row is a way for a call to fail. The three roads are given the same script in turn and must
// report the same failure text, and what came before the failure must match as well.
TEST(StreamingCallHere, FailuresAreTheLoopsFailures)
{
    const QByteArray firstEvent = sseBody({chunk(R"("content":"a")")});
    struct Row {
        const char *name;
        // A function rather than a finished script, as each row's script is needed three times,
        // once for each road.
        std::function<HttpScript()> script;
        // The idle limit given to the client, which a row can override.
        std::chrono::milliseconds idle = 2s;
    } rows[] = {
        {"401 with an error body",
         [] { return HttpScript::json(401, R"({"error":{"message":"Incorrect API key provided","code":"invalid_api_key"}})"); }},
        {"502 with two lines of text", [] { return HttpScript::text(502, "Bad gateway\nupstream down\n"); }},
        {"a huge error page", [] { return HttpScript::text(500, "<html>" + QByteArray(100 * 1024, 'x') + "</html>"); }},
        {"an HTML page at 200",
         [] { return HttpScript().head(200, {{"Content-Type", "text/html; charset=utf-8"}}).body("<html>Sign in</html>"); }},
        {"a JSON error at 200", [] { return HttpScript::json(200, R"({"error":{"message":"quota","code":"q"}})"); }},
        {"an error line", [] { return sseScript("data:{\"error\":{\"message\":\"m\",\"code\":\"c\"}}\n\n"); }},
        {"a reset after the first event", [=] { return sseScript(firstEvent).wait(20).reset(); }},
        {"cut off", [=] { return sseScript(firstEvent).close(); }},
        {"keep-alives only",
         [=] {
             // Sends one event, then comments about 10 ms apart for about a second, then goes
             // quiet with the connection open. The row's limit of 150 ms is longer than one gap
             // but far shorter than the whole run, and it also keeps the final stall from holding
             // each read for the default two seconds.
             HttpScript script = sseScript(firstEvent);
             for (int i = 0; i < 100; ++i)
                 script.body(": keep-alive\n\n").wait(10);
             return script.stall();
         },
         150ms},
        {"a redirect", [] { return HttpScript().head(307, {{"Location", "http://127.0.0.1:1/v1/chat/completions"}}); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedHttpServer server;
        // One script for each of the two requests that follow. The third is queued only before the
        // text road's call.
        server.enqueue(row.script());
        server.enqueue(row.script());
        OpenAICompatibleClient client(server.url("/v1").toString(), QStringLiteral("k"));
        client.setIdleTimeout(row.idle);
        const HereOutcome here = readHere(client, greeting());
        const HereOutcome loop = readThroughTheLoop(client, greeting());
        EXPECT_TRUE(here.carried);
        // Needed beside the comparisons: two roads that both took the reply for a success would
        // agree with each other.
        EXPECT_FALSE(here.outcome.ok());
        EXPECT_EQ(here.outcome.events, loop.outcome.events);
        EXPECT_EQ(here.outcome.failureText(), loop.outcome.failureText());
        server.enqueue(row.script());
        const HereOutcome text = readTextHere(client, greeting());
        EXPECT_EQ(text.texts, textsAfterDeltas(here));
        EXPECT_EQ(text.outcome.failureText(), here.outcome.failureText());
    }

    // Nobody listening.
    OpenAICompatibleClient nowhere(QStringLiteral("http://127.0.0.1:1/v1"), QStringLiteral("k"));
    const HereOutcome refused = readHere(nowhere, greeting());
    // Guards the dereference below, and makes sure the refused connection surfaces as an HttpError
    // rather than as some other exception.
    ASSERT_TRUE(refused.outcome.failureAs<HttpError>().has_value());
    EXPECT_EQ(refused.outcome.failureAs<HttpError>()->kind(), HttpError::Kind::Connect);
    EXPECT_EQ(refused.outcome.failureText(), readThroughTheLoop(nowhere, greeting()).outcome.failureText());
}

// A false return promises that nothing was sent, so that a caller can turn to stream() without the
// request going out twice. The cases cover the model, the proxy setting and the client's type.
TEST(StreamingCallHere, WhatTheRoadCannotCarryIsLeftToStreamWithNothingSent)
{
    ScriptedHttpServer server;
    // Answers whatever arrives with a good reply, so a request sent by mistake would succeed and
    // be counted.
    server.setHandler([](const RecordedRequest &) -> std::optional<HttpScript> {
        return sseScript(sseBody({chunk(R"("content":"a")", "stop")}));
    });
    OpenAICompatibleClient client(server.url("/v1").toString(), QStringLiteral("k"));
    // The models that cannot stream take the whole-reply road.
    EXPECT_FALSE(readHere(client, greeting(QStringLiteral("o1"))).carried);
    EXPECT_FALSE(readTextHere(client, greeting(QStringLiteral("o1"))).carried);
    // A proxy for the process (loopback never goes through it, so another host).
    OpenAICompatibleClient remote(QStringLiteral("http://service.invalid/v1"), QStringLiteral("k"));
    // This client would send its key over plain http to another host. Allowing that leaves the
    // proxy as the reason for the refusal.
    remote.setAllowsKeyInTheClear(true);
    // The proxy is the scripted server itself, so a request that did go out through it would show
    // up in the count below.
    HttpClient::setProxyUrl(server.url("/").toString());
    EXPECT_FALSE(readHere(remote, greeting()).carried);
    EXPECT_FALSE(readTextHere(remote, greeting()).carried);
    // The proxy holds for the whole process and would otherwise stay set for what runs later. The
    // checks above are EXPECTs, which do not return early, so this reset is reached even when they
    // fail.
    HttpClient::setProxyUrl(QString());
    // Clients whose stream() has roads of its own.
    CloudLLMClient cloud(server.url("/v1").toString(), QStringLiteral("k"));
    EXPECT_FALSE(readHere(cloud, greeting()).carried);
    EXPECT_FALSE(readTextHere(cloud, greeting()).carried);
    // The map has an entry for the model that greeting() uses by default.
    VolcanoClient volcano(QStringLiteral("k"), {{QStringLiteral("gpt-4o"), QStringLiteral("ep-1")}},
                          server.url("/v1").toString());
    EXPECT_FALSE(readHere(volcano, greeting()).carried);
    EXPECT_FALSE(readTextHere(volcano, greeting()).carried);
    // Covers the eight refused calls above in one check.
    EXPECT_EQ(server.requestCount(), 0);
    // And what it carries it carries.
    EXPECT_TRUE(readHere(client, greeting()).carried);
    // Shows that the zero above means something: the same server does count a request, and the
    // carried call sends exactly one.
    EXPECT_EQ(server.requestCount(), 1);
}

// streamHere keeps the calling thread busy until the reply ends, so a stop has to come from
// elsewhere. The stop must surface as a Cancelled error after the events already delivered.
TEST(StreamingCallHere, AStopFromAnotherThreadEndsTheReadAndClosesTheConnection)
{
    ScriptedHttpServer server;
    // One event and then silence on an open connection, so the reply does not end by itself.
    server.enqueue(sseScript(sseBody({chunk(R"("content":"first")")})).stall());
    OpenAICompatibleClient client(server.url("/v1").toString(), QStringLiteral("k"));
    std::stop_source stop;
    ChatCompletionsRequest request = greeting();
    // Set before the request is moved into the call.
    request.stopToken = stop.get_token();
    // Written by the reading thread and polled by the stopper, hence atomic.
    std::atomic<bool> textCame{false};
    // Stopped once the first text has come, however slow the machine.
    std::thread stopper([&] {
        while (!textCame)
            std::this_thread::sleep_for(1ms);
        // Gives the reader time to leave the callback and wait for more bytes, so that the stop
        // meets a read in progress.
        std::this_thread::sleep_for(20ms);
        stop.request_stop();
    });
    QStringList events;
    std::optional<HttpError> failure;
    try {
        client.streamHere(std::move(request), [&](StreamEvent &&event) {
            events << describe(event.event);
            // The event is recorded before the flag is raised, and textStart does not raise it, so
            // both expected events are in the list before a stop can come.
            if (event.event.kind() == StreamingEventType::Case::textDelta)
                textCame = true;
        });
    } catch (const HttpError &e) {
        failure = e;
    }
    textCame = true; // the stopper ends whatever happened
    // The thread uses locals by reference and must be finished before they go. Joining also has to
    // come before the ASSERT below, whose early return would destroy a thread that is still
    // joinable and end the process.
    stopper.join();
    EXPECT_EQ(events, QStringList({"textStart 0", "textDelta 0 first"}));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind(), HttpError::Kind::Cancelled);
    // The client still exists here, so the close the server sees comes from the cancelled read and
    // not from the client's destruction.
    EXPECT_TRUE(server.waitForClientClose(1).has_value());
}

TEST(StreamingCallHere, TheTextRoadGivesTheTextTheSnapshotsHold)
{
    // White space at both ends held back or dropped as the snapshots do, the
    // text on both sides of reasoning and a tool call.
    const QByteArray body = sseBody({chunk(R"("content":" \n")"), chunk(R"("content":"\u00a0Hi")"),
                                     chunk(R"("content":" ")"), chunk(R"("reasoning_content":"hmm ")"),
                                     chunk(R"("content":"there\u2028")"),
                                     chunk(R"("tool_calls":[{"index":0,"id":"c","function":{"name":"f","arguments":""}}])"),
                                     chunk(R"("content":"\t!")"), chunk(R"("content":"  ")", "stop")});
    ScriptedHttpServer server;
    // Both roads get the same script, one request each.
    server.setHandler([body](const RecordedRequest &) -> std::optional<HttpScript> { return sseScript(body); });
    OpenAICompatibleClient client(server.url("/v1").toString(), QStringLiteral("k"));
    const HereOutcome here = readHere(client, greeting());
    ASSERT_TRUE(here.outcome.ok());
    const HereOutcome text = readTextHere(client, greeting());
    ASSERT_TRUE(text.outcome.ok());
    EXPECT_EQ(text.texts, textsAfterDeltas(here));
    // Agreement alone would also hold if both roads were wrong alike, so the final text is spelled
    // out. The pieces join to white space, "Hi there", U+2028, a tab, "!" and two spaces. The
    // white space at the ends goes, including the no-break space before "Hi", while U+2028 and the
    // tab stay because "!" follows them. With an empty list value(-1) gives an empty string, so
    // the check fails without a bad access.
    EXPECT_EQ(text.texts.value(text.texts.size() - 1), QStringLiteral("Hi there\u2028\t!"));
}
