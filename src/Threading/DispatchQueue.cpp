#include "Threading/DispatchQueue.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora {

namespace {

// Worker threads for asynchronous blocks. A block may wait on another queue
// (a synchronous read of a second container), so a job never waits for a busy
// thread: when every thread is busy, one more is started, up to a generous cap.
class WorkerPool {
public:
    static WorkerPool &instance()
    {
        static WorkerPool pool;
        return pool;
    }

    void submit(std::function<void()> job)
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        if (jobs_.size() > idle_ && threads_.size() < maxThreads)
            threads_.emplace_back([this] { run(); });
        else
            wake_.notify_one();
    }

    ~WorkerPool()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto &thread : threads_)
            thread.join();
    }

private:
    static constexpr std::size_t maxThreads = 64;

    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            --idle_;
            if (jobs_.empty())
                return; // stopping, and everything submitted has run
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            job = nullptr; // release what the block held before taking the lock again
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

std::atomic<std::uint64_t> labelCounter{0};

} // namespace

std::uint64_t LabelDispatch::takeNumber()
{
    return labelCounter.fetch_add(1, std::memory_order_relaxed);
}

DispatchQueue::DispatchQueue(ThreadingType type)
    : type_(type), label_(std::string(LabelDispatch::prefix) + std::to_string(LabelDispatch::takeNumber()))
{
}

DispatchQueue::~DispatchQueue() = default;

void DispatchQueue::async(std::function<void()> block, bool exclusive)
{
    std::vector<Ready> ready;
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(Entry{exclusive || type_ == ThreadingType::serial, std::move(block), nullptr});
        admitLocked(ready);
    }
    submit(ready);
}

bool DispatchQueue::enter(bool exclusive)
{
    const bool asWriter = exclusive || type_ == ThreadingType::serial;
    std::unique_lock lock(mutex_);
    if (pending_.empty() && !writerActive_ && (!asWriter || activeReaders_ == 0)) {
        if (asWriter)
            writerActive_ = true;
        else
            ++activeReaders_;
        return asWriter;
    }
    bool admitted = false;
    pending_.push_back(Entry{asWriter, {}, &admitted});
    std::vector<Ready> ready;
    admitLocked(ready);
    if (!ready.empty()) {
        lock.unlock();
        submit(ready);
        lock.lock();
    }
    turn_.wait(lock, [&] { return admitted; });
    return asWriter;
}

void DispatchQueue::leave(bool asWriter)
{
    std::vector<Ready> ready;
    {
        std::lock_guard lock(mutex_);
        if (asWriter)
            writerActive_ = false;
        else
            --activeReaders_;
        admitLocked(ready);
    }
    submit(ready);
}

void DispatchQueue::submit(std::vector<Ready> &ready, std::size_t from)
{
    for (std::size_t i = from; i < ready.size(); ++i)
        WorkerPool::instance().submit([this, r = std::move(ready[i])]() mutable { runChain(std::move(r)); });
}

void DispatchQueue::runChain(Ready current)
{
    // Each block holds the queue's owner alive; the queue is not touched after
    // the last block held here is released.
    for (;;) {
        current.block();
        std::vector<Ready> ready;
        {
            std::lock_guard lock(mutex_);
            if (current.asWriter)
                writerActive_ = false;
            else
                --activeReaders_;
            admitLocked(ready);
        }
        if (ready.empty()) {
            current.block = nullptr;
            return;
        }
        submit(ready, 1);
        current = std::move(ready.front());
    }
}

void DispatchQueue::admitLocked(std::vector<Ready> &ready)
{
    bool woke = false;
    while (!pending_.empty()) {
        Entry &entry = pending_.front();
        if (entry.exclusive) {
            if (writerActive_ || activeReaders_ > 0)
                break;
            writerActive_ = true;
        } else {
            if (writerActive_)
                break;
            ++activeReaders_;
        }
        const bool asWriter = entry.exclusive;
        if (entry.admitted) {
            *entry.admitted = true;
            woke = true;
        } else {
            ready.push_back(Ready{std::move(entry.block), asWriter});
        }
        pending_.pop_front();
        if (asWriter)
            break; // nothing starts beside a writer
    }
    if (woke)
        turn_.notify_all();
}

namespace detail {

namespace {

// Calls bound for the main thread wait here, guarded by a mutex of our own,
// and one queued call drains them all. Besides saving an event per call, this
// keeps the hand-off visible to the thread sanitizer: Qt's event queue is not
// instrumented, so a closure carried inside a posted event looks like a race.
class MainThreadInbox : public QObject
{
    Q_OBJECT

public:
    explicit MainThreadInbox(QCoreApplication *app) : QObject(app)
    {
        std::lock_guard lock(mutex());
        current() = this;
    }

    ~MainThreadInbox() override
    {
        std::lock_guard lock(mutex());
        if (current() == this)
            current() = nullptr;
    }

    // False when no application object is there to run the call.
    static bool post(std::function<void()> &fn)
    {
        MainThreadInbox *inbox = nullptr;
        {
            std::lock_guard lock(mutex());
            inbox = current();
            if (!inbox)
                return false;
            inbox->items_.push_back(std::move(fn));
            if (inbox->wakePending_)
                return true;
            inbox->wakePending_ = true;
        }
        // Named, so that the event and its call are made inside Qt.
        QMetaObject::invokeMethod(inbox, "drain", Qt::QueuedConnection);
        return true;
    }

    Q_INVOKABLE void drain()
    {
        std::vector<std::function<void()>> batch;
        {
            std::lock_guard lock(mutex());
            batch.swap(items_);
            wakePending_ = false;
        }
        for (auto &fn : batch)
            fn();
    }

private:
    static std::mutex &mutex()
    {
        static std::mutex m;
        return m;
    }
    static MainThreadInbox *&current()
    {
        static MainThreadInbox *inbox = nullptr;
        return inbox;
    }

    std::vector<std::function<void()>> items_;
    bool wakePending_ = false;
};

// Made in the main thread as each application object starts, and gone with it.
void createMainThreadInbox()
{
    new MainThreadInbox(QCoreApplication::instance());
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(createMainThreadInbox)

void postToMainThread(std::function<void()> fn)
{
    if (!MainThreadInbox::post(fn))
        fn();
}

} // namespace detail

} // namespace velmora

#include "DispatchQueue.moc"
