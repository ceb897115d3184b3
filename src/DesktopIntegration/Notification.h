#pragma once

// Something coroutines wait for, any number of them, which may happen again
// and again: notifyAll() wakes every waiter then waiting (through the event
// loop, never on the notifier's stack), and a waiter gives up after its
// timeout. Unlike awaiting a Qt signal, a notification that comes twice in a
// row can never reach a waiter that has already gone. Internal to
// DesktopIntegration; main thread.

#include "Threading/EventChannel.h"

#include <QCoro/QCoroTask>
#include <QTimer>

#include <chrono>
#include <vector>

namespace velmora {

class Notification {
public:
    // True when notified, false after the timeout.
    QCoro::Task<bool> wait(std::chrono::milliseconds timeout)
    {
        auto [channel, producer] = EventChannel<bool>::create();
        m_waiters.push_back(producer);
        QTimer::singleShot(timeout, [producer] { producer.finish(); });
        const std::optional<bool> value = co_await channel.next();
        co_return value.has_value();
    }

    void notifyAll()
    {
        for (const ChannelProducer<bool> &waiter : std::exchange(m_waiters, {})) {
            waiter.yield(true);
            waiter.finish();
        }
    }

private:
    std::vector<ChannelProducer<bool>> m_waiters;
};

} // namespace velmora
