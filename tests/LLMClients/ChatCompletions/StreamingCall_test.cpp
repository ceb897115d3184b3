// The streamed road against the in-process scripted server: vendor-style
// replies whole and cut at every byte, refused responses, a reset and a stall
// mid-body, and a consumer that stops.
#include "Foundation/EventStreamError.h"
#include "LLMClients/ChatCompletions/ChatCompletionsStreamParser.h"
#include "LLMClients/ChatCompletions/StreamScenarios.h"
#include "LLMClients/ModuleLogger.h"
#include "LLMClients/VendorClients/OpenAICompatibleClient.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;

namespace {

// Each call builds a fresh request, so a test can change a field, such as temperature or
// stopToken, without affecting the next one.
ChatCompletionsRequest hello(QString model = QStringLiteral("gpt-4o"))
{
    return ChatCompletionsRequest(std::move(model), {ChatMessage::user(QStringLiteral("hello"))}, false, 1.0);
}

// The base a client is built on: the client adds "/chat/completions" itself, so the default "/v1"
// is requested as "/v1/chat/completions".
QString base(const ScriptedHttpServer &server, const QByteArray &path = "/v1")
{
    return server.url(path).toString();
}

// Lets many calls run side by side, each leaving its outcome in its own slot. The task is taken by
// value, so it lives in this coroutine's frame; slot and finished are plain pointers, and what
// they point at has to stay put until the coroutine ends.
QCoro::Task<> collectInto(QCoro::Task<Outcome> task, Outcome *slot, int *finished)
{
    *slot = co_await std::move(task);
    // Counted only after the slot is written, so once the count reaches the number of calls
    // started, each of their slots is filled.
    ++*finished;
}

// The server answers "/cut/<n>/chat/completions" with the body cut at byte n
// (n = 0: in one piece); calls run a batch at a time.
std::vector<Outcome> playAtEverySplit(const QByteArray &body)
{
    ScriptedHttpServer server;
    server.setHandler([body](const RecordedRequest &request) -> std::optional<HttpScript> {
        // "/cut/17/chat/completions" splits into "", "cut", "17", "chat" and "completions", so
        // value(2) is the cut. A missing or non-numeric part would read as 0, which means the
        // whole body.
        const qsizetype at = request.path.split('/').value(2).toLongLong();
        HttpScript script = HttpScript().head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked);
        if (at == 0)
            script.body(body);
        else
            script.bodySplitAt(body, {at}, 1);
        return script;
    });
    // A body of 100 bytes gives 100 plays: number 0 whole, then cuts at 1 to 99, each with at
    // least one byte on either side. An empty body still gets its one whole play.
    const qsizetype cuts = std::max<qsizetype>(1, body.size());
    // Sized before any call starts, because the running calls hold pointers to the elements, and a
    // vector that grew would move them.
    std::vector<Outcome> outcomes(static_cast<size_t>(cuts));
    // Bounds how many calls, and so connections, are open at once: 100 plays run as 48, 48 and 4.
    constexpr qsizetype batch = 48;
    for (qsizetype first = 0; first < cuts; first += batch) {
        const qsizetype last = std::min(cuts, first + batch);
        int finished = 0;
        for (qsizetype at = first; at < last; ++at) {
            // The client is gone once the call has started: a call needs it only then.
            OpenAICompatibleClient client(base(server, "/cut/" + QByteArray::number(at)), QStringLiteral("k"));
            // The returned task is dropped on purpose. A QCoro task starts at once and runs on
            // without its handle; waiting for it here would play the cuts one after another.
            collectInto(collect(client.streamingEvents(hello())), &outcomes[size_t(at)], &finished);
        }
        // The batch has to drain before the loop goes round, since its calls write to this round's
        // finished. EXPECT is used because a fatal ASSERT returns void and would not compile in a
        // function that returns a value. The 30 seconds cover the whole batch, not one call.
        EXPECT_TRUE(spinUntil([&] { return finished == last - first; }, 30s)) << "batch from " << first;
    }
    return outcomes;
}

} // namespace

TEST(StreamingCall, VendorStreamsWholeAndCutAtEveryByte)
{
    for (const auto &scenario : streamScenarios()) {
        SCOPED_TRACE(scenario.name);
        const std::vector<Outcome> outcomes = playAtEverySplit(scenario.body);
        // The index is the cut itself: outcomes[0] is the whole body, outcomes[17] the one cut
        // after 17 bytes.
        for (size_t at = 0; at < outcomes.size(); ++at) {
            const Outcome &outcome = outcomes[at];
            ASSERT_EQ(outcome.events, scenario.expected) << "cut at " << at;
            // This holds for the failing scenarios too: their head is a good 200, so the call
            // succeeds and the error comes out later, while the events are read.
            ASSERT_FALSE(outcome.failedAtCall) << "cut at " << at << ": " << outcome.failureText().toStdString();
            // A scenario without a failure expects an empty text, so one comparison covers both
            // kinds.
            ASSERT_EQ(outcome.failureText(), scenario.failure.value_or(QString())) << "cut at " << at;
        }
    }
}

TEST(StreamingCall, AnErrorLineKeepsItsPayloadAsRaw)
{
    ScriptedHttpServer server;
    // The payload has a nested object and exact spacing, so comparing raw with it byte for byte
    // shows that the text is kept as received, not written anew from parsed JSON. The "data:"
    // prefix and the blank line are not part of it.
    const QByteArray payload = R"({"error":{"message":"m","code":"c"}})";
    server.enqueue(sseScript("data:" + payload + "\n\n"));
    OpenAICompatibleClient client(base(server), QStringLiteral("k"));
    const Outcome outcome = run(client.streamingEvents(hello()));
    const auto error = outcome.failureAs<OpenAIError>();
    ASSERT_TRUE(error.has_value());
    // Fatal, because the next line dereferences the pointer.
    ASSERT_NE(error->response(), nullptr);
    EXPECT_EQ(error->response()->raw, payload);
}

namespace {

// A client whose response check is its own.
class CheckingClient : public OpenAICompatibleCompletion {
public:
    // The check is the only thing that varies between the tests' clients; the other overrides are
    // fixed answers, with no headers added and each model accepted.
    CheckingClient(QString baseURL, ResponseCheck check) : m_baseURL(std::move(baseURL)), m_check(check) {}
    QString name() const override { return QStringLiteral("Checking"); }
    bool supportsModel(const QString &) const override { return true; }
    QString baseURL() const override { return m_baseURL; }
    HttpHeaders headers() const override { return {}; }
    ResponseCheck responseCheck() const override { return m_check; }

private:
    QString m_baseURL;
    ResponseCheck m_check;
};

// Puts the body it was given into its message, so the final failure text shows both that this
// check ran and what it was handed.
void ownCheck(const QByteArray &body, int status)
{
    throw OpenAIError::httpError(status, QStringLiteral("own check: ") + QString::fromUtf8(body));
}

// Returns without throwing, which is how a check accepts an answer.
void lenientCheck(const QByteArray &, int) {}

} // namespace

TEST(StreamingCall, RefusedResponsesFailTheCallWithTheCheckError)
{
    // A complete, well-formed stream. In the 201 row nothing but the status can be the reason for
    // the refusal.
    const QByteArray sse = sseBody({chunk(R"("content":"hi")", "stop")});
    // Plain ASCII, so bytes and characters count alike: 6 + 204800 + 7 = 204813, far more than the
    // 16384 that may be kept.
    QByteArray html = "<html>" + QByteArray(200 * 1024, 'x') + "</html>";
    struct Row {
        const char *name;
        HttpScript script;
        // The whole failure text. An error object with a code gives "Error CODE: MESSAGE" and
        // drops the status; otherwise the status line comes first and the body's lines are joined
        // with nothing between them, so "Bad gateway\nupstream down\n" ends as "Bad
        // gatewayupstream down". An empty body leaves the reason phrase instead.
        QString expected;
    } rows[] = {
        {"401 with an OpenAI error body",
         HttpScript::json(401, R"({"error":{"message":"Incorrect API key provided","type":"invalid_request_error","code":"invalid_api_key"}})"),
         QStringLiteral("Error invalid_api_key: Incorrect API key provided")},
        {"429 with a numeric code", HttpScript::json(429, R"({"error":{"code":429,"message":"slow down"}})"),
         QStringLiteral("Error 429: slow down")},
        {"502 with two lines of text", HttpScript::text(502, "Bad gateway\nupstream down\n"),
         QStringLiteral("Unexpected http code 502\nBad gatewayupstream down")},
        {"500 with a flat error body", HttpScript::json(500, R"({"code":1001,"message":"busy"})"),
         QStringLiteral("Unexpected http code 500\nbusy")},
        {"201 is refused like an error, even with a stream",
         HttpScript().head(201, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked).body(sse),
         QStringLiteral("Unexpected http code 201\n") + QString::fromUtf8(sse).remove(QLatin1Char('\n'))},
        {"404 without a body", HttpScript::text(404, ""), QStringLiteral("Unexpected http code 404 Not Found")},
    };
    for (auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A new server for each row, so a reply that one row left unread cannot answer the next.
        ScriptedHttpServer server;
        server.enqueue(row.script);
        OpenAICompatibleClient client(base(server), QStringLiteral("k"));
        const Outcome outcome = run(client.streamingEvents(hello()));
        EXPECT_TRUE(outcome.failedAtCall);
        EXPECT_TRUE(outcome.events.isEmpty());
        EXPECT_EQ(outcome.failureText(), row.expected);
    }

    // Only the start of a huge error page is read and kept.
    ScriptedHttpServer server;
    server.enqueue(HttpScript::text(500, html));
    OpenAICompatibleClient client(base(server), QStringLiteral("k"));
    const auto error = run(client.streamingEvents(hello())).failureAs<OpenAIError>();
    ASSERT_TRUE(error.has_value());
    ASSERT_TRUE(error->httpMessage().has_value());
    // 16384 characters: the 6 of "<html>" and 16378 of the filler. The next check shows that it is
    // the front of the page that was kept, not its end.
    EXPECT_EQ(error->httpMessage()->size(), 16 * 1024);
    EXPECT_TRUE(error->httpMessage()->startsWith(QLatin1String("<html>xxx")));
}

TEST(StreamingCall, ARefusedStreamGoesThroughTheClientsOwnCheck)
{
    ScriptedHttpServer server;
    server.enqueue(HttpScript::text(400, "line one\nline two"));
    server.enqueue(HttpScript::text(400, "anything"));
    // Both clients talk to the same server and replies go out in the order they were queued, so
    // this one must run first to get the two-line body.
    CheckingClient own(base(server), &ownCheck);
    EXPECT_EQ(run(own.streamingEvents(hello())).failureText(),
              QStringLiteral("Unexpected http code 400\nown check: line oneline two"));
    // A check that lets the answer pass still fails the call: only 200 opens a stream.
    CheckingClient lenient(base(server), &lenientCheck);
    EXPECT_EQ(run(lenient.streamingEvents(hello())).failureText(), QStringLiteral("Unexpected http code 400 Bad Request"));
}

TEST(StreamingCall, TransportFailuresBeforeAndDuringTheBody)
{
    // The three replies below are used up in order by the reset, stalled and silent calls; moving
    // a call or a reply pairs them wrongly.
    ScriptedHttpServer server;
    // Reset after the first event: the event arrives, then the failure, no done.
    server.enqueue(sseScript(sseBody({chunk(R"("content":"a")")})).wait(30).reset());
    // Silent after the first event, and silent before the head.
    server.enqueue(sseScript(sseBody({chunk(R"("content":"a")")})).stall());
    server.enqueue(HttpScript().stall());
    OpenAICompatibleClient client(base(server), QStringLiteral("k"));

    const Outcome reset = run(client.streamingEvents(hello()));
    // The head and one event had arrived, so the call itself had succeeded and the failure belongs
    // to the reading of the stream.
    EXPECT_FALSE(reset.failedAtCall);
    EXPECT_EQ(reset.events, QStringList({"textStart 0", "textDelta 0 a"}));
    ASSERT_TRUE(reset.failureAs<HttpError>().has_value()) << reset.failureText().toStdString();
    EXPECT_EQ(reset.failureAs<HttpError>()->kind(), HttpError::Kind::Reset);

    // Set only now, so the reset case above runs with the client's default. It holds for the
    // stalled and the silent call alike.
    client.setIdleTimeout(100ms);
    const Outcome stalled = run(client.streamingEvents(hello()));
    EXPECT_FALSE(stalled.failedAtCall);
    EXPECT_EQ(stalled.events, QStringList({"textStart 0", "textDelta 0 a"}));
    // No bytes and no data for the timeout: the transfer's and the stream's limits
    // fall due together, and either may speak.
    const bool timedOut = (stalled.failureAs<HttpError>() && stalled.failureAs<HttpError>()->kind() == HttpError::Kind::Timeout)
        || (stalled.failureAs<EventStreamError>() && stalled.failureAs<EventStreamError>()->kind() == EventStreamError::Kind::Idle);
    EXPECT_TRUE(timedOut) << stalled.failureText().toStdString();

    const Outcome silent = run(client.streamingEvents(hello()));
    // No head came, so there is no stream yet whose own limit could fire: here only the transfer's
    // timeout is accepted, unlike in the stalled case.
    EXPECT_TRUE(silent.failedAtCall);
    ASSERT_TRUE(silent.failureAs<HttpError>().has_value());
    EXPECT_EQ(silent.failureAs<HttpError>()->kind(), HttpError::Kind::Timeout);

    // A body JSON cannot express fails the call before anything is sent.
    ChatCompletionsRequest unwritable = hello();
    // JSON has no notation for NaN, so the request body cannot be written.
    unwritable.temperature = std::numeric_limits<double>::quiet_NaN();
    // Taken just before the call, so the comparison afterwards does not depend on how many
    // requests the cases above made.
    const int requestsBefore = server.requestCount();
    const Outcome notSent = run(client.streamingEvents(unwritable));
    EXPECT_TRUE(notSent.failedAtCall);
    EXPECT_TRUE(notSent.failureAs<EncodingError>().has_value()) << notSent.failureText().toStdString();
    EXPECT_EQ(server.requestCount(), requestsBefore);

    // Nobody listening: the call itself fails.
    OpenAICompatibleClient nowhere(QStringLiteral("http://127.0.0.1:1/v1"), QStringLiteral("k"));
    const Outcome refused = run(nowhere.streamingEvents(hello()));
    EXPECT_TRUE(refused.failedAtCall);
    ASSERT_TRUE(refused.failureAs<HttpError>().has_value());
    EXPECT_EQ(refused.failureAs<HttpError>()->kind(), HttpError::Kind::Connect);
}

// Keep-alive comments and blank lines are no progress: a server that sends
// nothing else times out as if it were silent, and the connection is closed.
TEST(StreamingCall, KeepAlivesDoNotHoldAReplyOpen)
{
    ScriptedHttpServer server;
    HttpScript script = sseScript(sseBody({chunk(R"("content":"a")")}));
    for (int i = 0; i < 500; ++i) // ten seconds of comments, one every 20 ms
        script.body(": keep-alive\n\n").wait(20);
    server.enqueue(script.stall());
    OpenAICompatibleClient client(base(server), QStringLiteral("k"));
    // About seven comments arrive in each 150 ms, so the transfer is never quiet that long. Only a
    // limit that counts reply data can end this call, which is why the error must be an
    // EventStreamError and not HttpError's timeout.
    client.setIdleTimeout(150ms);
    const Outcome outcome = run(client.streamingEvents(hello()));
    EXPECT_EQ(outcome.events, QStringList({"textStart 0", "textDelta 0 a"}));
    const auto idle = outcome.failureAs<EventStreamError>();
    ASSERT_TRUE(idle.has_value()) << outcome.failureText().toStdString();
    EXPECT_EQ(idle->kind(), EventStreamError::Kind::Idle);
    // The message quotes the timeout set above, so the two numbers have to change together.
    EXPECT_EQ(idle->message(), QStringLiteral("The server sent no reply data for 150 ms; the reply was stopped."));
    EXPECT_TRUE(server.waitForClientClose(1).has_value());
}

// A status-200 answer that is not an event stream is an error naming its
// content type, unless it is an error object, which speaks for itself.
TEST(StreamingCall, AnAnswerThatIsNoEventStreamFailsTheCall)
{
    struct Case {
        const char *name;
        HttpScript script;
        // The content type is quoted as sent, charset included. The last two rows share
        // application/json, so it is the body, not the header, that decides which message is
        // given.
        QString failure;
    };
    const Case cases[] = {
        {"an HTML page", HttpScript().head(200, {{"Content-Type", "text/html; charset=utf-8"}}).body("<html>Sign in</html>"),
         QStringLiteral("The server's reply is not an event stream (content type text/html; charset=utf-8).")},
        {"a whole JSON reply", HttpScript::json(200, R"({"choices":[{"message":{"content":"hi"}}]})"),
         QStringLiteral("The server's reply is not an event stream (content type application/json).")},
        {"a JSON error", HttpScript::json(200, R"({"error":{"message":"quota","code":"q"}})"),
         QStringLiteral("Error q: quota")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHttpServer server;
        server.enqueue(c.script);
        OpenAICompatibleClient client(base(server), QStringLiteral("k"));
        const Outcome outcome = run(client.streamingEvents(hello()));
        // The status was 200, yet the failure comes from the call and not from the first read: the
        // caller never gets a stream.
        EXPECT_TRUE(outcome.failedAtCall);
        EXPECT_EQ(outcome.failureText(), c.failure);
        EXPECT_TRUE(outcome.events.isEmpty());
    }
}

TEST(StreamingCall, AReplyPastItsSizeCapEnds)
{
    QStringList events;
    // The last argument caps the whole reply at 10 characters. Text and reasoning count together:
    // 5 + 4 = 9 passes, and the 2 of "ab" would make 11.
    ChatCompletionsStreamParser parser([&](StreamingEventType &&event) { events << describe(event); }, 10);
    parser.consumeLine("data: " + chunk(R"("content":"12345")"));
    parser.consumeLine("data: " + chunk(R"("reasoning_content":"6789")"));
    try {
        parser.consumeLine("data: " + chunk(R"("content":"ab")"));
        // Reached only if the line above did not throw.
        ADD_FAILURE() << "the reply went past its cap";
    } catch (const EventStreamError &e) {
        EXPECT_EQ(e.kind(), EventStreamError::Kind::TooLarge);
        EXPECT_EQ(e.message(), QStringLiteral("The reply grew beyond 10 characters; it was stopped."));
    }
    // The chunk that broke the cap leaves no event, not even for the one character that would
    // still have fitted.
    EXPECT_EQ(events, QStringList({"textStart 0", "textDelta 0 12345", "thinkingStart -1", "thinkingDelta -1 6789"}));
}

TEST(StreamingCall, WhiteSpaceAroundALineIsAnyUnicodeSpace)
{
    // A line is trimmed of Unicode white space at both ends before its field
    // is read: ASCII, two- and three-byte spaces alike, and nothing that only
    // looks like one (a multibyte letter or sign at either end stays).
    const QByteArray a = chunk(R"("content":"a")");
    const struct {
        const char *name;
        // Some literals are split after an escape because a hex escape takes in each hex digit
        // that follows: "\xA0data" would read the "da" as part of the number. The signs that must
        // stay share lead bytes with real spaces (C2 A1 beside C2 A0, E2 90 A3 beside E2 80 A8),
        // so a trim that looked at the first byte alone would fail here.
        QByteArray line;
        bool dataLine; // what consumeLine() answers: the line carried data
        // Whether the payload was read into events. It differs from dataLine where a sign is left
        // after the JSON: the line still counts as data, but it no longer parses and is passed
        // over without an error.
        bool text;
    } cases[] = {
        {"bare", "data: " + a, true, true},
        {"ASCII spaces", " \t\vdata: " + a + " \f\r", true, true},
        {"no-break space and ideographic space", "\xC2\xA0" "data:" + a + "\xE3\x80\x80", true, true},
        {"next line, line separator, narrow no-break space", "\xC2\x85\xE2\x80\xA8" "data: " + a + "\xE2\x80\xAF\xC2\x85", true, true},
        {"ogham and medium mathematical space", "\xE1\x9A\x80" "data: " + a + "\xE2\x81\x9F", true, true},
        {"a letter before the field", "\xC3\xA9" "data: " + a, false, false},
        {"an inverted exclamation mark before the field", "\xC2\xA1" "data: " + a, false, false},
        {"a sign after the payload", "data: " + a + "\xC2\xA1", true, false},
        {"a space sign after the payload", "data: " + a + "\xE2\x90\xA3", true, false},
        // Still data lines (keep-alives that count as such), with nothing to read.
        {"an empty data line", "data:", true, false},
        {"a data line of white space", " data: \xC2\xA0", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList events;
        // A new parser for each row, since textStart is sent only when a text begins and a reused
        // parser would not repeat it.
        ChatCompletionsStreamParser parser([&](StreamingEventType &&event) { events << describe(event); });
        EXPECT_EQ(parser.consumeLine(c.line), c.dataLine);
        EXPECT_EQ(events, c.text ? QStringList({"textStart 0", "textDelta 0 a"}) : QStringList());
    }
    const struct {
        const char *name;
        QByteArray line;
        // Whether the line counts as the end of the stream. With a letter after it, "[DONE]" is
        // just an unreadable payload.
        bool end;
    } ends[] = {
        {"bare", "data: [DONE]", true},
        {"Unicode spaces", "\xE2\x80\xA9 data:\xC2\xA0[DONE]\xE2\x80\x8A\t", true},
        {"a letter after it", "data: [DONE]\xC3\xA9", false},
    };
    for (const auto &c : ends) {
        SCOPED_TRACE(c.name);
        ChatCompletionsStreamParser parser([](StreamingEventType &&) {});
        parser.consumeLine(c.line);
        // The end marker sends no event, so it is observed through finish(), which throws CutOff
        // when no end was seen.
        bool cutOff = false;
        try {
            parser.finish();
        } catch (const EventStreamError &e) {
            cutOff = e.kind() == EventStreamError::Kind::CutOff;
        }
        EXPECT_EQ(cutOff, !c.end);
    }
}

TEST(StreamingCall, StoppingTheConsumerClosesTheConnectionWithin200ms)
{
    ScriptedHttpServer server;
    server.enqueue(sseScript(sseBody({chunk(R"("content":"first")")})).stall());
    OpenAICompatibleClient client(base(server), QStringLiteral("k"));
    // Declared outside the block because it is set inside and compared after the channel is gone.
    ServerClock::time_point stoppedAt;
    {
        // The whole road a chat takes: the engine's events through the reducer.
        EventChannel<StreamEvent> replies = await(client.stream(hello()));
        // The lambda has a name because its coroutine reaches the captures through the lambda
        // object, which must outlive the coroutine.
        auto readOne = [&]() -> QCoro::Task<std::optional<StreamEvent>> { co_return co_await replies.next(); };
        std::optional<StreamEvent> first = await(readOne());
        ASSERT_TRUE(first.has_value());
        EXPECT_EQ(describe(first->event), QStringLiteral("textStart 0"));
        // The last statement of the block: the channel is destroyed right after it, and that
        // destruction is the stop being timed.
        stoppedAt = ServerClock::now();
    }
    // Waits far longer than the 200 ms allowed, so that a late close is reported with its time and
    // told apart from one that never came.
    const auto closedAt = server.waitForClientClose(1, 2s);
    ASSERT_TRUE(closedAt.has_value()) << "the server never saw the connection close";
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(*closedAt - stoppedAt).count(), 200);
}

TEST(StreamingCall, AStopBeforeTheServerAnswersClosesTheConnection)
{
    ScriptedHttpServer server;
    server.enqueue(HttpScript().stall()); // the request arrives; no answer ever comes
    OpenAICompatibleClient client(base(server), QStringLiteral("k"));
    std::stop_source stop;
    ChatCompletionsRequest request = hello();
    request.stopToken = stop.get_token();
    // The call is started but not awaited: the server never answers, so awaiting it here would
    // leave no chance to request the stop.
    auto starting = client.stream(request);
    // Without this wait the stop could come before the request was sent, and there would be no
    // waiting connection to close.
    ASSERT_TRUE(server.waitForRequests(1));
    const ServerClock::time_point stoppedAt = ServerClock::now();
    stop.request_stop();
    // Any exception will do: the test fixes that a stopped call ends by throwing, not with which
    // type.
    EXPECT_ANY_THROW(await(std::move(starting)));
    const auto closedAt = server.waitForClientClose(1, 2s);
    ASSERT_TRUE(closedAt.has_value()) << "the server never saw the connection close";
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(*closedAt - stoppedAt).count(), 200);
}

TEST(StreamingCall, EveryToolCallOfTheReplyGetsItsWholeArguments)
{
    const struct {
        const char *name;
        QByteArray body;
        // Traced for the first row: index 0 gets {"x" and then :1}, index 1 gets { and then },
        // with the fragments interleaved. In the second row a fragment with neither index nor id
        // continues the open call. In the third a new id under the same index starts a new call,
        // while a repeated id continues it.
        QStringList arguments; // of the ready calls, in order
    } rows[] = {
        {"two parallel calls without ids",
         sseBody({chunk(R"("tool_calls":[{"index":0,"function":{"name":"a","arguments":"{\"x\""}}])"),
                  chunk(R"("tool_calls":[{"index":1,"function":{"name":"b","arguments":"{"}}])"),
                  chunk(R"("tool_calls":[{"index":0,"function":{"arguments":":1}"}},{"index":1,"function":{"arguments":"}"}}])"),
                  chunk("", "tool_calls")}),
         {R"({"x":1})", "{}"}},
        {"fragments without an index",
         sseBody({chunk(R"("tool_calls":[{"id":"c1","function":{"name":"f","arguments":""}}])"),
                  chunk(R"("tool_calls":[{"function":{"arguments":"{\"q\""}}])"),
                  chunk(R"("tool_calls":[{"function":{"arguments":":1}"}}])"), chunk("", "tool_calls")}),
         {R"({"q":1})"}},
        {"two calls with ids under one index",
         sseBody({chunk(R"("tool_calls":[{"index":0,"id":"a","function":{"name":"f","arguments":"{\"n\":1}"}}])"),
                  chunk(R"("tool_calls":[{"index":0,"id":"b","function":{"name":"f","arguments":"{\"n\":"}}])"),
                  chunk(R"("tool_calls":[{"index":0,"id":"b","function":{"arguments":"2}"}}])"), chunk("", "tool_calls")}),
         {R"({"n":1})", R"({"n":2})"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedHttpServer server;
        server.enqueue(sseScript(row.body));
        OpenAICompatibleClient client(base(server), QStringLiteral("k"));
        EventChannel<StreamEvent> replies = await(client.stream(hello()));
        // Each event carries the reply as built up so far, so the last result before the channel
        // runs dry holds the finished tool calls. A reply with no events would give an empty
        // chunk, which the check on toolCalls catches.
        auto last = [&]() -> QCoro::Task<StreamChunk> {
            StreamChunk latest;
            while (auto event = co_await replies.next())
                latest = event->result;
            co_return latest;
        };
        const StreamChunk reply = await(last());
        ASSERT_TRUE(reply.toolCalls.has_value());
        QStringList arguments;
        for (const auto &call : *reply.toolCalls)
            arguments.append(call.function.arguments.value_or(QString()));
        EXPECT_EQ(arguments, row.arguments);
    }
}

namespace {

// At namespace scope because Qt takes the message handler as a plain function pointer, which
// cannot carry a captured list.
QStringList logged;
void keepMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    // Keeps messages of each level and category, so the count checked below covers whatever is
    // logged while the handler is installed.
    logged.append(text);
}

} // namespace

TEST(StreamingCall, OnlyTheStreamedPayloadIsLoggedAndOnlyAtDebugLevel)
{
    ScriptedHttpServer server;
    for (int i = 0; i < 3; ++i)
        server.enqueue(sseScript(""));
    server.enqueue(HttpScript::json(200, "{}"));
    OpenAICompatibleClient client(base(server), QStringLiteral("sk-secret"));
    logged.clear();
    // Returns the handler it replaces, which is put back below; a null one restores Qt's default.
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    const LogLevel level = llmClientsLogger()->level();

    run(client.streamingEvents(hello()));
    // A copy made before the level is raised, so the later messages do not show up in it.
    const QStringList atWarning = logged;
    modifyLLMClientsLogger([](Logger &logger) { logger.setLevel(LogLevel::Debug); });
    run(client.streamingEvents(hello()));
    // Two calls run at Debug level, yet one message is expected in all: the gpt-4o payload. This
    // one must add none.
    run(client.streamingEvents(hello(QStringLiteral("o3-mini"))));

    // Level and handler are restored before the checks, because a failed ASSERT leaves the test at
    // once and would let both leak into later tests.
    modifyLLMClientsLogger([level](Logger &logger) { logger.setLevel(level); });
    qInstallMessageHandler(previous);
    EXPECT_TRUE(atWarning.isEmpty()) << atWarning.join(u'\n').toStdString();
    ASSERT_EQ(logged.size(), 1) << logged.join(u'\n').toStdString();
    EXPECT_TRUE(logged[0].contains(QStringLiteral("Request payload:\n"))) << logged[0].toStdString();
    // The space after the colon matters: the payload is logged in indented form, not as compact
    // JSON.
    EXPECT_TRUE(logged[0].contains(QStringLiteral("\"model\": \"gpt-4o\""))) << logged[0].toStdString();
    EXPECT_FALSE(logged[0].contains(QStringLiteral("sk-secret")));
    // Compared without regard to case, since header names may be written either way.
    EXPECT_FALSE(logged[0].contains(QStringLiteral("Authorization"), Qt::CaseInsensitive));
}
