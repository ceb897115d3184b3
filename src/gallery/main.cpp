// velmora-gallery: every component and screen of Velmora with sample data.
//   velmora-gallery                      browse the pages
//   velmora-gallery --shots DIR [--page TEXT]
//                                        write DIR/<Section>-<Page>-light.png and -dark.png
//   velmora-gallery --check [--page TEXT]  open the browsing window, say whether its page list and
//                                        first page load without QML warnings, and quit
//   velmora-gallery --list [--page TEXT]   print every page as "Section/Page", one a line
//   velmora-gallery --texts [--page TEXT]  print every text the pages show, as "Section/Page: text"
//
// The gallery runs in a preview scope: its pages read and write none of the
// user's settings, store or keyring, and reach no host but this machine.
#include "GalleryPageList.h"
#include "GalleryPages.h"
#include "Foundation/InterfaceLanguage.h"
#include "Velmora/PreviewSupport/PreviewScope.h"
#include "Velmora/Theme/QmlEngineSetup.h"
#include "Velmora/Theme/Theme.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTextStream>

int main(int argc, char **argv)
{
    velmora::preview::PreviewScope scope;
    // Screenshots need no display.
    for (int i = 1; i < argc; ++i) {
        if ((qstrcmp(argv[i], "--shots") == 0 || qstrcmp(argv[i], "--check") == 0 || qstrcmp(argv[i], "--list") == 0
             || qstrcmp(argv[i], "--texts") == 0)
            && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velmora-gallery"));
    // The version the pages show (About) is the application's.
    QApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    velmora::installInterfaceLanguage();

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
    const QCommandLineOption list(QStringLiteral("list"), QStringLiteral("Print every page as \"Section/Page\"."));
    const QCommandLineOption texts(QStringLiteral("texts"),
                                   QStringLiteral("Print every text the pages show, as \"Section/Page: text\"."));
    parser.addOptions({shots, page, dark, check, list, texts});
    parser.process(app);

    if (parser.isSet(list)) {
        QTextStream out(stdout);
        for (const velmora::gallery::PageEntry &entry : velmora::gallery::pageEntries()) {
            const QString name = QString::fromUtf8(entry.section) + QLatin1Char('/') + QString::fromUtf8(entry.title);
            if (name.contains(parser.value(page), Qt::CaseInsensitive))
                out << name << "\n";
        }
        return 0;
    }

    if (parser.isSet(texts)) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QQmlEngine engine;
        velmora::setUpQmlEngine(engine);
        return velmora::gallery::writeTexts(engine, parser.value(page)) == 0 ? 0 : 1;
    }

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
