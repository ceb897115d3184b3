// velmora-gallery: every component and screen of Velmora with sample data.
//   velmora-gallery                      browse the pages
//   velmora-gallery --shots DIR [--page TEXT]
//                                        write DIR/<Section>-<Page>-light.png and -dark.png
//   velmora-gallery --check [--page TEXT]  open the browsing window, say whether its page list and
//                                        first page load without QML warnings, and quit
#include "GalleryPages.h"
#include "Velmora/Theme/QmlEngineSetup.h"
#include "Velmora/Theme/Theme.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

int main(int argc, char **argv)
{
    // Screenshots need no display.
    for (int i = 1; i < argc; ++i) {
        if ((qstrcmp(argv[i], "--shots") == 0 || qstrcmp(argv[i], "--check") == 0)
            && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velmora-gallery"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Every component and screen of Velmora with sample data."));
    parser.addHelpOption();
    const QCommandLineOption shots(QStringLiteral("shots"),
                                   QStringLiteral("Write a PNG of every page in light and dark to <dir>."),
                                   QStringLiteral("dir"));
    const QCommandLineOption page(QStringLiteral("page"),
                                  QStringLiteral("Only pages whose \"Section/Page\" contains <text>."),
                                  QStringLiteral("text"));
    const QCommandLineOption dark(QStringLiteral("dark"), QStringLiteral("Start in the dark appearance."));
    const QCommandLineOption check(QStringLiteral("check"),
                                   QStringLiteral("Open the browsing window, check that its pages load, and quit."));
    parser.addOptions({shots, page, dark, check});
    parser.process(app);

    if (parser.isSet(shots)) {
        // The software renderer draws the same pixels on every machine.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QQmlEngine engine;
        velmora::setUpQmlEngine(engine);
        return velmora::gallery::writeShots(engine, parser.value(shots), parser.value(page)) == 0 ? 0 : 1;
    }

    if (parser.isSet(check))
        velmora::gallery::collectQmlWarnings();
    QQmlApplicationEngine engine;
    velmora::setUpQmlEngine(engine, {.followDesktopAppearance = !parser.isSet(dark)});
    if (parser.isSet(dark))
        velmora::Theme::instance().setAppearance(velmora::Theme::Appearance::Dark);
    engine.setInitialProperties({{QStringLiteral("initialFilter"), parser.value(page)}});
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/VelmoraGallery/Gallery.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    if (parser.isSet(check))
        return velmora::gallery::checkBrowser(*engine.rootObjects().first()) ? 0 : 1;
    return app.exec();
}
