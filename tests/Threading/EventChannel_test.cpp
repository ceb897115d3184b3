/*
 * Checks the contract between the two ends of an EventChannel: a producer, which may be copied to
 * other threads, yields values, and a consumer takes them with next() on its own thread. A stream
 * ends by finish(), by fail(), by the last producer going away, or by cancellation from the
 * consumer's side. The tests follow values, errors and the termination notice through each of
 * these ends, and check that the notice comes once. Worker threads are joined before the locals
 * they use go out of scope.
 */
#include "Threading/EventChannel.h"
#include "support/Await.h"

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace velmora;
using velmora::test::await;

namespace {

// Collects until next() gives no value, which marks a normal end. If the stream fails, the
// exception leaves the coroutine and the collected values are lost, so the failure tests use their
// own loop. The channel is held by reference and must outlive the task.
QCoro::Task<std::vector<int>> drain(EventChannel<int> &channel)
{
    std::vector<int> out;
    while (auto v = co_await channel.next())
        out.push_back(*v);
    co_return out;
}

// Counts its living instances to reveal values the channel fails to free. A move counts as well,
// because the moved-from object is still there and its destructor will subtract one.
struct Tracked {
    static inline std::atomic<int> alive{0};
    int value;
    explicit Tracked(int v) : value(v) { ++alive; }
    Tracked(const Tracked &o) : value(o.value) { ++alive; }
    Tracked(Tracked &&o) noexcept : value(o.value) { ++alive; }
    ~Tracked() { --alive; }
};

} // namespace

TEST(EventChannel, DeliversEveryElementInOrderAcrossThreads)
{
    auto [channel, producer] = EventChannel<int>::create();
    constexpr int count = 100000;
    std::thread worker([p = producer] {
        for (int i = 0; i < count; ++i)
            p.yield(i);
        p.finish();
    });
    // The worker's copy is now the remaining producer, and its finish() ends the stream.
    producer = {};
    auto values = await(drain(channel));
    worker.join();
    // Stops on a wrong count, as the loop below indexes up to it.
    ASSERT_EQ(values.size(), size_t(count));
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(values[size_t(i)], i);
}

TEST(EventChannel, FailureArrivesAfterTheElementsBeforeIt)
{
    auto [channel, producer] = EventChannel<int>::create();
    producer.yield(1);
    producer.yield(2);
    producer.fail(std::runtime_error("boom"));
    // Lives outside the coroutine, so the values seen before the exception are still there to
    // compare.
    std::vector<int> seen;
    auto read = [&]() -> QCoro::Task<> {
        while (auto v = co_await channel.next())
            seen.push_back(*v);
    };
    EXPECT_THROW(await(read()), std::runtime_error);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

TEST(EventChannel, ConsumerWaitingOnAnotherThreadsProducerIsResumedOnItsOwnThread)
{
    auto [channel, producer] = EventChannel<int>::create();
    QThread *consumerThread = QThread::currentThread();
    std::thread worker([p = producer] {
        // Gives the consumer time to find the channel empty and suspend, so that the value has to
        // wake it from the other thread.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        p.yield(7);
        p.finish();
    });
    producer = {};
    auto check = [&]() -> QCoro::Task<int> {
        auto v = co_await channel.next();
        EXPECT_EQ(QThread::currentThread(), consumerThread);
        // -1 stands for a stream that ended without a value.
        co_return v.value_or(-1);
    };
    EXPECT_EQ(await(check()), 7);
    worker.join();
}

TEST(EventChannel, DroppingTheConsumerMidStreamTerminatesOnceAndFreesBufferedValues)
{
    // The counter is static, so it is reset for this test.
    Tracked::alive = 0;
    int terminations = 0;
    std::optional<ChannelTermination> reason;
    {
        auto [channel, producer] = EventChannel<Tracked>::create();
        producer.setOnTermination([&](ChannelTermination r) {
            ++terminations;
            reason = r;
        });
        producer.yield(Tracked(1));
        producer.yield(Tracked(2));
        // The temporaries are gone by now; the two counted are those in the buffer.
        EXPECT_EQ(Tracked::alive.load(), 2);
        auto first = await([](EventChannel<Tracked> &ch) -> QCoro::Task<int> {
            auto v = co_await ch.next();
            co_return v->value;
        }(channel));
        EXPECT_EQ(first, 1);
        // One value is still buffered here, and the cancellation has to free it.
        channel.cancel();
        EXPECT_TRUE(producer.isCancelled());
        EXPECT_TRUE(producer.stopToken().stop_requested());
        EXPECT_FALSE(producer.yield(Tracked(3)));
        producer.finish(); // after cancellation: no second termination
    }
    // Checked after the scope, so that a second notice sent when the channel or the producer is
    // destroyed would be counted as well.
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(reason, ChannelTermination::Cancelled);
    EXPECT_EQ(Tracked::alive.load(), 0);
}

TEST(EventChannel, TerminationReasonAndOrdering)
{
    struct Case {
        const char *name;
        bool finishFirst;
        ChannelTermination expected;
    };
    for (const Case &c : {Case{"finished then dropped", true, ChannelTermination::Finished},
                          Case{"dropped while running", false, ChannelTermination::Cancelled}}) {
        int calls = 0;
        ChannelTermination got{};
        {
            auto [channel, producer] = EventChannel<int>::create();
            producer.setOnTermination([&](ChannelTermination r) {
                ++calls;
                got = r;
            });
            // In the first case the stream is already finished when the consumer goes, so dropping
            // it must not report a cancellation on top.
            if (c.finishFirst)
                producer.finish();
            { auto dropped = std::move(channel); }
        }
        EXPECT_EQ(calls, 1) << c.name;
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(EventChannel, HandlerSetAfterCancellationRunsAtOnce)
{
    auto [channel, producer] = EventChannel<int>::create();
    channel.cancel();
    int calls = 0;
    // The cancellation came before there was a handler, so it is reported during this call; a late
    // handler does not miss it.
    producer.setOnTermination([&](ChannelTermination r) {
        ++calls;
        EXPECT_EQ(r, ChannelTermination::Cancelled);
    });
    EXPECT_EQ(calls, 1);
}

TEST(EventChannel, LastProducerGoneFinishesTheStream)
{
    auto [channel, producer] = EventChannel<int>::create();
    producer.yield(5);
    // finish() is never called: losing the last producer ends the stream normally, and the
    // buffered 5 is still delivered.
    producer = {};
    EXPECT_EQ(await(drain(channel)), std::vector<int>{5});
}

TEST(EventChannel, NewestPolicyKeepsOnlyTheLatest)
{
    // Room for two values, and a new one pushes out the oldest: after 1 to 5, the buffer holds 4
    // and 5.
    auto [channel, producer] = EventChannel<int>::create(BufferPolicy::newest(2));
    for (int i = 1; i <= 5; ++i)
        producer.yield(i);
    producer.finish();
    EXPECT_EQ(await(drain(channel)), (std::vector<int>{4, 5}));
}

TEST(EventChannel, StopTokenCancelsAWaitingConsumer)
{
    auto [channel, producer] = EventChannel<int>::create();
    int terminations = 0;
    producer.setOnTermination([&](ChannelTermination) { ++terminations; });
    std::stop_source stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stop.request_stop();
    });
    // Nothing is ever yielded, so only the stop request can end this wait, and it does so by
    // throwing.
    auto wait = [&]() -> QCoro::Task<> { co_await channel.next(stop.get_token()); };
    EXPECT_THROW(await(wait()), Cancelled);
    stopper.join();
    // Stopping the wait also terminates the channel, and the producer is told once.
    EXPECT_EQ(terminations, 1);
}

TEST(EventChannel, ProducingCoroutineStopsWhenConsumerGoesAway)
{
    // Shared with the coroutine, which sets it at a time the test does not control.
    auto stopped = std::make_shared<bool>(false);
    auto channel = EventChannel<int>::fromCoroutine([stopped](ChannelProducer<int> out) -> QCoro::Task<> {
        // The loop has no end of its own; the stop token is its only way out, so it is asked
        // before each value.
        for (int i = 0;; ++i) {
            if (out.stopToken().stop_requested()) {
                *stopped = true;
                co_return;
            }
            out.yield(i);
            // Hands control back to the event loop, without which the consumer on the same thread
            // would never run.
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        }
    });
    auto firstTwo = [&]() -> QCoro::Task<int> {
        auto a = co_await channel.next();
        auto b = co_await channel.next();
        co_return *a + *b;
    };
    // The first two values are 0 and 1.
    EXPECT_EQ(await(firstTwo()), 1);
    channel.cancel();
    // The coroutine may be asleep when the channel is cancelled and notices it on its next round,
    // so the test has to keep the event loop running until then.
    EXPECT_TRUE(velmora::test::spinUntil([&] { return *stopped; }));
}

TEST(EventChannel, FromCoroutineFailureReachesConsumer)
{
    auto channel = EventChannel<int>::fromCoroutine([](ChannelProducer<int> out) -> QCoro::Task<> {
        out.yield(1);
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        // An exception leaving the coroutine becomes the channel's failure, as with fail(): it
        // reaches the consumer after the value yielded before it.
        throw std::runtime_error("producer failed");
    });
    std::vector<int> seen;
    auto read = [&]() -> QCoro::Task<> {
        while (auto v = co_await channel.next())
            seen.push_back(*v);
    };
    EXPECT_THROW(await(read()), std::runtime_error);
    EXPECT_EQ(seen, std::vector<int>{1});
}
