#pragma once

// Runs a coroutine to completion inside a test by spinning the event loop.
// Unlike QCoro::waitFor it rethrows the coroutine's exception and gives up
// after a timeout instead of hanging the test program.

#include <QCoro/QCoroTask>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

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

// Spins the event loop until pred() holds or the timeout passes; returns pred().
template<typename Pred>
bool spinUntil(Pred pred, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    QDeadlineTimer deadline(timeout);
    while (!pred()) {
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        QCoreApplication::sendPostedEvents();
    }
    return true;
}

inline void spinFor(std::chrono::milliseconds duration)
{
    QDeadlineTimer deadline(duration);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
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
