#pragma once

// The frames that the windows of a thread draw, for work that is of use only
// by the next one: a window calls tick() as each of its frames is done (the
// application's windows do, see DesktopApp), and whatever waits for the next
// frame connects to ticked(). Frames come while a window has something to
// show (a reply that streams in draws every frame); isRunning() tells whether
// they do. A thread without windows (a terminal command, a test) never ticks,
// so nothing there ever waits for a frame.

#include <QObject>

#include <chrono>

namespace velmora {

class FrameClock : public QObject {
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;

    // Frames count as coming for this long after the last one: a frame of a
    // 60 Hz display, and a little for a late one.
    static constexpr std::chrono::milliseconds runningFor{20};

    // The clock of the calling thread, made on first use.
    static FrameClock &forCurrentThread();

    // A frame was drawn.
    void tick();
    bool isRunning() const { return m_ticked && Clock::now() - m_lastTick < runningFor; }

Q_SIGNALS:
    void ticked();

private:
    Clock::time_point m_lastTick;
    bool m_ticked = false;
};

} // namespace velmora
