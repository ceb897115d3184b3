#pragma once

// The line the desktop benchmark waits for: "first-frame" on standard output
// once the window's first frame is on screen, as the application prints it.

#include <QQuickWindow>
#include <QTextStream>

inline void printFirstFrameLine(QQuickWindow *window)
{
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [] {
        static bool reported = false;
        if (!reported) {
            reported = true;
            QTextStream(stdout) << "first-frame" << Qt::endl;
        }
    });
}
