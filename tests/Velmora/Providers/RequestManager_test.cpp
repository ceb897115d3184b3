// One prompt on several models at once, against a local server that speaks
// the chat-completions wire format.
#include "LLMClients/NoClient.h"
#include "LLMClients/VendorClients/OpenAICompatibleClient.h"
#include "Velmora/Providers/CompletionSession.h"
#include "Velmora/Providers/LLMRequestManager.h"

#include "support/Await.h"
#include "support/ScriptedHttpServer.h"

#include <gtest/gtest.h>

#include "support/QtPrinters.h"

#include <QSignalSpy>

using namespace velmora;
using velmora::test::HttpScript;
using Status = CompletionResponse::Status;

namespace {

// Sends prompts through LLMRequestManager to a local scripted server and checks what each response
// reports: its statuses, thinking, completion and error. The small helpers build the streamed
// reply as text, and the fixture gives each client a path prefix of its own, so that a handler can
// tell the pairs apart by path. A batch holds tasks and responses at matching indexes; the tests
// spin the event loop until the tasks end, then read the responses. The last test needs no server:
// it drives CompletionResponse and BatchCompletionsSession directly and counts their signals.
QByteArray chunk(const char *delta, const char *finish = nullptr)
{
    // The delta is spliced in as the raw members of a JSON object, so it must bring its own quotes
    // and commas but no braces. chunk("", "stop") gives "delta":{} with "finish_reason":"stop";
    // without a finish the reason is a bare null, not the string "null".
    return QByteArray(R"({"id":"c","object":"chat.completion.chunk","created":1,"model":"m","choices":[{"index":0,"delta":{)")
        + delta + R"(},"finish_reason":)" + (finish ? QByteArray("\"") + finish + "\"" : QByteArray("null")) + "}]}";
}

HttpScript sseHead()
{
    // Sends only the head. Chunked framing needs no length up front, so a test can add body pieces
    // later and put a gate between them.
    return HttpScript().head(200, {{"Content-Type", "text/event-stream"}}, test::BodyFraming::Chunked);
}

QByteArray event(const QByteArray &data)
{
    // The blank line is what ends a server-sent event. Only bodies put together by hand need this;
    // HttpScript::sse is given bare chunks.
    return "data: " + data + "\n\n";
}

ChatCompletionsRequest prompt()
{
    return ChatCompletionsRequest(QStringLiteral("m"), {ChatMessage::user(QStringLiteral("2+2?"))}, true, 1.0);
}

// Every status the response announces, in order.
class StatusLog {
public:
    // Statuses set before the log is made are not recorded, so make it before the event loop runs.
    // The lambdas capture this while the connections belong to the response, so the log has to
    // live as long as the response can still signal.
    explicit StatusLog(const std::shared_ptr<CompletionResponse> &response) : m_response(response)
    {
        QObject::connect(response.get(), &CompletionResponse::statusChanged, response.get(),
                         [this] { statuses.append(m_response->status()); });
        QObject::connect(response.get(), &CompletionResponse::updates, response.get(), [this] {
            thinking.append(m_response->thinking() ? m_response->thinking()->toString() : QStringLiteral("<none>"));
        });
    }
    QList<Status> statuses;
    QStringList thinking;

private:
    std::shared_ptr<CompletionResponse> m_response;
};

bool allFinal(const BatchCompletionsSession &batch)
{
    // Finished here means ended in whatever way, failure included. A batch without tasks counts as
    // final at once.
    for (const auto &task : batch.tasks()) {
        if (!task->isFinished())
            return false;
    }
    return true;
}

class RequestManagerTest : public testing::Test {
protected:
    std::shared_ptr<LLMClient> clientAt(const QByteArray &prefix)
    {
        // With the prefix "/plain" the base becomes /plain/v1, so the request path starts with
        // "/plain/", which is what the handlers match.
        return std::make_shared<OpenAICompatibleClient>(server.url(prefix + "/v1").toString(), QStringLiteral("key"));
    }

    // Declared before the manager and therefore destroyed after it, so the manager never outlives
    // the server its clients talk to.
    test::ScriptedHttpServer server;
    LLMRequestManager manager{LLMRouter::empty()};
};

TEST_F(RequestManagerTest, ThreeModelsAnswerOnePrompt)
{
    // The reply is chosen by path rather than queued, because the three requests may arrive in any
    // order.
    server.setHandler([](const test::RecordedRequest &request) -> std::optional<HttpScript> {
        if (request.path.startsWith("/reasoning/"))
            return HttpScript::sse({chunk(R"("role":"assistant","reasoning_content":"Let me")"),
                                    chunk(R"("reasoning_content":" think.")"), chunk(R"("content":"Four.")"),
                                    chunk("", "stop"), "[DONE]"});
        if (request.path.startsWith("/plain/"))
            return HttpScript::sse({chunk(R"("content":"Hello")"), chunk(R"("content":" there")", "stop"), "[DONE]"});
        // Whatever matches neither prefix lands here: the /broken pair, and later the direct
        // test() call made on the same path.
        return HttpScript::json(500, R"({"error":{"message":"The server had an error","type":"server_error"}})");
    });
    auto batch = manager.start({{clientAt("/reasoning"), prompt()}, {clientAt("/plain"), prompt()},
                                {clientAt("/broken"), prompt()}});
    ASSERT_EQ(batch->responses().size(), 3);
    ASSERT_EQ(batch->tasks().size(), 3);
    for (const auto &response : batch->responses()) {
        EXPECT_EQ(response->status(), Status::connecting);
        EXPECT_EQ(response->model(), std::nullopt);
        EXPECT_EQ(response->providerId(), std::nullopt);
    }
    EXPECT_EQ(server.requestCount(), 0) << "nothing starts before the caller's turn has ended";

    // The event loop has not run since start(), so the logs miss no change. Connecting was set
    // earlier and is therefore absent from the expected lists.
    StatusLog reasoning(batch->responses().at(0));
    StatusLog plain(batch->responses().at(1));
    StatusLog broken(batch->responses().at(2));
    ASSERT_TRUE(test::spinUntil([&] { return allFinal(*batch); }));

    EXPECT_EQ(reasoning.statuses, (QList<Status>{Status::generating, Status::thinking, Status::generating, Status::finished}));
    // Matches a whole snapshot, not a substring: the first piece must have been visible by itself
    // before " think." was joined to it.
    EXPECT_TRUE(reasoning.thinking.contains(QStringLiteral("Let me")));
    EXPECT_EQ(batch->responses().at(0)->thinking()->toString(), QStringLiteral("Let me think."));
    EXPECT_EQ(batch->responses().at(0)->completion()->toString(), QStringLiteral("Four."));

    EXPECT_EQ(plain.statuses, (QList<Status>{Status::generating, Status::finished}));
    EXPECT_EQ(batch->responses().at(1)->thinking(), std::nullopt);
    EXPECT_EQ(batch->responses().at(1)->completion()->toString(), QStringLiteral("Hello there"));
    EXPECT_EQ(batch->responses().at(1)->lastError(), std::nullopt);

    EXPECT_EQ(broken.statuses, QList<Status>{Status::failed});
    const auto &failed = batch->responses().at(2);
    // The expected text comes from the client's own check against the same failing path, so the
    // wording is not fixed here. The later contains() ties it to the server's message.
    const QString expected = test::await(clientAt("/broken")->test(QStringLiteral("m"))).message;
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(failed->lastError(), expected) << "the error's readable text";
    EXPECT_TRUE(failed->lastError()->contains(QStringLiteral("The server had an error")));
    EXPECT_EQ(failed->thinking(), std::nullopt);
    EXPECT_EQ(failed->completion(), std::nullopt);
}

TEST_F(RequestManagerTest, CancellingOnePairEndsItAndLeavesTheOthers)
{
    // A server plays one script at a time, so the other model has its own.
    test::ScriptedHttpServer other;
    // Nobody opens the gate "never", so "late" is not sent and this reply can end only by the
    // cancel.
    server.enqueue(sseHead().body(event(chunk(R"("reasoning_content":"Let me")"))).waitForGate("never").body(
        event(chunk(R"("content":"late")"))));
    // The gate "rest" holds back the stop chunk, which keeps this pair generating while the other
    // one is cancelled.
    other.enqueue(sseHead().body(event(chunk(R"("content":"Hi")"))).waitForGate("rest").body(
        event(chunk("", "stop")) + event("[DONE]")));
    auto fastClient = std::make_shared<OpenAICompatibleClient>(other.url("/v1").toString(), QStringLiteral("key"));
    auto batch = manager.start({{clientAt("/slow"), prompt()}, {fastClient, prompt()}});
    const auto slow = batch->responses().at(0);
    const auto fast = batch->responses().at(1);
    // Both replies must be under way first; otherwise the cancel could come before "Let me" and
    // there would be no partial text to check.
    ASSERT_TRUE(test::spinUntil([&] { return slow->status() == Status::thinking && fast->completion(); }));

    batch->tasks().at(0)->cancel();
    ASSERT_TRUE(test::spinUntil([&] { return batch->tasks().at(0)->isFinished(); }));
    EXPECT_EQ(slow->status(), Status::finished);
    EXPECT_EQ(slow->thinking()->toString(), QStringLiteral("Let me")) << "what it had received";
    EXPECT_EQ(slow->lastError(), std::nullopt);
    EXPECT_EQ(fast->status(), Status::generating) << "the other pair goes on";
    EXPECT_TRUE(server.waitForClientClose(server.requests().at(0).connection)) << "the cancelled reply was aborted";

    other.openGate("rest");
    ASSERT_TRUE(test::spinUntil([&] { return batch->tasks().at(1)->isFinished(); }));
    EXPECT_EQ(fast->status(), Status::finished);
    EXPECT_EQ(fast->completion()->toString(), QStringLiteral("Hi"));
}

TEST_F(RequestManagerTest, CancellingWhileConnectingEndsAtOnce)
{
    server.setHandler([](const test::RecordedRequest &) -> std::optional<HttpScript> { return HttpScript().stall(); });
    auto batch = manager.start({{clientAt("/stalled"), prompt()}});
    // Nothing is sent until the event loop runs, so this wait makes sure the cancel meets a
    // request the server already holds and never answers.
    ASSERT_TRUE(server.waitForRequests(1));
    batch->cancel();
    // Read with no spin after cancel(), so the status has to change within the call itself.
    EXPECT_EQ(batch->responses().at(0)->status(), Status::finished);
    EXPECT_FALSE(CompletionResponse::isActive(batch->responses().at(0)->status()));
}

TEST_F(RequestManagerTest, AClientThatCannotOpenAStreamFails)
{
    auto batch = manager.start({{std::make_shared<NoClient>(), prompt()}});
    ASSERT_TRUE(test::spinUntil([&] { return allFinal(*batch); }));
    const auto &response = batch->responses().at(0);
    EXPECT_EQ(response->status(), Status::failed);
    EXPECT_EQ(response->lastError(), QStringLiteral("No service found"));
    EXPECT_EQ(response->thinking(), std::nullopt);
    EXPECT_EQ(response->completion(), std::nullopt);

    // An empty list still gives a batch that can be read, with no responses and no tasks.
    auto empty = manager.start({});
    EXPECT_TRUE(empty->responses().isEmpty());
    EXPECT_TRUE(empty->tasks().isEmpty());
}

TEST(CompletionResponse, NotificationsAndStatuses)
{
    auto response = CompletionResponse::create();
    QSignalSpy changed(response.get(), &CompletionResponse::completionChanged);
    QSignalSpy updates(response.get(), &CompletionResponse::updates);
    QSignalSpy texts(response.get(), &CompletionResponse::completionUpdates);
    response->setCompletion(SharedText(QStringLiteral("abc")));
    // The same text again: completionChanged stays at 1, while updates and completionUpdates both
    // reach 2.
    response->setCompletion(SharedText(QStringLiteral("abc")));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(updates.count(), 2);
    EXPECT_EQ(texts.count(), 2);
    response->setCompletion(std::nullopt);
    EXPECT_EQ(texts.count(), 2) << "nothing to send for an absent text";
    // Thinking was already absent, yet this counts as an update: two for "abc", one for clearing
    // the completion and one here make 4.
    response->setThinking(std::nullopt);
    EXPECT_EQ(updates.count(), 4);
    QSignalSpy status(response.get(), &CompletionResponse::statusChanged);
    // A new response is already connecting, so setting that again announces nothing. Setting the
    // error does not raise updates either.
    response->setStatus(Status::connecting);
    response->setLastError(QStringLiteral("x"));
    EXPECT_EQ(status.count(), 0);
    EXPECT_EQ(updates.count(), 4);

    for (Status s : {Status::connecting, Status::thinking, Status::generating})
        EXPECT_TRUE(CompletionResponse::isActive(s));
    for (Status s : {Status::finished, Status::failed})
        EXPECT_FALSE(CompletionResponse::isActive(s));
    EXPECT_NE(CompletionResponse::create()->id(), response->id());

    BatchCompletionsSession batch;
    QSignalSpy tasks(&batch, &BatchCompletionsSession::tasksChanged);
    QSignalSpy responses(&batch, &BatchCompletionsSession::responsesChanged);
    const BatchCompletionsSession::Tasks list{std::make_shared<CompletionTask>()};
    batch.setTasks(list);
    // Setting an equal task list again is silent, but setting equal responses again signals again,
    // hence the counts 1 and 2 below.
    batch.setTasks(list);
    batch.setResponses({response});
    batch.setResponses({response});
    EXPECT_EQ(tasks.count(), 1);
    EXPECT_EQ(responses.count(), 2);
}

} // namespace
