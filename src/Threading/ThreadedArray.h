#pragma once

// An array shared between threads. Each operation is one access on the
// array's queue: reads are synchronous, changes asynchronous and exclusive.
//
// Compound changes through the subscript (read, change, write back) are two
// accesses and can lose a concurrent change; use syncWrite for those. Indices
// taken in one access may be stale in the next while other threads write:
// callers that iterate while others write take a copy (internalCollection).

#include "Threading/ThreadedObject.h"

#include <cstddef>
#include <functional>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace velmora {

template<typename Element>
class ThreadedArray : public ThreadedObject<std::vector<Element>> {
    using Base = ThreadedObject<std::vector<Element>>;

public:
    using InternalCollectionType = std::vector<Element>;
    using Completion = std::function<void(Element)>;

    explicit ThreadedArray(std::vector<Element> elements = {}, ThreadingType type = ThreadingType::concurrent)
        : Base(std::move(elements), type)
    {
    }

    void append(Element element)
    {
        this->asyncWrite([e = std::move(element)](std::vector<Element> &v) mutable { v.push_back(std::move(e)); });
    }

    template<typename Range>
    void appendContents(const Range &elements)
    {
        std::vector<Element> copy(std::begin(elements), std::end(elements));
        this->asyncWrite([c = std::move(copy)](std::vector<Element> &v) mutable {
            v.insert(v.end(), std::make_move_iterator(c.begin()), std::make_move_iterator(c.end()));
        });
    }

    // The removals hand the removed element to the completion on the main
    // thread. A removal whose index is no longer valid when its turn comes
    // (another write came first) is dropped together with its completion.
    void removeAt(std::size_t index, Completion completion = {})
    {
        this->asyncWrite([index, completion = std::move(completion)](std::vector<Element> &v) {
            if (index >= v.size())
                return;
            Element removed = std::move(v[index]);
            v.erase(v.begin() + static_cast<std::ptrdiff_t>(index));
            deliver(completion, std::move(removed));
        });
    }
    void removeFirst(Completion completion = {})
    {
        this->asyncWrite([completion = std::move(completion)](std::vector<Element> &v) {
            if (v.empty())
                return;
            Element removed = std::move(v.front());
            v.erase(v.begin());
            deliver(completion, std::move(removed));
        });
    }
    void removeLast(Completion completion = {})
    {
        this->asyncWrite([completion = std::move(completion)](std::vector<Element> &v) {
            if (v.empty())
                return;
            Element removed = std::move(v.back());
            v.pop_back();
            deliver(completion, std::move(removed));
        });
    }

    // Reading an index out of range throws std::out_of_range.
    Element at(std::size_t index) const
    {
        return this->syncRead([index](const std::vector<Element> &v) { return v.at(index); });
    }
    // Stores the element at the index (asynchronously; an index out of range
    // by then is dropped).
    void set(std::size_t index, Element element)
    {
        this->asyncWrite([index, e = std::move(element)](std::vector<Element> &v) mutable {
            if (index < v.size())
                v[index] = std::move(e);
        });
    }

    class Reference {
    public:
        operator Element() const { return array_->at(index_); }
        Reference &operator=(Element element)
        {
            array_->set(index_, std::move(element));
            return *this;
        }

    private:
        friend class ThreadedArray;
        Reference(ThreadedArray *array, std::size_t index) : array_(array), index_(index) {}
        ThreadedArray *array_;
        std::size_t index_;
    };
    Reference operator[](std::size_t index) { return Reference(this, index); }
    Element operator[](std::size_t index) const { return at(index); }

    std::size_t startIndex() const { return 0; }
    std::size_t endIndex() const
    {
        return this->syncRead([](const std::vector<Element> &v) { return v.size(); });
    }
    std::size_t count() const { return endIndex(); }
    bool isEmpty() const { return endIndex() == 0; }

    InternalCollectionType internalCollection() const
    {
        return this->syncRead([](const std::vector<Element> &v) { return v; });
    }

    // Iteration by index: each step reads the end index and the element as
    // accesses of their own.
    class Iterator {
    public:
        using value_type = Element;
        using difference_type = std::ptrdiff_t;
        Element operator*() const { return array_->at(index_); }
        Iterator &operator++()
        {
            ++index_;
            return *this;
        }
        bool operator==(std::default_sentinel_t) const { return index_ >= array_->endIndex(); }

    private:
        friend class ThreadedArray;
        Iterator(const ThreadedArray *array, std::size_t index) : array_(array), index_(index) {}
        const ThreadedArray *array_;
        std::size_t index_;
    };
    Iterator begin() const { return Iterator(this, startIndex()); }
    std::default_sentinel_t end() const { return {}; }

private:
    static void deliver(const Completion &completion, Element removed)
    {
        if (!completion)
            return;
        detail::postToMainThread([completion, removed = std::move(removed)] { completion(removed); });
    }
};

} // namespace velmora
