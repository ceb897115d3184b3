// The producer's view of what the consumer has taken: setOnTake and
// bufferedCount, used for back-pressure (HttpClient pauses a transfer while
// too much of its body is unread).
#include "Threading/EventChannel.h"
#include "support/Await.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <thread>

using namespace velmora;
using velmora::test::await;

TEST(EventChannelOnTake, SeesEveryTakenValueOnTheConsumersThread)
{
    auto [channel, producer] = EventChannel<int>::create();
    std::atomic<int> takenSum{0};
    std::atomic<int> takenCount{0};
    QThread *consumerThread = QThread::currentThread();
    std::atomic<bool> wrongThread{false};
    // The handler refers to the locals above and runs once for each value taken. It compares
    // threads because values are yielded from another thread further down.
    producer.setOnTake([&](const int &v) {
        takenSum += v;
        ++takenCount;
        if (QThread::currentThread() != consumerThread)
            wrongThread = true;
    });
    producer.yield(1);
    producer.yield(2);
    producer.yield(3);
    EXPECT_EQ(producer.bufferedCount(), 3u);
    // Taking without waiting also calls the handler and lowers the count: one taken, two left.
    EXPECT_EQ(channel.tryNext(), 1);
    EXPECT_EQ(producer.bufferedCount(), 2u);
    EXPECT_EQ(takenCount.load(), 1);

    std::thread worker([p = producer] {
        for (int i = 10; i < 1010; ++i)
            p.yield(i);
        p.finish();
    });
    // Gives up this thread's producer, leaving the worker's copy as the one that ends the stream.
    producer = {};
    int sum = 0;
    await([&]() -> QCoro::Task<> {
        while (auto v = co_await channel.next())
            sum += *v;
    }());
    worker.join();
    // The value 1 was taken by tryNext() before the loop, so the loop's sum lacks it.
    EXPECT_EQ(takenSum.load(), 1 + sum);
    // One by tryNext(), then 2 and 3, then the 1000 values from 10 to 1009.
    EXPECT_EQ(takenCount.load(), 1 + 2 + 1000);
    EXPECT_FALSE(wrongThread.load());
}

TEST(EventChannelOnTake, NotCalledForValuesDroppedByCancellation)
{
    auto [channel, producer] = EventChannel<QByteArray>::create();
    int calls = 0;
    producer.setOnTake([&](const QByteArray &) { ++calls; });
    producer.yield("a");
    producer.yield("b");
    // Drops both buffered values. The count falls to 0 without the handler being called, so a
    // producer that keeps its own tally must not rely on the handler alone.
    channel.cancel();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(producer.bufferedCount(), 0u);
    EXPECT_FALSE(producer.yield("c"));
}
