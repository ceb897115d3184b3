/*
 * Holds window redraws to a time budget by filtering their update requests: drawing time is summed
 * over one turn of the event loop, and once the sum reaches the budget a request is put off.
 */
#include "Velmora/Shell/FramePacer.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QQuickWindow>

namespace velmora {

FramePacer::FramePacer(std::chrono::milliseconds turnBudget, QObject *parent)
    : QObject(parent), m_budgetNs(std::chrono::nanoseconds(turnBudget).count())
{
}

void FramePacer::watch(QQuickWindow *window)
{
    window->installEventFilter(this);
}

bool FramePacer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::UpdateRequest)
        return false;
    auto *window = qobject_cast<QQuickWindow *>(watched);
    if (!window)
        return false;
    if (!m_turnOpen) {
        m_turnOpen = true;
        m_spentNs = 0;
        // Delivered after the timers of this turn, before the next ones.
        QMetaObject::invokeMethod(
            this, [this] { m_turnOpen = false; }, Qt::QueuedConnection);
    }
    if (m_spentNs >= m_budgetNs) {
        window->requestUpdate();
        return true;
    }
    QElapsedTimer clock;
    clock.start();
    // Calls event() directly, since sending the event again would bring it back into this filter.
    static_cast<QObject *>(window)->event(event);
    m_spentNs += clock.nsecsElapsed();
    return true;
}

} // namespace velmora
