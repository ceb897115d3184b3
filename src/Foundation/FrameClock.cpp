/*
 * Gives each thread its own frame clock and announces every frame reported to it.
 */
#include "Foundation/FrameClock.h"

#include <QCoreApplication>
#include <QThread>

namespace velmora {

FrameClock &FrameClock::forCurrentThread()
{
    struct Holder {
        FrameClock *clock = nullptr;
        ~Holder() { delete std::exchange(clock, nullptr); }
    };
    thread_local Holder holder;
    if (!holder.clock) {
        holder.clock = new FrameClock();
        QThread *thread = QThread::currentThread();
        // The clock goes with the application or when its thread finishes; exchange clears the
        // pointer, so Holder's destructor cannot delete it again.
        if (auto *app = QCoreApplication::instance(); app && thread == app->thread())
            qAddPostRoutine([] { delete std::exchange(holder.clock, nullptr); });
        else if (thread)
            QObject::connect(thread, &QThread::finished, holder.clock, [] { delete std::exchange(holder.clock, nullptr); },
                             Qt::DirectConnection);
    }
    return *holder.clock;
}

void FrameClock::tick()
{
    // Recorded before the signal, so slots that ask isRunning() already count this frame.
    m_lastTick = Clock::now();
    m_ticked = true;
    Q_EMIT ticked();
}

} // namespace velmora
