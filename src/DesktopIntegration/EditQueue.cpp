/*
 * Runs queued coroutine steps strictly in turn. push() starts run() when no run is active,
 * otherwise the active one picks the step up, and waiters compare their step's number with the
 * count of finished steps.
 */
#include "DesktopIntegration/EditQueue.h"


namespace velmora {

quint64 EditQueue::push(Step step)
{
    m_steps.push_back(std::move(step));
    const quint64 number = ++m_pushed;
    if (!m_running)
        run();
    return number;
}

QCoro::Task<void> EditQueue::run()
{
    std::shared_ptr<EditQueue> self = shared_from_this();
    m_running = true;
    while (!m_steps.empty()) {
        // Kept in this frame until it ends, as a coroutine lambda's captures live in the function
        // object.
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        try {
            co_await step();
        } catch (...) {
            // A step that fails has done what it could; the next one runs.
        }
        ++m_done;
        m_stepDone.notifyAll();
    }
    m_running = false;
}

QCoro::Task<void> EditQueue::waitFor(quint64 step)
{
    std::shared_ptr<EditQueue> self = shared_from_this();
    while (m_done < step)
        co_await m_stepDone.wait(std::chrono::hours(1));
}

QCoro::Task<void> EditQueue::waitIdle()
{
    co_await waitFor(m_pushed);
}

} // namespace velmora
