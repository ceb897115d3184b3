// A second floor for the desktop benchmark: the application's own stack with
// nothing of the application in it. It maps the shared libraries the
// application links, starts as the application does (QApplication, Qt Quick
// Controls in the Basic style) and shows an empty ApplicationWindow of the
// application's size, its QML compiled ahead as the application's is. What
// the application spends beyond this is its own; what this spends beyond the
// minimal window is the stack's. Prints "first-frame" once its first frame is
// on screen.
#include "../FirstFrameLine.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QUrl>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/StackFloor/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    printFirstFrameLine(window);
    return app.exec();
}
