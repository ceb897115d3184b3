#pragma once

// A first-in-first-out queue on a singly linked list: enqueue and dequeue take
// constant time and move no elements. Not synchronised itself (ThreadedQueue
// wraps it for sharing between threads).
//
// A copy is a copy of the elements: two queues never share nodes, so changing
// one can never show through the other.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace velmora {

template<typename Element>
class LinkedQueue {
public:
    struct LinkedNode {
        LinkedNode(Element e, std::unique_ptr<LinkedNode> successor = nullptr)
            : element(std::move(e)), next(std::move(successor))
        {
        }
        // Releases the rest of the chain in a loop, so a chain of any length
        // takes constant stack depth.
        ~LinkedNode()
        {
            while (next)
                next = std::move(next->next);
        }
        LinkedNode(const LinkedNode &) = delete;
        LinkedNode &operator=(const LinkedNode &) = delete;

        Element element;
        std::unique_ptr<LinkedNode> next;
    };

    LinkedQueue() = default;
    LinkedQueue(LinkedQueue &&other) noexcept
        : root_(std::move(other.root_)), tail_(std::exchange(other.tail_, nullptr)),
          count_(std::exchange(other.count_, 0))
    {
    }
    LinkedQueue &operator=(LinkedQueue &&other) noexcept
    {
        root_ = std::move(other.root_);
        tail_ = std::exchange(other.tail_, nullptr);
        count_ = std::exchange(other.count_, 0);
        return *this;
    }
    LinkedQueue(const LinkedQueue &other)
    {
        for (const LinkedNode *node = other.root_.get(); node; node = node->next.get())
            enqueue(node->element);
    }
    LinkedQueue &operator=(const LinkedQueue &other)
    {
        if (this != &other)
            *this = LinkedQueue(other);
        return *this;
    }

    const LinkedNode *root() const { return root_.get(); }
    const LinkedNode *tail() const { return tail_; }
    std::int64_t count() const { return count_; }
    bool isEmpty() const { return count_ == 0; }

    std::optional<Element> first() const
    {
        return root_ ? std::optional<Element>(root_->element) : std::nullopt;
    }
    std::optional<Element> last() const { return tail_ ? std::optional<Element>(tail_->element) : std::nullopt; }

    // Appends at the back; gives the new count.
    std::int64_t enqueue(Element element)
    {
        auto node = std::make_unique<LinkedNode>(std::move(element));
        LinkedNode *added = node.get();
        if (tail_)
            tail_->next = std::move(node);
        else
            root_ = std::move(node);
        tail_ = added;
        return ++count_;
    }

    // Removes and gives the front element. Calling it on an empty queue is a
    // programming error: the program stops.
    Element dequeue()
    {
        if (!root_) {
            std::fputs("dequeue called on empty queue\n", stderr);
            std::abort();
        }
        std::unique_ptr<LinkedNode> front = std::move(root_);
        root_ = std::move(front->next);
        Element element = std::move(front->element);
        if (--count_ == 0)
            tail_ = nullptr;
        return element;
    }

    // Walks from front to back; an exception thrown by body stops the walk and
    // reaches the caller.
    template<typename F>
    void forEach(F &&body) const
    {
        for (const LinkedNode *node = root_.get(); node; node = node->next.get())
            body(node->element);
    }

    template<typename F>
    auto map(F &&transform) const -> std::vector<std::decay_t<std::invoke_result_t<F, const Element &>>>
    {
        std::vector<std::decay_t<std::invoke_result_t<F, const Element &>>> out;
        out.reserve(static_cast<std::size_t>(count_));
        for (const LinkedNode *node = root_.get(); node; node = node->next.get())
            out.push_back(transform(node->element));
        return out;
    }

private:
    std::unique_ptr<LinkedNode> root_;
    LinkedNode *tail_ = nullptr;
    std::int64_t count_ = 0;
};

} // namespace velmora
