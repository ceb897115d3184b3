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
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace velmora {

enum class ChannelTermination { Finished, Cancelled };

struct BufferPolicy {
    // 0 keeps everything; N keeps only the newest N values not yet taken.
    std::size_t newestLimit = 0;

    static BufferPolicy unbounded() { return {}; }
    static BufferPolicy newest(std::size_t n) { return {n == 0 ? 1 : n}; }
};

namespace detail {

// Resumes coroutines on the event loop of the thread that owns it (see
// EventChannel.cpp). Waking a consumer allocates nothing, and the wakes that
// come between two turns of the loop cost one posted event together.
class ResumeQueue;
// The queue of the calling thread.
ResumeQueue *currentResumeQueue();
// Resumes handle on queue's thread, from its event loop (never inline). Any thread.
void scheduleResume(ResumeQueue *queue, std::coroutine_handle<> handle);

} // namespace detail

// While one lives on a thread, the consumers woken on that thread are resumed
// when the outermost one ends instead of from a posted event. For the top of
// an event-loop callback that feeds channels (the HTTP client's socket
// handler): the whole chain behind it (body, parser, adapters, the reader of
// the reply) runs in that same turn of the loop, and no event is posted. Its
// end must be a place where running consumer code is safe: no library
// callback is on the stack.
class ResumeBatch {
public:
    ResumeBatch();
    ~ResumeBatch();
    ResumeBatch(const ResumeBatch &) = delete;
    ResumeBatch &operator=(const ResumeBatch &) = delete;
};

namespace detail {

// A FIFO of values that reuses its storage: pushing and taking allocate
// nothing once it has grown to the stream's usual backlog, and it gives
// memory back once a burst has been read.
template<typename T>
class RingBuffer {
public:
    bool empty() const { return m_count == 0; }
    std::size_t size() const { return m_count; }

    void push_back(T &&value)
    {
        if (m_count == m_slots.size())
            resize(m_slots.empty() ? 8 : m_slots.size() * 2);
        m_slots[(m_head + m_count) & (m_slots.size() - 1)].emplace(std::move(value));
        ++m_count;
    }

    T take_front()
    {
        std::optional<T> &slot = m_slots[m_head];
        T value = std::move(*slot);
        slot.reset();
        m_head = (m_head + 1) & (m_slots.size() - 1);
        --m_count;
        // Memory goes back after a burst, not while a backlog merely comes and goes.
        if (m_slots.size() > 1024 && m_count < m_slots.size() / 16)
            resize(m_slots.size() / 2);
        return value;
    }

    void pop_front() { (void)take_front(); }

    void clear()
    {
        m_slots.clear();
        m_slots.shrink_to_fit();
        m_head = m_count = 0;
    }

private:
    void resize(std::size_t capacity)
    {
        std::vector<std::optional<T>> slots(capacity);
        for (std::size_t i = 0; i < m_count; ++i)
            slots[i].emplace(std::move(*m_slots[(m_head + i) & (m_slots.size() - 1)]));
        m_slots = std::move(slots);
        m_head = 0;
    }

    std::vector<std::optional<T>> m_slots; // a power of two in size
    std::size_t m_head = 0;
    std::size_t m_count = 0;
};

template<typename T>
struct ChannelState : std::enable_shared_from_this<ChannelState<T>> {
    std::mutex mutex;
    RingBuffer<T> buffer;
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
    ResumeQueue *waiterQueue = nullptr;
    // A producer waiting for the backlog to shrink (ChannelProducer::waitForRoom).
    std::coroutine_handle<> roomWaiter;
    ResumeQueue *roomWaiterQueue = nullptr;
    std::size_t roomAt = 0;

    // Called with the mutex held after the consumer took a value or the stream ended.
    void wakeRoomLocked()
    {
        if (roomWaiter && (buffer.size() <= roomAt || cancelled || finished))
            scheduleResume(std::exchange(roomWaiterQueue, nullptr), std::exchange(roomWaiter, {}));
    }

    // Called with the mutex held: hands the waiting consumer to its thread.
    void wakeLocked()
    {
        if (!waiter)
            return;
        scheduleResume(std::exchange(waiterQueue, nullptr), std::exchange(waiter, {}));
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
            wakeRoomLocked();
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
            wakeRoomLocked();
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

    // For a producer that is a coroutine on a thread with an event loop: resumes
    // once fewer than limit values wait for the consumer (at once when that is
    // already so), after the consumer took the backlog down to half of it, or
    // when the stream ended or the consumer went away. Keeps a fast producer
    // from piling up values a slow consumer has not read. One waiter at a time.
    auto waitForRoom(std::size_t limit) const
    {
        struct Awaiter {
            std::shared_ptr<detail::ChannelState<T>> state;
            std::size_t limit;

            bool readyLocked() const
            {
                return state->buffer.size() < limit || state->cancelled || state->finished;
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
                std::lock_guard lock(state->mutex);
                if (readyLocked())
                    return false;
                state->roomWaiter = handle;
                state->roomWaiterQueue = detail::currentResumeQueue();
                state->roomAt = limit / 2;
                return true;
            }
            void await_resume() {}
        };
        return Awaiter{m_state, limit};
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
        // Wakes the waiting consumer when its token is triggered.
        struct Wake {
            std::weak_ptr<detail::ChannelState<T>> state;
            void operator()() const noexcept
            {
                if (auto s = state.lock()) {
                    std::lock_guard lock(s->mutex);
                    s->wakeLocked();
                }
            }
        };
        struct Awaiter {
            std::shared_ptr<detail::ChannelState<T>> state;
            std::stop_token token;
            // Engaged only while suspended, in place: no allocation per wait.
            std::optional<std::stop_callback<Wake>> onStop;
            // A value taken at once by await_ready, under the same lock.
            std::optional<T> taken;

            Awaiter(std::shared_ptr<detail::ChannelState<T>> s, std::stop_token t)
                : state(std::move(s)), token(std::move(t))
            {
            }
            Awaiter(Awaiter &&other) noexcept : state(std::move(other.state)), token(std::move(other.token)) {}

            bool readyLocked() const
            {
                return !state->buffer.empty() || state->finished || state->cancelled || token.stop_requested();
            }
            // With the lock held and a value buffered: takes it.
            std::shared_ptr<const std::function<void(const T &)>> takeLocked()
            {
                taken.emplace(state->buffer.take_front());
                state->wakeRoomLocked();
                return state->onTake;
            }
            bool await_ready()
            {
                if (!state)
                    return true;
                std::shared_ptr<const std::function<void(const T &)>> onTake;
                {
                    std::lock_guard lock(state->mutex);
                    if (!readyLocked())
                        return false;
                    if (state->buffer.empty() || state->cancelled || token.stop_requested())
                        return true;
                    onTake = takeLocked();
                }
                if (onTake)
                    (*onTake)(*taken);
                return true;
            }
            bool await_suspend(std::coroutine_handle<> handle)
            {
                {
                    std::lock_guard lock(state->mutex);
                    if (readyLocked())
                        return false;
                    state->waiter = handle;
                    state->waiterQueue = detail::currentResumeQueue();
                }
                if (token.stop_possible())
                    onStop.emplace(token, Wake{state});
                return true;
            }
            std::optional<T> await_resume()
            {
                onStop.reset();
                if (taken)
                    return std::move(taken);
                if (!state)
                    throw Cancelled{};
                if (token.stop_requested()) {
                    state->cancel();
                    throw Cancelled{};
                }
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
                    onTake = takeLocked();
                }
                if (onTake)
                    (*onTake)(*taken);
                return std::move(taken);
            }
        };
        return Awaiter{m_state, std::move(token)};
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
            value.emplace(m_state->buffer.take_front());
            m_state->wakeRoomLocked();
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
