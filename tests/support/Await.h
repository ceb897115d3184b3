#pragma once

// Runs a coroutine to completion inside a test by spinning the event loop.
// Unlike QCoro::waitFor it rethrows the coroutine's exception and gives up
// after a timeout instead of hanging the test program.

#include "Sanitizer.h"

#include <QCoro/QCoroTask>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace velmora::test {

class AwaitTimeout : public std::runtime_error {
public:
    AwaitTimeout() : std::runtime_error("timed out waiting for a coroutine") {}
};

namespace detail {
template<typename T>
struct Outcome {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    bool done = false;
};

template<typename T, typename Awaitable>
QCoro::Task<> drive(std::shared_ptr<Outcome<T>> out, Awaitable awaitable)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(awaitable);
            out->value = true;
        } else {
            out->value.emplace(co_await std::move(awaitable));
        }
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}
} // namespace detail

// Runs the event loop until pred() holds or the timeout passes; returns pred().
// The timeout is a bound against a hang, not a measure: it stretches by the
// build's slowdown.
// Between checks the thread sleeps until an event comes, or for 5 ms at most,
// for a condition that another thread changes without posting anything. It
// must not spin: a busy waiting thread takes the core that the threads it
// waits for need, which on a small machine running tests side by side turns a
// one-second test into a time-out.
template<typename Pred>
bool spinUntil(Pred pred, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    QDeadlineTimer deadline(timeout * slowdown);
    QTimer wake;
    wake.start(5);
    while (!pred()) {
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents();
    }
    return true;
}

inline void spinFor(std::chrono::milliseconds duration)
{
    QDeadlineTimer deadline(duration);
    spinUntil([&] { return deadline.hasExpired(); }, duration);
}

template<typename T>
T await(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    auto outcome = std::make_shared<detail::Outcome<T>>();
    auto driver = detail::drive<T>(outcome, std::move(task));
    if (!spinUntil([&] { return outcome->done; }, timeout))
        throw AwaitTimeout{};
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->value);
}

} // namespace velmora::test
