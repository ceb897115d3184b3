#include "Velmora/Theme/QmlEngineSetup.h"

#include "Velmora/Theme/ColorSchemeWatcher.h"
#include "Velmora/Theme/FrameIncubationController.h"
#include "Velmora/Theme/SymbolImageProvider.h"
#include "Velmora/Theme/Theme.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QThread>
#include <QQmlEngine>
#include <QQuickStyle>

namespace velmora {

void setUpQmlEngine(QQmlEngine &engine, const QmlEngineOptions &options)
{
    // Qt Quick Controls' Basic style: plain enough to take our colours everywhere.
    static const bool styled = [] {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        return true;
    }();
    Q_UNUSED(styled);

    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.addImageProvider(QStringLiteral("symbol"), new SymbolImageProvider);
    // Asynchronous creation (rows beyond a list's view, asynchronous loaders)
    // takes about 2 ms after each frame: a frame lasts 16 ms at 60 Hz, and
    // the frame's own work comes first.
    engine.setIncubationController(new FrameIncubationController(2, &engine));

    if (options.followDesktopAppearance) {
        static ColorSchemeWatcher *watcher = new ColorSchemeWatcher(Theme::instance(), QCoreApplication::instance());
        Q_UNUSED(watcher);
    }
}

void loadFirstFrameFonts()
{
    const Theme &theme = Theme::instance();
    for (const qreal pixelSize : {13, 12, 11, 15, 17})
        QFontMetricsF(theme.font(pixelSize)).height();
}

void JoinThread::operator()(QThread *thread) const
{
    thread->wait();
    delete thread;
}

JoinedThread warmUpFontsInBackground()
{
    // Filling the font database, and the list of fallback families that the
    // interface font resolves through (a generic name such as "Sans Serif"
    // always does), are shared by every thread and guarded by Qt's font
    // database lock. The font engine this loads is per thread and goes with
    // the thread: the main thread still loads its own.
    const QString family = Theme::instance().fontFamily(); // the Theme belongs to this thread
    QThread *thread = QThread::create([family] {
        QFont font(family);
        font.setPixelSize(13);
        QFontMetricsF(font).height();
    });
    thread->start();
    return JoinedThread(thread);
}

} // namespace velmora
