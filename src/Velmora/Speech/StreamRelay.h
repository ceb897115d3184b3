#pragma once

// relay(): watches a stream on the main thread while passing it on. A task on
// the calling (main) thread reads the source; for every source event it first
// calls onEvent and then forwards the event to the returned stream, so onEvent
// may touch main-thread state directly. onEvent runs exactly once per source
// event: yield per element, then done or error. Nothing stops the task but the
// end of the source: a returned stream that nobody reads, or that was dropped,
// does not stop onEvent calls. Elements are moved on, not copied.

#include "Threading/EventChannel.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <chrono>

#include <exception>
#include <functional>

namespace velmora {

template<typename T>
struct StreamRelay {
    struct StreamEvent {
        enum class Kind { yield, error, done };
        Kind kind = Kind::done;
        // yield: the element (valid during the call only).
        const T *element = nullptr;
        // error: the failure the source ended with.
        std::exception_ptr error;
    };
    using OnEvent = std::function<void(const StreamEvent &)>;
};

namespace detail {

template<typename T>
QCoro::Task<> runRelay(EventChannel<T> source, ChannelProducer<T> out, typename StreamRelay<T>::OnEvent onEvent)
{
    using Event = typename StreamRelay<T>::StreamEvent;
    // relay() returns before the first event is seen.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    for (;;) {
        std::optional<T> element;
        try {
            element = co_await source.next();
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            if (onEvent)
                onEvent(Event{Event::Kind::error, nullptr, failure});
            out.fail(failure);
            co_return;
        }
        if (!element) {
            if (onEvent)
                onEvent(Event{Event::Kind::done, nullptr, {}});
            out.finish();
            co_return;
        }
        if (onEvent)
            onEvent(Event{Event::Kind::yield, &*element, {}});
        out.yield(std::move(*element));
    }
}

} // namespace detail

template<typename T>
EventChannel<T> relay(EventChannel<T> source, typename StreamRelay<T>::OnEvent onEvent,
                      BufferPolicy bufferingPolicy = BufferPolicy::unbounded())
{
    auto [result, producer] = EventChannel<T>::create(bufferingPolicy);
    detail::runRelay<T>(std::move(source), std::move(producer), std::move(onEvent));
    return std::move(result);
}

} // namespace velmora
