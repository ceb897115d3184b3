// The floor of the desktop benchmark: the smallest Qt Quick window, which
// prints "first-frame" once its first frame is on screen.
#include "FirstFrameLine.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(
        import QtQuick
        Window { width: 960; height: 800; visible: true; Rectangle { anchors.fill: parent; color: "white" } }
    )");
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    printFirstFrameLine(window);
    return app.exec();
}
