#pragma once

// A small reader-writer work queue: the synchronisation under the thread-safe
// containers.
//
// Blocks take effect in the order they were submitted. On a concurrent queue a
// non-exclusive block (a read) may run beside other reads, while an exclusive
// block (a write) runs alone: it waits for every block submitted before it and
// holds back every block submitted after it. On a serial queue every block is
// exclusive. Synchronous blocks run on the calling thread once their turn has
// come; asynchronous blocks run on a shared pool of worker threads.
//
// A block must not submit a synchronous block to its own queue: it would wait
// for itself.

#include "Threading/ThreadingType.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

namespace velmora {

// Numbers the queues of all containers of the process: the first queue made
// gets 0, the next 1, whatever the container's type.
class LabelDispatch {
public:
    static constexpr const char *prefix = "com.threading.dispatchqueue_";
    // Takes the next number and counts on, in one atomic step.
    static std::uint64_t takeNumber();
};

class DispatchQueue {
public:
    explicit DispatchQueue(ThreadingType type);
    ~DispatchQueue();
    DispatchQueue(const DispatchQueue &) = delete;
    DispatchQueue &operator=(const DispatchQueue &) = delete;

    const std::string &label() const { return label_; }
    ThreadingType type() const { return type_; }

    // Returns at once; the block runs later on a worker thread. The caller must
    // keep the queue alive until the block has run (the containers do so by
    // letting the block hold the queue's owner).
    void async(std::function<void()> block, bool exclusive);

    // Runs fn on the calling thread when its turn comes and returns its result.
    // An exception thrown by fn leaves the queue in order and reaches the caller.
    template<typename F>
    decltype(auto) sync(F &&fn, bool exclusive)
    {
        const bool asWriter = enter(exclusive);
        struct Leave {
            DispatchQueue *queue;
            bool asWriter;
            ~Leave() { queue->leave(asWriter); }
        } leave{this, asWriter};
        return std::forward<F>(fn)();
    }

private:
    struct Entry {
        bool exclusive = false;
        std::function<void()> block; // set for asynchronous entries
        bool *admitted = nullptr;    // set for a synchronous caller waiting its turn
    };

    struct Ready {
        std::function<void()> block;
        bool asWriter = false;
    };

    bool enter(bool exclusive);
    void leave(bool asWriter);
    // Starts every entry at the front whose turn has come. Called with the lock held;
    // asynchronous blocks to hand to the workers are collected in ready.
    void admitLocked(std::vector<Ready> &ready);
    void submit(std::vector<Ready> &ready, std::size_t from = 0);
    // Runs an admitted block on a worker, then the next asynchronous blocks
    // whose turn comes, on the same worker.
    void runChain(Ready ready);

    const ThreadingType type_;
    const std::string label_;
    std::mutex mutex_;
    std::condition_variable turn_;
    std::deque<Entry> pending_;
    int activeReaders_ = 0;
    bool writerActive_ = false;
};

namespace detail {
// Runs fn on the thread of the application object through its event loop;
// the work before the call happens-before fn also for ThreadSanitizer. Without
// an application object fn runs at once on the calling thread.
void postToMainThread(std::function<void()> fn);
} // namespace detail

} // namespace velmora
