#pragma once

// A first-in-first-out queue shared between threads, over a LinkedQueue.
// enqueue is asynchronous; dequeue and tryDequeue are exclusive synchronous
// accesses, so the emptiness test and the removal of tryDequeue cannot be
// separated by another thread.

#include "Threading/LinkedQueue.h"
#include "Threading/ThreadedObject.h"

#include <optional>
#include <utility>
#include <vector>

namespace velmora {

template<typename Element>
class ThreadedQueue : public ThreadedObject<LinkedQueue<Element>> {
    using Queue = LinkedQueue<Element>;
    using Base = ThreadedObject<Queue>;

public:
    using InternalCollectionType = Queue;

    explicit ThreadedQueue(Queue queue = {}, ThreadingType type = ThreadingType::concurrent)
        : Base(std::move(queue), type)
    {
    }

    std::int64_t count() const
    {
        return this->syncRead([](const Queue &q) { return q.count(); });
    }
    bool isEmpty() const
    {
        return this->syncRead([](const Queue &q) { return q.isEmpty(); });
    }
    std::optional<Element> first() const
    {
        return this->syncRead([](const Queue &q) { return q.first(); });
    }
    std::optional<Element> last() const
    {
        return this->syncRead([](const Queue &q) { return q.last(); });
    }

    void enqueue(Element element)
    {
        this->asyncWrite([e = std::move(element)](Queue &q) mutable { q.enqueue(std::move(e)); });
    }
    // Stops the program when the queue is empty; see tryDequeue.
    Element dequeue()
    {
        return this->syncWrite([](Queue &q) { return q.dequeue(); });
    }
    std::optional<Element> tryDequeue()
    {
        return this->syncWrite([](Queue &q) { return q.isEmpty() ? std::nullopt : std::optional<Element>(q.dequeue()); });
    }

    template<typename F>
    void forEach(F &&body) const
    {
        this->syncRead([&body](const Queue &q) { q.forEach(body); });
    }
    template<typename F>
    auto map(F &&transform) const
    {
        return this->syncRead([&transform](const Queue &q) { return q.map(transform); });
    }

    // A copy of the elements (never nodes shared with the live queue).
    InternalCollectionType internalCollection() const
    {
        return this->syncRead([](const Queue &q) { return q; });
    }
};

} // namespace velmora
