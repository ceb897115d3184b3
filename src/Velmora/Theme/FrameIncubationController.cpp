#include "Velmora/Theme/FrameIncubationController.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>

namespace velmora {

FrameIncubationController::FrameIncubationController(int sliceMs, QObject *parent)
    : QObject(parent)
    , m_sliceMs(sliceMs)
{
}

void FrameIncubationController::incubatingObjectCountChanged(int count)
{
    if (count > 0)
        schedule();
}

// The next slice runs after the next frame of any window on screen; the
// windows are asked for one.
void FrameIncubationController::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    bool waiting = false;
    const auto windows = QGuiApplication::topLevelWindows();
    for (QWindow *window : windows) {
        auto *quick = qobject_cast<QQuickWindow *>(window);
        if (!quick || !quick->isExposed())
            continue;
        // A threaded render loop swaps on its own thread.
        connect(quick, &QQuickWindow::frameSwapped, this, &FrameIncubationController::frameDrawn,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
        quick->update();
        waiting = true;
    }
    if (!waiting && !m_sliceQueued) {
        m_sliceQueued = true;
        QTimer::singleShot(0, this, &FrameIncubationController::runSlice);
    }
}

void FrameIncubationController::frameDrawn()
{
    if (!m_scheduled || m_sliceQueued)
        return;
    // After the frame's own events: a slice goes last in the time until the next frame.
    m_sliceQueued = true;
    QTimer::singleShot(0, this, &FrameIncubationController::runSlice);
}

void FrameIncubationController::runSlice()
{
    m_sliceQueued = false;
    m_scheduled = false;
    if (incubatingObjectCount() == 0)
        return;
    incubateFor(m_sliceMs);
    if (incubatingObjectCount() > 0)
        schedule();
}

} // namespace velmora
