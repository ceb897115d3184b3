#pragma once

// Stop tokens for bounding waits: one that triggers by itself after a time,
// one triggered by either of two others, one that lets an exchange wind down
// for a moment before it is ended; and a pause that a stop token ends. Each
// lives on the thread whose event loop runs its timer.

#include "Threading/EventChannel.h"

#include <QDeadlineTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <optional>
#include <stop_token>

namespace velmora {

class Deadline {
public:
    explicit Deadline(std::chrono::milliseconds after)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_source.request_stop(); });
        m_timer.start(after);
    }
    Deadline(const Deadline &) = delete;
    Deadline &operator=(const Deadline &) = delete;

    std::stop_token token() const { return m_source.get_token(); }
    bool expired() const { return m_source.stop_requested(); }
    // The time left before it triggers (never negative).
    std::chrono::milliseconds remaining() const
    {
        return std::chrono::milliseconds(std::max<qint64>(0, m_timer.remainingTime()));
    }

private:
    std::stop_source m_source;
    QTimer m_timer;
};

// A stop source triggered when any of the given tokens is.
class LinkedStop {
public:
    LinkedStop(const std::stop_token &a, const std::stop_token &b)
        : m_a(a, Stopper{&m_source}), m_b(b, Stopper{&m_source})
    {
    }
    std::stop_token token() const { return m_source.get_token(); }

private:
    struct Stopper {
        std::stop_source *source;
        void operator()() const { source->request_stop(); }
    };
    std::stop_source m_source;
    std::stop_callback<Stopper> m_a;
    std::stop_callback<Stopper> m_b;
};

// Triggered at once by now, and grace after done: for reading what an
// exchange still sends once its caller no longer needs it, so that a server
// that ends its stream promptly keeps its connection for the next request,
// and one that holds it open loses it soon.
class GracefulStop {
public:
    GracefulStop(const std::stop_token &done, const std::stop_token &now, std::chrono::milliseconds grace)
        : m_grace(grace), m_now(now, Stopper{&m_source})
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_source.request_stop(); });
        m_done.emplace(done, Later{this});
    }
    GracefulStop(const GracefulStop &) = delete;
    GracefulStop &operator=(const GracefulStop &) = delete;

    std::stop_token token() const { return m_source.get_token(); }

private:
    struct Stopper {
        std::stop_source *source;
        void operator()() const { source->request_stop(); }
    };
    struct Later {
        GracefulStop *self;
        void operator()() const { self->m_timer.start(self->m_grace); }
    };
    std::stop_source m_source;
    QTimer m_timer;
    std::chrono::milliseconds m_grace;
    std::stop_callback<Stopper> m_now;
    std::optional<std::stop_callback<Later>> m_done;
};

// Waits for delay; throws Cancelled as soon as stop is triggered.
inline QCoro::Task<> pauseFor(std::chrono::milliseconds delay, std::stop_token stop)
{
    auto [channel, producer] = EventChannel<bool>::create();
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer); // never early: a server's retry time is a floor
    QObject::connect(&timer, &QTimer::timeout, [producer] { producer.finish(); });
    timer.start(delay);
    co_await channel.next(stop);
}

} // namespace velmora
