#pragma once

// Edits that synthesize keys run one after the other, each to its end (a
// paste waits for the target to take the text), without blocking the event
// loop. The queue keeps itself alive until its last step has run, so that a
// clipboard restoration still happens when its strategy is gone.
// Internal to DesktopIntegration.

#include "DesktopIntegration/Notification.h"

#include <QCoro/QCoroTask>

#include <deque>
#include <functional>
#include <memory>

namespace velmora {

class EditQueue : public std::enable_shared_from_this<EditQueue> {
public:
    using Step = std::function<QCoro::Task<void>()>;

    static std::shared_ptr<EditQueue> create() { return std::shared_ptr<EditQueue>(new EditQueue); }

    // Queues a step; its number, for waitFor().
    quint64 push(Step step);
    QCoro::Task<void> waitFor(quint64 step);
    QCoro::Task<void> waitIdle();
    bool isIdle() const { return m_steps.empty() && !m_running; }

private:
    EditQueue() = default;
    QCoro::Task<void> run();

    std::deque<Step> m_steps;
    quint64 m_pushed = 0;
    quint64 m_done = 0;
    bool m_running = false;
    Notification m_stepDone;
};

} // namespace velmora
