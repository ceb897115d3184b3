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
        // Nothing draws: no frame to keep short.
        m_lastSliceFrame = -1;
        m_sliceQueued = true;
        QTimer::singleShot(0, this, &FrameIncubationController::runSlice);
    }
}

void FrameIncubationController::frameDrawn()
{
    ++m_frames;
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
    // One slice between two frames, however the requests came, and slices
    // at least half a 60 Hz frame apart: a slice can run over its time (an
    // object's last step is made whole), and frames drawn back to back would
    // otherwise each get one.
    if (m_lastSliceFrame == m_frames) {
        schedule();
        return;
    }
    if (m_lastSlice.isValid() && m_lastSlice.elapsed() < kSpacingMs) {
        m_sliceQueued = true;
        QTimer::singleShot(int(kSpacingMs - m_lastSlice.elapsed()), this, &FrameIncubationController::runSlice);
        return;
    }
    m_lastSliceFrame = m_frames;
    m_lastSlice.start();
    incubateFor(m_sliceMs);
    if (incubatingObjectCount() > 0)
        schedule();
}

} // namespace velmora
