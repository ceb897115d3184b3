#include "Threading/EventChannel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <array>
#include <new>

#if defined(__SANITIZE_THREAD__)
#define VELMORA_TSAN_ANNOTATE 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELMORA_TSAN_ANNOTATE 1
#endif
#endif

#ifdef VELMORA_TSAN_ANNOTATE
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
#endif

namespace velmora::detail {

namespace {

// The event is made by our code on the waking thread and read by our code on
// the woken one; between the two it travels through Qt's event queue, whose
// locking the thread sanitizer cannot see. These make that hand-off visible.
void handOver([[maybe_unused]] QEvent *event)
{
#ifdef VELMORA_TSAN_ANNOTATE
    __tsan_release(event);
#endif
}

void takeOver([[maybe_unused]] QEvent *event)
{
#ifdef VELMORA_TSAN_ANNOTATE
    __tsan_acquire(event);
#endif
}

// The posted event that makes a queue run. Its storage is reused (a small
// free list per thread), so posting one allocates nothing in steady state;
// Qt deletes it through QEvent's virtual destructor, which ends here.
class ResumeEvent : public QEvent {
public:
    ResumeEvent() : QEvent(eventType()) {}

    static QEvent::Type eventType()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }

    static void *operator new(std::size_t size)
    {
        FreeList &list = freeList();
        if (size == sizeof(ResumeEvent) && list.count > 0)
            return list.blocks[--list.count];
        return ::operator new(size);
    }

    static void operator delete(void *block, std::size_t size)
    {
        FreeList &list = freeList();
        if (size == sizeof(ResumeEvent) && list.count < list.blocks.size()) {
            list.blocks[list.count++] = block;
            return;
        }
        ::operator delete(block);
    }

private:
    // Events are made on the waking thread and deleted on the woken one: each
    // thread keeps what it frees, up to a few blocks.
    struct FreeList {
        std::array<void *, 8> blocks{};
        std::size_t count = 0;
        ~FreeList()
        {
            while (count > 0)
                ::operator delete(blocks[--count]);
        }
    };
    static FreeList &freeList()
    {
        thread_local FreeList list;
        return list;
    }
};

} // namespace

// The coroutines to resume on one thread, in the order they were woken. A
// wake adds the handle and, when none is on its way, posts one ResumeEvent;
// the event resumes what was queued before it ran. What a resumed coroutine
// wakes in turn waits for the next event, so a chain of wakes never keeps the
// loop from its sockets and timers.
class ResumeQueue : public QObject {
public:
    void schedule(std::coroutine_handle<> handle)
    {
        // Inside a batch on the own thread, the batch's end resumes it.
        const bool batched = t_batchDepth > 0 && t_queue == this;
        bool post = false;
        {
            std::lock_guard lock(m_mutex);
            if (m_count == m_ring.size())
                grow();
            m_ring[(m_head + m_count) & (m_ring.size() - 1)] = handle;
            ++m_count;
            post = !batched && !std::exchange(m_posted, true);
        }
        if (post)
            postResume();
    }

    // The end of a batch: runs what is queued, and what that wakes in turn,
    // up to a budget; the rest waits for a posted event.
    void runBatch()
    {
        for (int budget = 4096;; --budget) {
            std::coroutine_handle<> handle;
            {
                std::lock_guard lock(m_mutex);
                if (m_count == 0)
                    return;
                if (budget == 0) {
                    if (!std::exchange(m_posted, true))
                        break;
                    return;
                }
                handle = m_ring[m_head];
                m_head = (m_head + 1) & (m_ring.size() - 1);
                --m_count;
            }
            handle.resume();
        }
        postResume();
    }

    static inline thread_local int t_batchDepth = 0;
    static inline thread_local ResumeQueue *t_queue = nullptr;

protected:
    bool event(QEvent *e) override
    {
        takeOver(e);
        if (e->type() != ResumeEvent::eventType())
            return QObject::event(e);
        std::size_t due;
        {
            std::lock_guard lock(m_mutex);
            m_posted = false;
            due = m_count;
        }
        // One at a time: a resumed coroutine may run a nested event loop that
        // takes handles from this queue too.
        for (; due > 0; --due) {
            std::coroutine_handle<> handle;
            {
                std::lock_guard lock(m_mutex);
                if (m_count == 0)
                    break;
                handle = m_ring[m_head];
                m_head = (m_head + 1) & (m_ring.size() - 1);
                --m_count;
            }
            handle.resume();
        }
        return true;
    }

private:
    void postResume()
    {
        auto *event = new ResumeEvent;
        handOver(event);
        QCoreApplication::postEvent(this, event);
    }

    void grow()
    {
        std::vector<std::coroutine_handle<>> ring(m_ring.empty() ? 64 : m_ring.size() * 2);
        for (std::size_t i = 0; i < m_count; ++i)
            ring[i] = m_ring[(m_head + i) & (m_ring.size() - 1)];
        m_ring = std::move(ring);
        m_head = 0;
    }

    std::mutex m_mutex;
    std::vector<std::coroutine_handle<>> m_ring; // a power of two in size
    std::size_t m_head = 0;
    std::size_t m_count = 0;
    bool m_posted = false;
};

ResumeQueue *currentResumeQueue()
{
    thread_local std::unique_ptr<ResumeQueue> queue = [] {
        auto made = std::make_unique<ResumeQueue>();
        ResumeQueue::t_queue = made.get();
        return made;
    }();
    return queue.get();
}

void scheduleResume(ResumeQueue *queue, std::coroutine_handle<> handle)
{
    queue->schedule(handle);
}

} // namespace velmora::detail

namespace velmora {

ResumeBatch::ResumeBatch()
{
    ++detail::ResumeQueue::t_batchDepth;
}

ResumeBatch::~ResumeBatch()
{
    // Still counted while it runs, so what the resumed code wakes joins the batch.
    if (detail::ResumeQueue::t_batchDepth == 1)
        detail::currentResumeQueue()->runBatch();
    --detail::ResumeQueue::t_batchDepth;
}

} // namespace velmora
