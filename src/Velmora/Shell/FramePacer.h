#pragma once

// Windows take turns to draw when many want a frame at once. The platform
// asks each window for its frame with a timer of its own, and the event loop
// runs every timer that is due before it looks at anything else: twenty
// windows with a reply streaming in each drew one after another for a
// hundred milliseconds and more, while keys, clicks and the window system's
// messages waited. Once the frames drawn in one turn of the event loop have
// taken turnBudget, a window that wants its frame asks again and draws at
// the next turn; a frame is never dropped, nor drawn less often than the
// windows that draw first allow.
//
// Main thread.

#include <QObject>

#include <chrono>

class QQuickWindow;

namespace velmora {

class FramePacer : public QObject {
public:
    static constexpr std::chrono::milliseconds kTurnBudget{8};

    explicit FramePacer(std::chrono::milliseconds turnBudget = kTurnBudget, QObject *parent = nullptr);

    // Paces window's frames with the other windows watched.
    void watch(QQuickWindow *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    qint64 m_budgetNs;
    // What the frames of this turn took so far; a turn ends when the events
    // posted during it are delivered.
    qint64 m_spentNs = 0;
    bool m_turnOpen = false;
};

} // namespace velmora
