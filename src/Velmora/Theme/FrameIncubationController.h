#pragma once

// Runs the engine's asynchronous object creation (a list's rows beyond its
// view, asynchronous loaders) a slice at a time, one slice after each frame a
// window draws, so that making many objects spreads over several frames
// instead of holding one. Qt's own window controller gives the single-threaded
// render loops slices of 10 ms, most of a frame; a slice here is short, and
// a frame keeps its time for the work that has to happen in it.
//
// Without a window on screen there are no frames to wait for: the slices then
// follow one another on the event loop.
//
// Main thread.

#include <QElapsedTimer>
#include <QObject>
#include <QQmlIncubationController>

namespace velmora {

class FrameIncubationController final : public QObject, public QQmlIncubationController {
    Q_OBJECT
public:
    explicit FrameIncubationController(int sliceMs, QObject *parent = nullptr);

protected:
    void incubatingObjectCountChanged(int count) override;

private:
    void schedule();
    void frameDrawn();
    void runSlice();

    int m_sliceMs;
    bool m_scheduled = false;
    bool m_sliceQueued = false;
    // Frames drawn, and the frame after which the last slice ran.
    qint64 m_frames = 0;
    qint64 m_lastSliceFrame = -1;
    static constexpr qint64 kSpacingMs = 8;
    QElapsedTimer m_lastSlice;
};

} // namespace velmora
