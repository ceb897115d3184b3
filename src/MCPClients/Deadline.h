#pragma once

// A stop token that triggers by itself after a time, for bounding one wait.
// Lives on the thread whose event loop runs the timer.

#include <QTimer>

#include <chrono>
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

} // namespace velmora
