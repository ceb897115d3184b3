#pragma once

// The one way a QML engine is prepared, for the application, the gallery and
// the tests alike: the import path of our modules, the symbol image provider,
// the controls style we theme ourselves, and the shared Theme.

#include <QtCore/qcontainerfwd.h>

#include <memory>

class QQmlComponent;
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

// The Theme follows the desktop's light or dark preference from now on (what
// followDesktopAppearance asks for; once per process). It asks the desktop on
// the session bus, so a launch calls it once its window's QML loads.
void followDesktopAppearance();

// Has the QML engines of the process run their scripts in the interpreter,
// unless the environment already chooses. What qmlcachegen leaves to the
// script engine is short binding code, which the JIT compiles once a binding
// has run three times: in the first chat opened that is a page of rows at
// once, each compile switching pages between writable and executable. Without
// it the first chat opens sooner and the idle process keeps less memory;
// later opens, streaming and scrolling run as fast. Call it before the first
// engine exists and while no other thread runs: it sets the environment.
void interpretQmlScripts();

// Reads the system's font list and resolves the interface font, then the code
// font, on a worker thread, while the launch goes on: the first text of the
// first window, and the first code the first chat shows, then find the font
// database filled instead of reading every font's configuration themselves. Call it once, after the QGuiApplication exists, and
// keep the handle for the launch: letting it go waits for the thread, so a
// launch that ends at once never tears the process down while the thread is
// still inside the font database.
struct JoinThread {
    void operator()(QThread *thread) const;
};
using JoinedThread = std::unique_ptr<QThread, JoinThread>;
// Where readFontConfigurationInBackground() started its thread, the warm-up
// first waits for it to end.
[[nodiscard]] JoinedThread warmUpFontsInBackground();

// Reads the system's font configuration (the font library's configuration
// files and font caches, which every later font lookup of the process uses)
// on a thread of its own. Starting it first thing, while the application
// object connects to the display and loads its plugins, takes that part out
// of warmUpFontsInBackground(), which the first window waits for, and which
// waits for this thread first: two threads reading the configuration at
// once would each read all of it. Call it once, after the allocator is set
// up; the process waits for the thread before it ends. Nothing is read where
// the font library is not loaded into the process.
void readFontConfigurationInBackground();

// Loads, on a worker thread, the `libraries` (file names or paths; a plugin
// stays loaded through a loader of its own), then the libraries of the plugins
// of the QML modules `qmlModules` (modules of Qt, installed with it). The
// engine's loading thread loads a module's plugin when
// it first reads an import of it, one module after another, and the launch
// loads its own libraries (the SQL driver, the keyring's) as it reaches them;
// loading them ahead, while the main thread waits, leaves them the rest of
// the work. What is not installed is skipped. As with the font warm-up, keep
// the handle for the launch.
[[nodiscard]] JoinedThread preloadLibrariesInBackground(const QStringList &qmlModules,
                                                        const QStringList &libraries);

// Answers, on the engine's thread, what the engine's loading thread waits
// for, and nothing else the event loop would run. Reading the imports of the
// window's files, that thread stops at every module with a plugin until the
// engine's thread has set the plugin up for the engine, which it asks for
// with an event posted to the engine's thread (of type QEvent::User, as Qt
// 6.4 has it). The launch calls this between its steps, so that the window's
// files load while it sets up the rest; should the question ever come some
// other way, it is answered once the launch waits for the window, as before.
void answerLoadingThread();

// Loads, on the calling thread, the font engines of the interface font at
// the sizes a main window's first frame sets its text in, answering the
// engine's loading thread between one and the next. Font engines
// belong to a thread: the launch loads them while the window's QML compiles
// on the engine's loading thread, so that laying out the window's text
// finds them ready. With the thread of warmUpFontsInBackground(), it first
// waits for that thread to end, answering the loading thread meanwhile.
void loadFirstFrameFonts(QThread *fontWarmUp = nullptr);

// Shapes, on the calling thread, a line of the printable ASCII characters in
// each face a main window's first frame sets its text in, and in the
// interface font at `fieldFontSize` (the message field's), one face at a
// time, answering the engine's loading thread between one and the next: the
// shaper's tables of each face and the metrics of its glyphs are then ready
// for the window's text, which otherwise reads them as it is laid out. For
// the time the launch would wait for the window's files: it stops as soon as
// `windowFiles` (the window's component, loading asynchronously) is no
// longer loading, and the window sets up what it did not reach as before.
void prepareFirstFrameText(int fieldFontSize, const QQmlComponent *windowFiles);

// Loads, on the calling thread, the font engines that the replies of the
// first chat opened lay out with at `pixelSize` (the text, its bold, code and
// the code blocks' language label). The launch loads them once its first
// frame is on screen, so that the first chat does not.
void loadMessageFonts(qreal pixelSize);

} // namespace velmora
