#pragma once

// A value that several threads share. Every access is a block run on the
// object's own queue: reads are synchronous and may run side by side, writes
// are exclusive, most of them asynchronous. Writes submitted from one thread
// take effect in order, so a read after a write from the same thread sees it.
//
// A pending asynchronous write keeps the value and its queue alive, so
// dropping the object never loses a write already submitted.
//
// A block must not call a synchronous operation of its own object.

#include "Threading/DispatchQueue.h"
#include "Threading/ThreadingType.h"

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace velmora {

template<typename T>
class ThreadedObject {
public:
    using Value = T;

    ThreadedObject(T value, ThreadingType type) : core_(std::make_shared<Core>(std::move(value), type)) {}
    virtual ~ThreadedObject() = default;
    ThreadedObject(const ThreadedObject &) = delete;
    ThreadedObject &operator=(const ThreadedObject &) = delete;

    ThreadingType threadingType() const { return core_->queue.type(); }
    const std::string &queueLabel() const { return core_->queue.label(); }

    // Submits an exclusive change of the value and returns at once.
    void asyncWrite(std::function<void(T &)> block)
    {
        auto core = core_;
        core->queue.async([core, block = std::move(block)] { block(core->value); }, true);
    }

    // Runs block(const T &) once every write submitted before has run; other
    // reads may run at the same time on a concurrent object. Results are
    // returned by value: nothing escapes the block by reference.
    template<typename F>
    auto syncRead(F &&block) const -> std::decay_t<std::invoke_result_t<F, const T &>>
    {
        const Core &core = *core_;
        return core_->queue.sync([&]() -> decltype(auto) { return std::forward<F>(block)(core.value); }, false);
    }

    // Runs block(T &) alone on the value and returns its result.
    template<typename F>
    auto syncWrite(F &&block) -> std::decay_t<std::invoke_result_t<F, T &>>
    {
        Core &core = *core_;
        return core_->queue.sync([&]() -> decltype(auto) { return std::forward<F>(block)(core.value); }, true);
    }

private:
    struct Core {
        Core(T v, ThreadingType type) : queue(type), value(std::move(v)) {}
        DispatchQueue queue;
        T value;
    };
    // Shared with the pending asynchronous writes.
    std::shared_ptr<Core> core_;
};

} // namespace velmora
