#pragma once

// Starts the desktop application: a second launch hands its link (or its wish
// for a window) to the running instance and ends; otherwise this process runs
// the launch set-up, serves the session bus and opens the first main window.

#include <QStringList>

class QApplication;

namespace velmora {

// arguments: the process arguments; an optional velmora link after the program.
int runDesktopApplication(QApplication &app, const QStringList &arguments);

// Whether this process can show windows (a display, or a platform chosen).
bool hasDisplay();

} // namespace velmora
