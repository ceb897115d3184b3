#include "Foundation/HeapRelease.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <malloc.h>

#include <cstdlib>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora::heaprelease {

namespace {

// The heaps the other threads share; the main thread has its own.
constexpr int kThreadHeaps = 2;

struct Release {
    QPointer<QObject> owner;
    std::function<void()> release;
};

std::mutex g_releasesMutex;
std::vector<Release> g_releases;

void releaseCaches()
{
    std::lock_guard lock(g_releasesMutex);
    std::erase_if(g_releases, [](const Release &r) { return r.owner.isNull(); });
    for (const Release &r : g_releases)
        QMetaObject::invokeMethod(r.owner.data(), r.release);
}

// A thread's heap grows a page at a time, each page made writable by a system
// call of its own that holds the process's address space meanwhile: the
// launch's threads (the QML engine's loading thread above all) spent
// milliseconds growing their heaps page by page, and held up the others'
// page faults. Both heaps for the threads are made here and grown once to
// what a launch needs of them, then given back: what stays is address space
// made writable, not resident memory, and the threads that end leave their
// heaps to the threads the launch starts next.
void growThreadHeaps()
{
    constexpr std::size_t kBlock = 192 * 1024; // under the threshold above: taken from the heap
    constexpr int kBlocks = 32;                // 6 MB
    std::latch allHoldTheirHeap(kThreadHeaps);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreadHeaps; ++i)
        threads.emplace_back([&allHoldTheirHeap] {
            std::vector<void *> blocks;
            blocks.reserve(kBlocks);
            for (int b = 0; b < kBlocks; ++b)
                blocks.push_back(std::malloc(kBlock));
            // Both at once, so that each makes a heap of its own.
            allHoldTheirHeap.arrive_and_wait();
            for (void *block : blocks)
                std::free(block);
        });
    for (std::thread &thread : threads)
        thread.join();
}

} // namespace

void tuneAllocator()
{
    // Three heaps: the main thread's and two that the other threads share; a
    // heap per worker (rendering, highlighting, decoding, conversions) kept up
    // to a long reply's worth of freed memory each. With one shared heap the
    // launch's threads (the QML engine's loading thread, the libraries' and
    // the fonts' warm-ups, the bus connection) waited for each other's
    // allocations, and took the main thread's heap in turn: the first frame
    // came about 10 ms later; a 1 MB reply's memory is the same with two.
    mallopt(M_ARENA_MAX, 1 + kThreadHeaps);
    // A fixed threshold for mapping blocks of their own: left to itself it
    // rises to the size of the largest block freed (up to 32 MB), and long
    // texts then fragment the heap instead of going back when freed.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    growThreadHeaps();
}

void soon()
{
    // Long enough for the views and the script engine's objects of what
    // closed to be deleted first.
    static QTimer *timer = [] {
        auto *t = new QTimer(QCoreApplication::instance());
        t->setSingleShot(true);
        t->setInterval(3000);
        QObject::connect(t, &QTimer::timeout, t, [] {
            releaseCaches();
            QThreadPool::globalInstance()->start([] { malloc_trim(0); });
        });
        return t;
    }();
    timer->start();
}

void beforeTrim(QObject *owner, std::function<void()> release)
{
    std::lock_guard lock(g_releasesMutex);
    g_releases.push_back(Release{owner, std::move(release)});
}

} // namespace velmora::heaprelease
