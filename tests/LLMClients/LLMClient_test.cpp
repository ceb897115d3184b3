/*
 * Runs the LLM clients and the stream adapters on scripted event channels, with no network behind
 * them. A Script lists events and an ending, scripted() turns it into a channel that is filled and
 * ended before anyone reads it, and FakeBackend serves that channel so that the inherited stream()
 * and test() run on top. drainNow() reads a channel to its end and keeps elements and error side
 * by side, so a test can check both what arrived and how it ended. The logger is shared by the
 * clients, so the tests that replace it put the original back before they finish.
 */
#include "LLMClients/AppError.h"
#include "LLMClients/TestText.h"
#include "LLMClients/ImageClient.h"
#include "LLMClients/LLMClient.h"
#include "LLMClients/ModuleLogger.h"
#include "LLMClients/NoClient.h"
#include "LLMClients/StreamAdapters.h"
#include "OpenAISDK/OpenAIError.h"
#include "Printers.h"
#include "support/Await.h"

#include <gtest/gtest.h>

#include <QtGlobal>

#include <stdexcept>

using namespace velmora;
using velmora::test::await;
using velmora::test::spinUntil;
using E = StreamingEventType;

using velmora::test::s;
using velmora::test::jpegBytes;

namespace {


// What a backend's stream does: the events it yields, then how it ends.
struct Script {
    std::vector<E> events;
    std::exception_ptr endsWith;      // nullptr: finishes normally
    std::exception_ptr failsAtCall;   // thrown by streamingEvents itself
};

// Yields all events before a consumer exists, so the tests rely on the channel buffering them and
// delivering the ending after them. failsAtCall is not looked at here; it belongs to the call,
// before there is a channel.
EventChannel<E> scripted(const Script &script)
{
    auto [channel, producer] = EventChannel<E>::create();
    for (const auto &event : script.events)
        producer.yield(event);
    if (script.endsWith)
        producer.fail(script.endsWith);
    else
        producer.finish();
    // A structured binding is not moved implicitly on return, so the std::move is needed to hand
    // the channel over rather than ask for a copy.
    return std::move(channel);
}

// Supplies only the event source; stream() and test() are inherited. Set the script before the
// call. It is not used up, so a second call replays it from the first event.
class FakeBackend : public ComposedLLMClient {
public:
    Script script;
    std::optional<ChatCompletionsRequest> lastRequest;

    QString name() const override { return s("Fake"); }
    bool supportsModel(const QString &model) const override { return model.startsWith(QLatin1String("fake-")); }
    QCoro::Task<EventChannel<E>> streamingEvents(ChatCompletionsRequest request) override
    {
        // Recorded before the scripted refusal, so that a test can look at the request even when
        // the call throws.
        lastRequest = request;
        if (script.failsAtCall)
            std::rethrow_exception(script.failsAtCall);
        co_return scripted(script);
    }
};

// A backend with a stream of its own, not the composition.
class OwnStreamBackend : public LLMClient {
public:
    // Counts calls to stream(), which shows whether the probe came through this override.
    int calls = 0;
    QString name() const override { return s("Own"); }
    bool supportsModel(const QString &) const override { return true; }
    QCoro::Task<EventChannel<StreamEvent>> stream(ChatCompletionsRequest request) override
    {
        ++calls;
        co_return streamEvents(scripted({{E::textDelta(s("hi"), 0)}, nullptr, nullptr}), request.model);
    }
};

// What a channel delivered up to its end; error stays null when it finished normally.
template<typename T>
struct Drained {
    std::vector<T> elements;
    std::exception_ptr error;
};

// Takes the channel by value so that the coroutine frame owns it while suspended. An empty
// optional from next() is the normal end; an exception is stored instead of passed on, which keeps
// the elements read before it.
template<typename T>
QCoro::Task<Drained<T>> drain(EventChannel<T> channel)
{
    Drained<T> out;
    try {
        while (auto element = co_await channel.next())
            out.elements.push_back(std::move(*element));
    } catch (...) {
        out.error = std::current_exception();
    }
    co_return out;
}

template<typename T>
Drained<T> drainNow(EventChannel<T> channel)
{
    return await(drain(std::move(channel)));
}

// Goes through the convenience overload that builds the request itself. Model "fake-1" and
// temperature 0.3 differ from the probe's "fake-model" and 1.0, so a request left over from the
// probe cannot pass for this one.
QCoro::Task<EventChannel<StreamEvent>> startHello(LLMClient &client)
{
    return client.stream(s("fake-1"), {ChatMessage::user(s("hello"))}, 0.3);
}

} // namespace

// test() reports a failure as a result with its message instead of throwing, whether the error
// comes from the call or from within the stream.
TEST(LLMClient, HelloProbe)
{
    struct Case {
        const char *name;
        Script script;
        LLMClient::TestResult expected;
    };
    // Success depends on the ending alone: a stream without elements passes, while one that breaks
    // after "a" and "b" fails with the text of its error.
    const Case cases[] = {
        {"a stream without elements", {}, {true, QString()}},
        {"a whole reply", {{E::textStart(0), E::textDelta(s("Hi!"), 0), E::done(s("stop"))}, nullptr, nullptr}, {true, QString()}},
        {"refused at the call", {{}, nullptr, std::make_exception_ptr(OpenAIError::httpError(401, s("bad key")))},
         {false, s("Unexpected http code 401\nbad key")}},
        {"fails after some elements",
         {{E::textDelta(s("a"), 0), E::textDelta(s("b"), 0)}, std::make_exception_ptr(std::runtime_error("connection reset")), nullptr},
         {false, s("connection reset")}},
        {"an application error", {{}, std::make_exception_ptr(AppError::apiError(s("quota"))), nullptr}, {false, s("quota")}},
    };
    for (const auto &c : cases) {
        // A new client for each case, so that a set lastRequest can only come from this case's
        // call.
        FakeBackend client;
        client.script = c.script;
        EXPECT_EQ(await(client.test(s("fake-model"))), c.expected) << c.name;
        ASSERT_TRUE(client.lastRequest) << c.name;
    }
}

TEST(LLMClient, ProbeAndConvenienceBuildTheSameRequest)
{
    FakeBackend client;
    await(client.test(s("fake-model")));
    const ChatCompletionsRequest &r = *client.lastRequest;
    EXPECT_EQ(r.model, s("fake-model"));
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_EQ(r.messages[0].role, s("user"));
    EXPECT_EQ(r.messages[0].contents, QList{MessageContent::text(s("hello"))});
    EXPECT_EQ(r.messages[0].toolCalls, std::nullopt);
    EXPECT_EQ(r.messages[0].toolCallId, std::nullopt);
    // The probe reads a stream, yet the request's stream flag stays false and the stream options
    // are set all the same.
    EXPECT_FALSE(r.stream);
    EXPECT_EQ(r.temperature, 1.0);
    EXPECT_EQ(r.maxTokens, std::nullopt);
    EXPECT_EQ(r.tools, std::nullopt);
    EXPECT_EQ(r.streamOptions, ChatCompletionsRequest::StreamOptions{true});
    EXPECT_EQ(r.thinkingEffort, std::nullopt);
    EXPECT_EQ(r.serverTools, std::nullopt);

    // Only the recorded request matters here; the empty default script makes the drain end at
    // once.
    drainNow(await(startHello(client)));
    EXPECT_EQ(client.lastRequest->model, s("fake-1"));
    EXPECT_EQ(client.lastRequest->temperature, 0.3);
}

// A client that overrides stream() must be probed through that override. A count of exactly 1 also
// rules out a second attempt.
TEST(LLMClient, ProbeGoesThroughTheClientsOwnStream)
{
    OwnStreamBackend client;
    EXPECT_EQ(await(client.test(s("m"))), (LLMClient::TestResult{true, QString()}));
    EXPECT_EQ(client.calls, 1);
}

TEST(LLMClient, ComposedStream)
{
    FakeBackend client;
    client.script.events = {E::textStart(0), E::textDelta(s("Hel"), 0), E::textDelta(s("lo"), 0), E::done(s("stop"))};
    // The name has capitals, a slash and a space, and supportsModel() would say no to it. It must
    // still appear unaltered in each element, so stream() neither checks nor normalises the model.
    ChatCompletionsRequest request(s("Fake-Model/Exact Name"), {ChatMessage::user(s("x"))}, true, 0.2);
    const auto drained = drainNow(await(client.stream(request)));
    EXPECT_FALSE(drained.error);
    // Fatal on purpose of the indexing below: with fewer elements the loop would read past the end
    // of the vector.
    ASSERT_EQ(drained.elements.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(drained.elements[i].event, client.script.events[i]);
        EXPECT_EQ(drained.elements[i].result.model, s("Fake-Model/Exact Name"));
    }
    // Each result is a running total, not a delta: "Hel" after the second event, "Hello" after the
    // third, and the closing event keeps that text while adding the finish reason "stop".
    EXPECT_EQ(drained.elements[1].result.completed, s("Hel"));
    EXPECT_EQ(drained.elements[3].result.completed, s("Hello"));
    EXPECT_EQ(drained.elements[3].result.finishReason, s("stop"));
    // The request reaches the backend unchanged.
    EXPECT_TRUE(client.lastRequest->stream);
    EXPECT_EQ(client.lastRequest->temperature, 0.2);

    // A refusal comes out of stream() itself, not out of the stream.
    client.script.failsAtCall = std::make_exception_ptr(OpenAIError::urlError());
    EXPECT_THROW(await(client.stream(request)), OpenAIError);
}

TEST(LLMClient, Defaults)
{
    FakeBackend client;
    EXPECT_EQ(client.id(), client.name());
    EXPECT_TRUE(await(client.fetchModels()).isEmpty());
    EXPECT_FALSE(client.lastRequest) << "the default model list sends nothing";
}

// The comparisons are between shared pointers, so they prove that both clients hold the same
// Logger object and not merely equal settings.
TEST(LLMClient, OneSharedLogger)
{
    FakeBackend a;
    NoClient b;
    const auto original = a.logger();
    EXPECT_EQ(original->label(), s("LLMClients"));
    EXPECT_EQ(original->level(), LogLevel::Warning);
    EXPECT_EQ(b.logger(), original);

    auto replacement = std::make_shared<Logger>(s("LLMClients"), LogLevel::Error);
    a.setLogger(replacement);
    EXPECT_EQ(b.logger(), replacement);
    EXPECT_EQ(llmClientsLogger(), replacement);
    // Changed through b and read back through a: the level goes from the replacement's Error to
    // Trace for both.
    b.modifyLogger([](Logger &logger) { logger.setLevel(LogLevel::Trace); });
    EXPECT_EQ(a.logger()->level(), LogLevel::Trace);
    // A failed EXPECT does not leave the test, so this line is still reached and later tests get
    // the Warning level back.
    a.setLogger(original);
}

namespace {
// At namespace scope because a Qt message handler is a plain function pointer and cannot carry
// state of its own.
QStringList capturedLines;
void capture(QtMsgType, const QMessageLogContext &, const QString &line) { capturedLines.push_back(line); }
} // namespace

TEST(LLMClient, PayloadLoggedOnlyAtDebugLevel)
{
    // The keys are inserted as model, messages, b. The expected text has them as b, messages,
    // model, so the logged payload is sorted by key and not in insertion order.
    const OrderedJson body = {{"model", "m"}, {"messages", OrderedJson::array()}, {"b", 1}};
    const auto original = llmClientsLogger();
    capturedLines.clear();
    const auto previous = qInstallMessageHandler(capture);
    logDebugPayload(body); // level warning: nothing
    setLLMClientsLogger(std::make_shared<Logger>(s("LLMClients"), LogLevel::Debug));
    logDebugPayload(body);
    // Handler and logger are restored before the first ASSERT, which would return from the test
    // and leave both replaced.
    qInstallMessageHandler(previous);
    setLLMClientsLogger(original);

    ASSERT_EQ(capturedLines.size(), 1);
    EXPECT_EQ(capturedLines[0], s("[LLMClients] Request payload:\n{\n  \"b\": 1,\n  \"messages\": [],\n  \"model\": \"m\"\n}"));
}

TEST(NoClient, StandsInForAMissingProvider)
{
    NoClient client;
    EXPECT_EQ(client.name(), s("Error"));
    EXPECT_EQ(client.id(), s("Error"));
    EXPECT_FALSE(client.supportsModel(s("gpt-4o")));
    // Caught by hand because EXPECT_THROW would check the type only, and the kind matters here
    // too. test() below turns the same error into a failed result.
    try {
        await(client.stream(ChatCompletionsRequest(s("m"), {}, true, 1.0)));
        ADD_FAILURE() << "no error";
    } catch (const AppError &e) {
        EXPECT_EQ(e.kind(), AppError::Kind::NoServiceFound);
    }
    EXPECT_EQ(await(client.test(s("m"))), (LLMClient::TestResult{false, s("No service found")}));
    EXPECT_TRUE(await(client.fetchModels()).isEmpty());
}

// Each message is checked twice, on the error itself and through errorMessage() on an
// exception_ptr. An empty API error text stays empty instead of being replaced by a general one.
TEST(AppError, Messages)
{
    const std::pair<AppError, QString> cases[] = {
        {AppError::httpError(404), s("HTTP 404")},
        {AppError::apiError(QString()), QString()},
        {AppError::apiError(s("rate limited")), s("rate limited")},
        {AppError::unknown(s("odd")), s("odd")},
        {AppError::insufficientQuota(), s("Insufficient Quota")},
        {AppError::noServiceFound(), s("No service found")},
    };
    for (const auto &[error, message] : cases) {
        EXPECT_EQ(error.message(), message);
        EXPECT_EQ(errorMessage(std::make_exception_ptr(error)), message);
    }
    // Equality covers the status code as well as the kind: 404 equals 404 but not 500.
    EXPECT_TRUE(AppError::httpError(404) == AppError::httpError(404));
    EXPECT_FALSE(AppError::httpError(404) == AppError::httpError(500));
}

// ---- Stream adapters --------------------------------------------------------

TEST(StreamAdapters, OneElementPerEventThenTheUpstreamEnding)
{
    struct Case {
        const char *name;
        Script script;
    };
    const Case cases[] = {
        {"no events", {}},
        {"events that change nothing still yield", {{E::ping(), E::textEnd(0), E::thinkingEnd(1)}, nullptr, nullptr}},
        {"an error after three events",
         {{E::textDelta(s("a"), 0), E::textDelta(s("b"), 0), E::ping()}, std::make_exception_ptr(OpenAIError::httpError(502)), nullptr}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Reading uses a channel up, so the script is turned into a new one for each of the two
        // adapters.
        const auto events = drainNow(streamEvents(scripted(c.script), s("m")));
        const auto chunks = drainNow(chunkStream(streamEvents(scripted(c.script), s("m"))));
        // The counts must match exactly: an event that leaves the result as it was, such as a
        // ping, still produces an element. The loop below also indexes by these sizes.
        ASSERT_EQ(events.elements.size(), c.script.events.size());
        ASSERT_EQ(chunks.elements.size(), c.script.events.size());
        for (size_t i = 0; i < events.elements.size(); ++i) {
            EXPECT_EQ(events.elements[i].event, c.script.events[i]);
            // chunkStream() passes on the result half of each element and drops the event.
            EXPECT_EQ(chunks.elements[i], events.elements[i].result);
        }
        EXPECT_EQ(bool(events.error), bool(c.script.endsWith));
        EXPECT_EQ(bool(chunks.error), bool(c.script.endsWith));
        if (c.script.endsWith) {
            EXPECT_THROW(std::rethrow_exception(events.error), OpenAIError);
            EXPECT_THROW(std::rethrow_exception(chunks.error), OpenAIError);
        }
    }
}

namespace {

// An upstream that stays open, reporting how it was terminated.
struct OpenUpstream {
    EventChannel<E> channel;
    ChannelProducer<E> producer;
    // Shared with the termination callback, which may run after this struct is gone; empty until
    // the channel terminates.
    std::shared_ptr<std::optional<ChannelTermination>> terminated = std::make_shared<std::optional<ChannelTermination>>();

    OpenUpstream()
    {
        auto [c, p] = EventChannel<E>::create();
        channel = std::move(c);
        producer = p;
        // The lambda holds its own copy of the shared pointer instead of this, so its target stays
        // valid for as long as the callback exists.
        producer.setOnTermination([t = terminated](ChannelTermination how) { *t = how; });
    }
};

// Takes the stream by reference so that the caller keeps it and can drop it afterwards. It must
// outlive the task, which awaiting it on the spot ensures.
QCoro::Task<std::optional<StreamChunk>> firstChunk(EventChannel<StreamChunk> &channel) { co_return co_await channel.next(); }

} // namespace

TEST(StreamAdapters, DroppingTheConsumerCancelsTheProducer)
{
    {
        OpenUpstream upstream;
        auto events = streamEvents(std::move(upstream.channel), s("m"));
        upstream.producer.yield(E::textDelta(s("a"), 0));
        events.cancel(); // the consumer goes away while the adapter waits for more
        // Cancellation reaches the upstream through the waiting adapter and need not be there when
        // cancel() returns. The five seconds are an upper limit, not a fixed delay. ASSERT,
        // because the next line dereferences the optional.
        ASSERT_TRUE(spinUntil([&] { return upstream.terminated->has_value(); }, std::chrono::seconds(5)));
        EXPECT_EQ(**upstream.terminated, ChannelTermination::Cancelled);
        EXPECT_FALSE(upstream.producer.yield(E::ping())) << "nothing is delivered any more";
    }
    {
        // Through a chain of both adapters, after reading the first element.
        OpenUpstream upstream;
        auto chunks = chunkStream(streamEvents(std::move(upstream.channel), s("m")));
        upstream.producer.yield(E::textDelta(s("a"), 0));
        const auto first = await(firstChunk(chunks));
        ASSERT_TRUE(first);
        EXPECT_EQ(first->completed, s("a"));
        { auto dropped = std::move(chunks); }
        // The chunk stream was moved into a local and destroyed with it. That alone, without
        // cancel(), must travel back through chunkStream() and streamEvents() to the upstream.
        ASSERT_TRUE(spinUntil([&] { return upstream.terminated->has_value(); }, std::chrono::seconds(5)));
        EXPECT_EQ(**upstream.terminated, ChannelTermination::Cancelled);
    }
    {
        // A stream read to its end terminates its upstream as finished.
        OpenUpstream upstream;
        auto events = streamEvents(std::move(upstream.channel), s("m"));
        upstream.producer.finish();
        EXPECT_TRUE(drainNow(std::move(events)).elements.empty());
        // No waiting is needed here: once the drain has seen the end, the upstream has already
        // reported its termination.
        EXPECT_EQ(**upstream.terminated, ChannelTermination::Finished);
    }
}

// ---- Image client default ---------------------------------------------------

namespace {
class FakeImages : public ImageClient {
public:
    bool fail = false;
    // Returns the prompt and the model as the second member of the two images, so the test can see
    // that both arguments arrive, and in the right order.
    QCoro::Task<QList<GeneratedImage>> generateImages(QString prompt, QString model) override
    {
        if (fail)
            throw OpenAIError::unimplemented();
        co_return QList<GeneratedImage>{{s("AAAA"), prompt}, {s("BBBB"), model}};
    }
};
} // namespace

TEST(ImageClient, DefaultStreamHoldsEveryImage)
{
    FakeImages client;
    const auto drained = drainNow(await(client.streamImages(s("a cat"), s("img-1"))));
    EXPECT_FALSE(drained.error);
    EXPECT_EQ(drained.elements, (std::vector<GeneratedImage>{{s("AAAA"), s("a cat")}, {s("BBBB"), s("img-1")}}));
    client.fail = true;
    // With no images to hold, the error comes out of awaiting streamImages() itself and no channel
    // is handed over.
    EXPECT_THROW(await(client.streamImages(s("a cat"), s("img-1"))), OpenAIError);
}
