#include "Velmora/Theme/QmlEngineSetup.h"

#include "Velmora/Theme/ColorSchemeWatcher.h"
#include "Velmora/Theme/SymbolImageProvider.h"
#include "Velmora/Theme/Theme.h"

#include <QCoreApplication>
#include <QFontDatabase>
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

    if (options.followDesktopAppearance) {
        static ColorSchemeWatcher *watcher = new ColorSchemeWatcher(Theme::instance(), QCoreApplication::instance());
        Q_UNUSED(watcher);
    }
}

void warmUpFontsInBackground()
{
    // Filling the font database is shared by every thread and guarded by Qt's
    // font database lock. Font engines are per thread, so none is loaded here:
    // it would only take memory that the main thread cannot use.
    QThread *thread = QThread::create([] { QFontDatabase::families(); });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

} // namespace velmora
