/*
 * Tests handing one source channel on to many subscribers. Each subscriber has its own buffered
 * channel and sees the elements sent after it joined, followed by the shared end, which is also
 * recorded for those who join later. Elements come either from a forwarded source or from direct
 * send() calls. The event loop has to turn before forwarded elements arrive, hence the spinning
 * and awaiting.
 */
#include "Velmora/AppShell/StreamBroadcaster.h"

#include "Foundation/Error.h"
#include "support/Await.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

struct Collected {
    std::vector<int> values;
    QString error; // empty when the stream finished normally
};

// Values received before a failure are kept, so a test can check both the elements and the way the
// stream ended.
QCoro::Task<Collected> collect(EventChannel<int> channel)
{
    Collected out;
    try {
        while (auto v = co_await channel.next())
            out.values.push_back(*v);
    } catch (const Error &e) {
        out.error = e.message();
    }
    co_return out;
}

} // namespace

TEST(StreamBroadcaster, SubscribersGetEveryLaterElementAndTheSameEnd)
{
    auto [source, producer] = EventChannel<int>::create();
    auto broadcaster = StreamBroadcaster<int>::create();
    auto first = broadcaster->subscribe();
    auto second = broadcaster->subscribe();
    auto forwarding = broadcaster->forward(std::move(source));
    producer.yield(1);
    producer.yield(2);
    // tryNext() takes the 1 out of the first channel, which is why that subscriber ends up with
    // only 2 and 3. By this point the 2 has been passed on as well, so the late subscriber sees
    // just 3.
    ASSERT_TRUE(test::spinUntil([&] { return first.tryNext() == 1; }));
    auto late = broadcaster->subscribe(); // joins after the first element
    producer.yield(3);
    producer.finish();
    // Once forwarding has ended, all elements and the end lie in the subscribers' buffers and can
    // be collected one after another.
    test::await(std::move(forwarding));

    EXPECT_EQ(test::await(collect(std::move(first))).values, (std::vector<int>{2, 3}));
    EXPECT_EQ(test::await(collect(std::move(second))).values, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(test::await(collect(std::move(late))).values, (std::vector<int>{3}));
}

TEST(StreamBroadcaster, ALateSubscriberGetsTheRecordedEnd)
{
    struct Case {
        const char *name;
        bool fail;
    };
    for (const Case c : {Case{"finished", false}, Case{"failed", true}}) {
        SCOPED_TRACE(c.name);
        auto [source, producer] = EventChannel<int>::create();
        // Given a source, create() starts forwarding by itself, with no separate call to
        // forward().
        auto broadcaster = StreamBroadcaster<int>::create(std::move(source));
        producer.yield(7);
        if (c.fail)
            producer.fail(Error(QStringLiteral("recognizer stopped")));
        else
            producer.finish();
        // Subscribing before the end is recorded would test an ordinary subscriber instead of a
        // late one.
        ASSERT_TRUE(test::spinUntil([&] { return broadcaster->completion().has_value(); }));

        const Collected late = test::await(collect(broadcaster->subscribe()));
        // The 7 was sent before this subscriber joined and isn't replayed.
        EXPECT_TRUE(late.values.empty());
        EXPECT_EQ(late.error, c.fail ? QStringLiteral("recognizer stopped") : QString());
    }
}

TEST(StreamBroadcaster, OnlyTheFirstForwardAndTheFirstFinishCount)
{
    auto broadcaster = StreamBroadcaster<int>::create();
    auto subscriber = broadcaster->subscribe();
    auto [source, producer] = EventChannel<int>::create();
    // This source stays open until the end of the test, so the first forward is still active when
    // the second is tried.
    auto forwarding = broadcaster->forward(std::move(source));

    auto [other, otherProducer] = EventChannel<int>::create();
    otherProducer.yield(99);
    test::await(broadcaster->forward(std::move(other))); // returns at once, reads nothing
    EXPECT_TRUE(broadcaster->isForwarding());

    broadcaster->send(1);
    broadcaster->finish();
    // The first finish fixes the outcome: this error doesn't replace it, and the 2 sent afterwards
    // is dropped.
    broadcaster->finish(std::make_exception_ptr(Error(QStringLiteral("late"))));
    broadcaster->send(2);
    EXPECT_FALSE(broadcaster->completion()->isFailed());
    const Collected got = test::await(collect(std::move(subscriber)));
    EXPECT_EQ(got.values, std::vector<int>{1});
    EXPECT_TRUE(got.error.isEmpty());
    // Closes the source so that the pending forward can end; awaiting it would otherwise never
    // return.
    producer.finish();
    test::await(std::move(forwarding));
}

TEST(StreamBroadcaster, ADroppedSubscriberIsReleasedAndTheSourceStillDrains)
{
    auto [source, producer] = EventChannel<int>::create();
    auto broadcaster = StreamBroadcaster<int>::create(std::move(source));
    {
        // Letting the channel go out of scope is all it takes to unsubscribe.
        auto dropped = broadcaster->subscribe();
        EXPECT_EQ(broadcaster->subscriberCount(), 1u);
    }
    EXPECT_EQ(broadcaster->subscriberCount(), 0u);

    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(producer.yield(i)); // consumed with nobody listening
    producer.finish();
    // The end is recorded only after the source has been read to its finish, so reaching it shows
    // that the five values didn't block forwarding.
    ASSERT_TRUE(test::spinUntil([&] { return broadcaster->completion().has_value(); }));
}
