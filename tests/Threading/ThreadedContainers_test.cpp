// The thread-safe containers. The suites here are also run under
// ThreadSanitizer (make tsan), so every cross-thread case is a real data-race
// check there.
#include "Threading/Atomic.h"
#include "Threading/LinkedQueue.h"
#include "Threading/ThreadedArray.h"
#include "Threading/ThreadedCollection.h"
#include "Threading/ThreadedDictionary.h"
#include "Threading/ThreadedQueue.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace velmora;

// Checked at compile time, so a container that stops meeting ThreadedCollection breaks the build
// before any test can run.
static_assert(ThreadedCollection<ThreadedArray<int>>);
static_assert(ThreadedCollection<ThreadedDictionary<std::string, int>>);
static_assert(ThreadedCollection<ThreadedQueue<int>>);

namespace {

// A one-shot flag that threads can wait on. The timeout only turns a broken
// queue (which would wait for ever) into a failure.
class Gate {
public:
    // The flag changes under the mutex that wait() tests it with; otherwise a waiter could see it
    // closed, miss the notification and then sleep. All waiters are woken because one gate may
    // hold several threads, as the release gate below does.
    void open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        cv_.notify_all();
    }
    bool wait()
    {
        std::unique_lock lock(mutex_);
        // The predicate covers a gate opened before the wait began as well as spurious wakeups.
        // The result is the flag itself, so false means the gate was still closed after 20
        // seconds.
        return cv_.wait_for(lock, std::chrono::seconds(20), [this] { return open_; });
    }
    bool isOpen()
    {
        std::lock_guard lock(mutex_);
        return open_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

// Gives the number at the end of a label, for example 7 for "com.threading.dispatchqueue_7".
// Searching backwards from position 0 can only match at the start, which makes rfind a starts-with
// test.
std::uint64_t labelNumber(const std::string &label)
{
    const std::string prefix = "com.threading.dispatchqueue_";
    EXPECT_EQ(label.rfind(prefix, 0), 0u) << label;
    return std::stoull(label.substr(prefix.size()));
}

} // namespace

TEST(ThreadedContainers, QueuesAreNumberedInCreationOrderAcrossClasses)
{
    Atomic<int> a(1);
    ThreadedArray<int> b;
    ThreadedQueue<std::string> c;
    // Only distances from this first number are compared, because queues made earlier in the same
    // process have already used up numbers. No other queue may be created between a, b and c, or
    // the +1 and +2 no longer hold.
    const auto first = labelNumber(a.queueLabel());
    EXPECT_EQ(labelNumber(b.queueLabel()), first + 1);
    EXPECT_EQ(labelNumber(c.queueLabel()), first + 2);
    EXPECT_EQ(a.threadingType(), ThreadingType::concurrent);
    ThreadedDictionary<int, int> serial({}, ThreadingType::serial);
    EXPECT_EQ(serial.threadingType(), ThreadingType::serial);
}

TEST(ThreadedContainers, AtomicReadsItsOwnWritesAndMutatesWithoutLosingChanges)
{
    for (auto type : {ThreadingType::concurrent, ThreadingType::serial}) {
        Atomic<int> value(0, type);
        value.set(41);
        EXPECT_EQ(value.value(), 41);

        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&] {
                // An increment is a read followed by a write. If two of these blocks ever
                // overlapped, one change could be lost and the total would fall below 8041.
                for (int i = 0; i < 1000; ++i)
                    value.mutate([](int &v) { ++v; });
            });
        for (auto &thread : threads)
            thread.join();
        // Joining the threads shows only that every increment was submitted. The read is submitted
        // after them and so has to wait until they have run.
        EXPECT_EQ(value.value(), 41 + 8 * 1000);
    }
    std::ostringstream text;
    text << Atomic<std::string>("hello");
    EXPECT_EQ(text.str(), "hello");
}

TEST(ThreadedContainers, ArrayOperationsTakeEffectInSubmissionOrder)
{
    // The steps give {1,2,3}, then {1,2,3,4,5,6}, then {10,2,3,4,5,6} after the assignment,
    // {10,3,4,5,6} after removeAt(1) and {10,3,4,5} after removeLast. Any other order of execution
    // would end in different contents.
    ThreadedArray<int> array({1, 2});
    array.append(3);
    array.appendContents(std::vector<int>{4, 5, 6});
    array[0] = 10;
    array.removeAt(1);
    array.removeLast();
    EXPECT_EQ(array.internalCollection(), (std::vector<int>{10, 3, 4, 5}));
    EXPECT_EQ(static_cast<int>(array[2]), 4);
    // With four elements, 4 is the first index past the end. Reading there through at() throws,
    // unlike the write to index 99 further down, which changes nothing.
    EXPECT_THROW(array.at(4), std::out_of_range);

    std::vector<int> walked;
    for (int v : array)
        walked.push_back(v);
    EXPECT_EQ(walked, (std::vector<int>{10, 3, 4, 5}));

    // Removals whose index is gone by their turn are dropped, not crashes.
    array.removeAt(99);
    // An assignment to a missing index neither grows the array nor throws, so the count stays at
    // 4.
    array[99] = 7;
    EXPECT_EQ(array.count(), 4u);
}

TEST(ThreadedContainers, ArrayRemovalCompletionRunsOnceOnTheMainThread)
{
    int calls = 0;
    int removed = 0;
    bool onMainThread = false;
    {
        // The object goes away at once; its pending removal still runs.
        ThreadedArray<int> array({7, 8, 9});
        // This removal takes 7 and has no completion. The next one must therefore report 8, which
        // also shows that the two ran in order.
        array.removeFirst();
        array.removeFirst([&](int element) {
            ++calls;
            removed = element;
            onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        });
    }
    // The completion arrives through the main thread's event loop, so the test has to keep that
    // loop turning; a plain blocking wait here would keep the completion from ever running. The
    // wait also keeps the captured locals alive until the call.
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 10000));
    // One more round of events gives a wrongly repeated completion the chance to show up before
    // the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(removed, 8);
    EXPECT_TRUE(onMainThread);

    ThreadedArray<int> empty;
    bool called = false;
    empty.removeLast([&](int) { called = true; });
    empty.syncRead([](const std::vector<int> &) { return 0; }); // the removal has run
    // A completion posted by mistake for the empty array would be delivered here, before the flag
    // is tested.
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

TEST(ThreadedContainers, DictionaryStoresRemovesAndMaps)
{
    ThreadedDictionary<std::string, int> dictionary;
    dictionary["a"] = 1;
    dictionary["b"] = 2;
    EXPECT_EQ(std::optional<int>(dictionary["a"]), 1);
    EXPECT_EQ(dictionary.value("missing"), std::nullopt);
    // Assigning nullopt removes the key itself. That leaves one entry, so the checks of keys and
    // values below do not depend on the dictionary's order.
    dictionary["a"] = std::nullopt;
    EXPECT_EQ(dictionary.value("a"), std::nullopt);
    EXPECT_EQ(dictionary.keys(), std::vector<std::string>{"b"});
    EXPECT_EQ(dictionary.values(), std::vector<int>{2});
    auto doubled = dictionary.mapValues([](int v) { return std::to_string(v * 2); });
    EXPECT_EQ(doubled.at("b"), "4");
    EXPECT_EQ(dictionary.internalCollection().size(), 1u);
}

TEST(LinkedQueue, EnqueuesAndDequeuesInOrder)
{
    LinkedQueue<std::string> queue;
    EXPECT_EQ(queue.first(), std::nullopt);
    EXPECT_EQ(queue.last(), std::nullopt);
    // enqueue returns the count after the insertion.
    EXPECT_EQ(queue.enqueue("a"), 1);
    EXPECT_EQ(queue.enqueue("b"), 2);
    EXPECT_EQ(queue.enqueue("c"), 3);
    EXPECT_EQ(queue.first(), "a");
    EXPECT_EQ(queue.last(), "c");
    EXPECT_EQ(queue.map([](const std::string &s) { return s + s; }), (std::vector<std::string>{"aa", "bb", "cc"}));
    std::string walked;
    queue.forEach([&](const std::string &s) { walked += s; });
    EXPECT_EQ(walked, "abc");

    LinkedQueue<std::string> copy = queue; // a copy of the elements, not shared nodes
    copy.enqueue("d");
    EXPECT_EQ(queue.count(), 3);
    // If the copy shared its nodes, "d" would have been linked behind the original's last node and
    // this pointer would no longer be null.
    EXPECT_EQ(queue.tail()->next, nullptr);

    EXPECT_EQ(queue.dequeue(), "a");
    EXPECT_EQ(queue.dequeue(), "b");
    EXPECT_EQ(queue.dequeue(), "c");
    // Taking the last element must clear both ends. A tail left behind would make the next enqueue
    // link to a node that is no longer in the queue, which the enqueue of "e" below would reveal.
    EXPECT_EQ(queue.root(), nullptr);
    EXPECT_EQ(queue.tail(), nullptr);
    EXPECT_EQ(queue.count(), 0);
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(queue.enqueue("e"), 1);
    EXPECT_EQ(queue.first(), queue.last());
}

TEST(LinkedQueue, AnExceptionInTheBodyStopsTheWalk)
{
    LinkedQueue<int> queue;
    for (int i = 0; i < 5; ++i)
        queue.enqueue(i);
    int seen = 0;
    EXPECT_THROW(queue.forEach([&](int v) {
        if (v == 2)
            throw std::runtime_error("stop");
        ++seen;
    }),
                 std::runtime_error);
    // The elements are 0 to 4, so only 0 and 1 were counted before 2 threw.
    EXPECT_EQ(seen, 2);
}

TEST(LinkedQueue, AMillionElementQueueIsReleasedWithoutDeepRecursion)
{
    // Run on a thread with a small stack: a release that recursed per node
    // would overflow it long before a million nodes.
    auto release = [] {
        {
            // The inner blocks make each queue's destructor run on the small stack of this thread,
            // which is the step being tested.
            LinkedQueue<int> queue;
            for (int i = 0; i < 1'000'000; ++i)
                queue.enqueue(i);
        }
        {
            ThreadedQueue<int> shared;
            for (int i = 0; i < 1'000'000; ++i)
                shared.enqueue(i);
            EXPECT_EQ(shared.count(), 1'000'000);
            LinkedQueue<int> copy = shared.internalCollection();
            EXPECT_EQ(copy.count(), 1'000'000);
        }
    };
    // A QThread is used because std::thread offers no way to choose the stack size. The size only
    // takes effect when set before start().
    QThread *thread = QThread::create(release);
    thread->setStackSize(256 * 1024);
    thread->start();
    // On a timeout the test returns without reaching the delete, since a QThread must not be
    // destroyed while it is still running.
    ASSERT_TRUE(thread->wait(QDeadlineTimer(120000)));
    delete thread;
}

TEST(ThreadedContainers, QueueTryDequeueAndWalks)
{
    ThreadedQueue<int> queue;
    // On an empty queue tryDequeue answers nullopt, whereas dequeue ends the program, as the death
    // test below shows.
    EXPECT_EQ(queue.tryDequeue(), std::nullopt);
    EXPECT_TRUE(queue.isEmpty());
    for (int i = 1; i <= 3; ++i)
        queue.enqueue(i);
    EXPECT_EQ(queue.first(), 1);
    EXPECT_EQ(queue.last(), 3);
    EXPECT_EQ(queue.map([](int v) { return v * 10; }), (std::vector<int>{10, 20, 30}));
    std::vector<int> walked;
    queue.forEach([&](int v) { walked.push_back(v); });
    EXPECT_EQ(walked, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(queue.dequeue(), 1);
    EXPECT_EQ(queue.tryDequeue(), 2);
    EXPECT_EQ(queue.count(), 1);
}

TEST(ThreadedContainersDeathTest, DequeueOnAnEmptyQueueStopsTheProgram)
{
    // The threadsafe style starts the test binary afresh for the child process instead of only
    // forking. That matters here because a fork copies just the calling thread, while locks held
    // by others stay locked.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            ThreadedQueue<int> queue;
            queue.dequeue();
        },
        "dequeue called on empty queue");
    EXPECT_DEATH(
        {
            LinkedQueue<int> queue;
            queue.dequeue();
        },
        "dequeue called on empty queue");
}

TEST(ThreadedContainers, ConcurrentReadsOverlapWhileAWriteWaitsForThem)
{
    Atomic<int> value(0);
    Gate firstIn, secondIn, release, writeDone;

    // Two readers that each wait inside their block until the other is inside:
    // this only finishes if the reads run at the same time.
    std::thread readerA([&] {
        // Reader A stays inside its block until B is inside too. If reads excluded each other, B
        // could not enter and A's wait would fail after its timeout.
        value.syncRead([&](const int &) {
            firstIn.open();
            EXPECT_TRUE(secondIn.wait());
            EXPECT_TRUE(release.wait());
            return 0;
        });
    });
    std::thread readerB([&] {
        EXPECT_TRUE(firstIn.wait());
        value.syncRead([&](const int &) {
            secondIn.open();
            EXPECT_TRUE(release.wait());
            return 0;
        });
    });
    ASSERT_TRUE(secondIn.wait());

    // A write submitted now must wait for both readers; a read submitted after
    // the write must wait for the write.
    value.mutate([&](int &v) {
        EXPECT_TRUE(release.isOpen());
        v = 1;
    });
    // After the join, 0 would mean the read overtook the write, and -1 that it never delivered a
    // value. It runs on its own thread because it blocks until the readers are released.
    int seenByLaterRead = -1;
    std::thread laterReader([&] { seenByLaterRead = value.value(); });

    release.open();
    readerA.join();
    readerB.join();
    laterReader.join();
    EXPECT_EQ(seenByLaterRead, 1);
}

TEST(ThreadedContainers, SerialObjectsRunOneBlockAtATimeInOrder)
{
    ThreadedArray<int> order({}, ThreadingType::serial);
    std::atomic<int> inside{0};
    std::atomic<int> maxInside{0};
    // Counts the blocks currently running and keeps the highest number seen. When the exchange
    // fails it reloads seen, so the loop ends once this value is stored or another thread has
    // stored one at least as high.
    auto track = [&] {
        const int now = ++inside;
        int seen = maxInside.load();
        while (now > seen && !maxInside.compare_exchange_weak(seen, now)) {
        }
        --inside;
    };
    // Each write captures i by value, because it may run after the loop has moved on or ended.
    for (int i = 0; i < 200; ++i)
        order.asyncWrite([&, i](std::vector<int> &v) {
            track();
            v.push_back(i);
        });
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            for (int i = 0; i < 50; ++i)
                order.syncRead([&](const std::vector<int> &) {
                    track();
                    return 0;
                });
        });
    for (auto &reader : readers)
        reader.join();
    const auto values = order.internalCollection();
    ASSERT_EQ(values.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(values[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(maxInside.load(), 1);
}

TEST(ThreadedContainers, ManyThreadsShareEveryContainer)
{
    ThreadedArray<int> array;
    ThreadedDictionary<int, int> dictionary;
    ThreadedQueue<int> queue;
    std::atomic<long> dequeuedSum{0};
    constexpr int perThread = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                // Every thread gets its own range, for example 500 to 999 for t = 1, so the 3000
                // values are distinct and the dictionary ends with one entry for each.
                const int v = t * perThread + i;
                array.append(v);
                dictionary[v] = v;
                queue.enqueue(v);
                // The element taken may come from another thread. Only the sum over all threads is
                // checked, so it does not matter who takes what.
                if (auto taken = queue.tryDequeue())
                    dequeuedSum += *taken;
                (void)array.count();
                (void)dictionary.value(v);
            }
        });
    for (auto &thread : threads)
        thread.join();
    while (auto taken = queue.tryDequeue())
        dequeuedSum += *taken;

    constexpr int total = 6 * perThread;
    EXPECT_EQ(array.count(), static_cast<std::size_t>(total));
    EXPECT_EQ(dictionary.count(), static_cast<std::size_t>(total));
    // The values 0 to 2999 add up to 3000 * 2999 / 2 = 4498500. An element lost or handed out
    // twice would normally shift this sum.
    EXPECT_EQ(dequeuedSum.load(), static_cast<long>(total) * (total - 1) / 2);
    EXPECT_TRUE(queue.isEmpty());
}
