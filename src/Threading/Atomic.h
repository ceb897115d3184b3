#pragma once

// One value shared between threads: reads are synchronous, changes are
// exclusive and asynchronous. A read after a change from the same thread sees
// the change. For a read-modify-write that cannot lose a concurrent change,
// use mutate (or syncWrite), never value() followed by set().

#include "Threading/ThreadedObject.h"

#include <ostream>

namespace velmora {

template<typename T>
class Atomic : public ThreadedObject<T> {
public:
    explicit Atomic(T value, ThreadingType type = ThreadingType::concurrent)
        : ThreadedObject<T>(std::move(value), type)
    {
    }

    T value() const
    {
        return this->syncRead([](const T &v) { return v; });
    }
    void mutate(std::function<void(T &)> change) { this->asyncWrite(std::move(change)); }
    void set(T newValue)
    {
        this->asyncWrite([v = std::move(newValue)](T &current) mutable { current = std::move(v); });
    }
};

// An Atomic prints as its current value.
template<typename T>
auto operator<<(std::ostream &out, const Atomic<T> &atomic) -> decltype(out << std::declval<const T &>())
{
    return out << atomic.value();
}

} // namespace velmora
