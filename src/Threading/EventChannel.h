#pragma once

// A stream of values from a producer to one consumer coroutine.
//
// The producer side (ChannelProducer) may run on any thread and never waits:
// values are buffered (without bound, or keeping only the newest N). The
// consumer awaits next() inside a QCoro coroutine; it is always resumed on the
// thread on which it suspended, through that thread's event loop, so producer
// callbacks (a curl write callback, a process pipe) never run consumer code on
// their own stack.
//
// Termination happens once: when the producer finishes or fails, or when the
// consumer cancels or drops the channel. The producer's onTermination handler
// runs exactly once with the reason, and the producer's stop token is triggered
// on cancellation so that work behind the stream (a network transfer, a child
// process, a producing coroutine) stops at once.

#include "Threading/Cancellation.h"

#include <QCoro/QCoroTask>

#include <coroutine>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

class QObject;

namespace velmora {

enum class ChannelTermination { Finished, Cancelled };

struct BufferPolicy {
    // 0 keeps everything; N keeps only the newest N values not yet taken.
    std::size_t newestLimit = 0;

    static BufferPolicy unbounded() { return {}; }
    static BufferPolicy newest(std::size_t n) { return {n == 0 ? 1 : n}; }
};

namespace detail {

// Runs fn on the event loop of the thread that owns context (queued, never inline).
void postToContext(QObject *context, std::function<void()> fn);
// A QObject living in the calling thread, used as the resumption target.
QObject *currentThreadContext();

template<typename T>
struct ChannelState : std::enable_shared_from_this<ChannelState<T>> {
    std::mutex mutex;
    std::deque<T> buffer;
    std::size_t limit = 0;
    bool finished = false;   // producer is done; buffered values still readable
    bool cancelled = false;  // consumer gave up; nothing more is delivered
    bool terminationRun = false;
    std::exception_ptr error;
    std::function<void(ChannelTermination)> onTermination;
    std::stop_source producerStop;
    // Optional: sees every value the consumer takes (see ChannelProducer::setOnTake).
    std::shared_ptr<const std::function<void(const T &)>> onTake;

    std::coroutine_handle<> waiter;
    QObject *waiterContext = nullptr;

    // Called with the mutex held: hands the waiting consumer to its thread.
    void wakeLocked()
    {
        if (!waiter)
            return;
        auto handle = std::exchange(waiter, {});
        QObject *ctx = std::exchange(waiterContext, nullptr);
        postToContext(ctx, [handle] { handle.resume(); });
    }

    // Takes the handler out under the lock so that it runs once, outside it.
    std::function<void(ChannelTermination)> takeTerminationLocked()
    {
        // Without a handler yet, one set later still runs (at once, see setOnTermination).
        if (terminationRun || !onTermination)
            return {};
        terminationRun = true;
        return std::exchange(onTermination, {});
    }

    bool push(T &&value)
    {
        std::lock_guard lock(mutex);
        if (finished || cancelled)
            return false;
        buffer.push_back(std::move(value));
        if (limit && buffer.size() > limit)
            buffer.pop_front();
        wakeLocked();
        return true;
    }

    void end(std::exception_ptr failure)
    {
        std::function<void(ChannelTermination)> handler;
        {
            std::lock_guard lock(mutex);
            if (finished || cancelled)
                return;
            finished = true;
            error = std::move(failure);
            wakeLocked();
            handler = takeTerminationLocked();
        }
        if (handler)
            handler(ChannelTermination::Finished);
    }

    void cancel()
    {
        std::function<void(ChannelTermination)> handler;
        {
            std::lock_guard lock(mutex);
            if (cancelled)
                return;
            cancelled = true;
            buffer.clear();
            wakeLocked();
            if (!finished)
                handler = takeTerminationLocked();
        }
        producerStop.request_stop();
        if (handler)
            handler(ChannelTermination::Cancelled);
    }
};

// Finishes the stream when the last copy of a producer goes away without
// finishing it, so a consumer never waits for a producer that no longer exists.
template<typename T>
struct ProducerLifetime {
    std::shared_ptr<ChannelState<T>> state;
    ~ProducerLifetime()
    {
        if (state)
            state->end(nullptr);
    }
};

} // namespace detail

template<typename T>
class EventChannel;

template<typename T>
class ChannelProducer {
public:
    ChannelProducer() = default;

    // Returns false once the consumer is gone or the stream has ended.
    bool yield(T value) const { return m_state && m_state->push(std::move(value)); }
    void finish() const
    {
        if (m_state)
            m_state->end(nullptr);
    }
    void fail(std::exception_ptr error) const
    {
        if (m_state)
            m_state->end(error ? error : std::make_exception_ptr(Cancelled{}));
    }
    template<typename E>
        requires std::is_base_of_v<std::exception, std::decay_t<E>>
    void fail(E &&error) const
    {
        fail(std::make_exception_ptr(std::forward<E>(error)));
    }

    // Runs once when the stream ends for any reason. Set after termination it runs at once.
    void setOnTermination(std::function<void(ChannelTermination)> handler) const
    {
        if (!m_state)
            return;
        std::optional<ChannelTermination> already;
        {
            std::lock_guard lock(m_state->mutex);
            if (m_state->terminationRun)
                return;
            if (m_state->cancelled)
                already = ChannelTermination::Cancelled;
            else if (m_state->finished)
                already = ChannelTermination::Finished;
            if (already)
                m_state->terminationRun = true;
            else
                m_state->onTermination = std::move(handler);
        }
        if (already && handler)
            handler(*already);
    }

    // Runs on the consumer's thread, outside the channel's lock, after each value
    // the consumer takes (next() or tryNext()), with that value: lets a producer
    // that buffers a lot (a network body) pause and resume by what is unread.
    // Set it before the consumer starts reading.
    void setOnTake(std::function<void(const T &)> handler) const
    {
        if (!m_state)
            return;
        auto shared = handler ? std::make_shared<const std::function<void(const T &)>>(std::move(handler)) : nullptr;
        std::lock_guard lock(m_state->mutex);
        m_state->onTake = std::move(shared);
    }

    // How many values are buffered and not yet taken by the consumer.
    std::size_t bufferedCount() const
    {
        if (!m_state)
            return 0;
        std::lock_guard lock(m_state->mutex);
        return m_state->buffer.size();
    }

    // Triggered when the consumer cancels or drops the channel.
    std::stop_token stopToken() const { return m_state ? m_state->producerStop.get_token() : std::stop_token{}; }
    bool isCancelled() const
    {
        if (!m_state)
            return true;
        std::lock_guard lock(m_state->mutex);
        return m_state->cancelled;
    }

private:
    friend class EventChannel<T>;
    explicit ChannelProducer(std::shared_ptr<detail::ChannelState<T>> state)
        : m_state(state)
        , m_lifetime(std::make_shared<detail::ProducerLifetime<T>>())
    {
        m_lifetime->state = std::move(state);
    }

    std::shared_ptr<detail::ChannelState<T>> m_state;
    std::shared_ptr<detail::ProducerLifetime<T>> m_lifetime;
};

template<typename T>
class EventChannel {
public:
    using value_type = T;

    EventChannel() = default;
    EventChannel(EventChannel &&) noexcept = default;
    EventChannel &operator=(EventChannel &&other) noexcept
    {
        if (this != &other) {
            cancel();
            m_state = std::move(other.m_state);
        }
        return *this;
    }
    EventChannel(const EventChannel &) = delete;
    EventChannel &operator=(const EventChannel &) = delete;
    ~EventChannel() { cancel(); }

    static std::pair<EventChannel, ChannelProducer<T>> create(BufferPolicy policy = {})
    {
        auto state = std::make_shared<detail::ChannelState<T>>();
        state->limit = policy.newestLimit;
        return {EventChannel(state), ChannelProducer<T>(state)};
    }

    // A channel fed by a producing coroutine. body(producer) returns a QCoro::Task<>;
    // returning normally finishes the stream, throwing fails it. The producer's stop
    // token is triggered when the consumer goes away.
    template<typename Body>
    static EventChannel fromCoroutine(Body body, BufferPolicy policy = {})
    {
        auto [channel, producer] = create(policy);
        runProducer(std::move(body), std::move(producer));
        return std::move(channel);
    }

    // A channel that has already failed with error.
    static EventChannel failed(std::exception_ptr error)
    {
        auto [channel, producer] = create();
        producer.fail(error);
        return std::move(channel);
    }

    bool isValid() const { return bool(m_state); }

    // Gives up on the stream: the producer's termination handler runs (once) and
    // any value still buffered is dropped.
    void cancel()
    {
        if (auto state = std::exchange(m_state, {}))
            state->cancel();
    }

    // The next value, std::nullopt at the end, or the producer's failure rethrown
    // (after every value that arrived before it). Throws Cancelled when the token
    // is triggered or the channel was cancelled.
    auto next(std::stop_token token = {})
    {
        struct Awaiter {
            std::shared_ptr<detail::ChannelState<T>> state;
            std::stop_token token;
            std::unique_ptr<std::stop_callback<std::function<void()>>> onStop;

            bool readyLocked() const
            {
                return !state || !state->buffer.empty() || state->finished || state->cancelled
                    || token.stop_requested();
            }
            bool await_ready()
            {
                if (!state)
                    return true;
                std::lock_guard lock(state->mutex);
                return readyLocked();
            }
            bool await_suspend(std::coroutine_handle<> handle)
            {
                {
                    std::lock_guard lock(state->mutex);
                    if (readyLocked())
                        return false;
                    state->waiter = handle;
                    state->waiterContext = detail::currentThreadContext();
                }
                if (token.stop_possible()) {
                    std::weak_ptr<detail::ChannelState<T>> weak = state;
                    onStop = std::make_unique<std::stop_callback<std::function<void()>>>(token, std::function<void()>([weak] {
                                       if (auto s = weak.lock()) {
                                           std::lock_guard lock(s->mutex);
                                           s->wakeLocked();
                                       }
                                   }));
                }
                return true;
            }
            std::optional<T> await_resume()
            {
                onStop.reset();
                if (!state)
                    throw Cancelled{};
                if (token.stop_requested()) {
                    state->cancel();
                    throw Cancelled{};
                }
                std::optional<T> value;
                std::shared_ptr<const std::function<void(const T &)>> onTake;
                {
                    std::lock_guard lock(state->mutex);
                    if (state->buffer.empty()) {
                        if (state->cancelled)
                            throw Cancelled{};
                        if (state->error)
                            std::rethrow_exception(state->error);
                        return std::nullopt;
                    }
                    value.emplace(std::move(state->buffer.front()));
                    state->buffer.pop_front();
                    onTake = state->onTake;
                }
                if (onTake)
                    (*onTake)(*value);
                return value;
            }
        };
        return Awaiter{m_state, std::move(token), nullptr};
    }

    // A value already buffered, without waiting. Never throws.
    std::optional<T> tryNext()
    {
        if (!m_state)
            return std::nullopt;
        std::optional<T> value;
        std::shared_ptr<const std::function<void(const T &)>> onTake;
        {
            std::lock_guard lock(m_state->mutex);
            if (m_state->buffer.empty())
                return std::nullopt;
            value.emplace(std::move(m_state->buffer.front()));
            m_state->buffer.pop_front();
            onTake = m_state->onTake;
        }
        if (onTake)
            (*onTake)(*value);
        return value;
    }

private:
    explicit EventChannel(std::shared_ptr<detail::ChannelState<T>> state) : m_state(std::move(state)) {}

    template<typename Body>
    static QCoro::Task<> runProducer(Body body, ChannelProducer<T> producer)
    {
        try {
            co_await body(producer);
            producer.finish();
        } catch (const Cancelled &) {
            producer.finish();
        } catch (...) {
            producer.fail(std::current_exception());
        }
    }

    std::shared_ptr<detail::ChannelState<T>> m_state;
};

} // namespace velmora
