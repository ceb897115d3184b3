#pragma once

// The one way a QML engine is prepared, for the application, the gallery and
// the tests alike: the import path of our modules, the symbol image provider,
// the controls style we theme ourselves, and the shared Theme.

#include <memory>

class QQmlEngine;
class QThread;

namespace velmora {

class Theme;

struct QmlEngineOptions {
    // Follow the desktop's light or dark preference (the application does; the
    // gallery and tests pick the appearance themselves).
    bool followDesktopAppearance = false;
};

void setUpQmlEngine(QQmlEngine &engine, const QmlEngineOptions &options = {});

// Reads the system's font list and resolves the interface font on a worker
// thread, while the launch goes on: the first text of the first window then
// finds the font database filled instead of reading every font's
// configuration itself. Call it once, after the QGuiApplication exists, and
// keep the handle for the launch: letting it go waits for the thread, so a
// launch that ends at once never tears the process down while the thread is
// still inside the font database.
struct JoinThread {
    void operator()(QThread *thread) const;
};
using JoinedThread = std::unique_ptr<QThread, JoinThread>;
[[nodiscard]] JoinedThread warmUpFontsInBackground();

// Loads, on the calling thread, the font engines of the interface font at
// the sizes a main window's first frame sets its text in. Font engines
// belong to a thread: the launch loads them while the window's QML compiles
// on the engine's loading thread, so that laying out the window's text
// finds them ready.
void loadFirstFrameFonts();

} // namespace velmora
