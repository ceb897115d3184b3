#include "Velmora/Theme/QmlEngineSetup.h"

#include "Velmora/Theme/ColorSchemeWatcher.h"
#include "Velmora/Theme/SymbolImageProvider.h"
#include "Velmora/Theme/Theme.h"

#include <QCoreApplication>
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

} // namespace velmora
