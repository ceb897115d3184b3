// The kit's gallery pages offscreen with the software renderer (a small timed
// driver, run by hand):
//   bench_kit_gallery [SECTION] [RUNS]      SECTION defaults to "Components"
// For every page of the section, and for one page holding all of them, the
// time from creating the page to its first rendered frame (bindings, layout,
// polish, render), first open and the median of RUNS later opens. Then it
// hovers every button of every page and counts what the hover changed outside
// the button: geometry changes of other items (a relayout of the neighbours)
// and implicit-size changes of the button itself (which would make its layout
// polish again).
#include "Median.h"
#include "GalleryPageList.h"
#include "Velmora/Theme/QmlEngineSetup.h"
#include "Velmora/Theme/Theme.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

using velmora::bench::median;

namespace {

void allItems(QQuickItem *item, std::vector<QQuickItem *> &out)
{
    out.push_back(item);
    for (QQuickItem *child : item->childItems())
        allItems(child, out);
}

bool within(QQuickItem *item, QQuickItem *ancestor)
{
    for (; item; item = item->parentItem())
        if (item == ancestor)
            return true;
    return false;
}

void spin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct Opened {
    double ms = 0;
    QQuickItem *item = nullptr;
};

// Creates the page in the window and renders its first frame.
Opened open(QQuickWindow &window, QQmlComponent &component)
{
    QElapsedTimer timer;
    timer.start();
    QObject *object = component.create();
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        delete object;
        return {};
    }
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    item->setParentItem(window.contentItem());
    item->setSize(window.size());
    window.grabWindow();
    return {timer.nsecsElapsed() / 1e6, item};
}

struct HoverCount {
    int buttons = 0;
    int neighbourGeometry = 0;
    int implicitSize = 0;
    QStringList culprits;
};

HoverCount hoverEveryButton(QQuickWindow &window, QQuickItem *page)
{
    HoverCount count;
    std::vector<QQuickItem *> items;
    allItems(page, items);
    for (QQuickItem *button : items) {
        if (!button->inherits("QQuickAbstractButton") || !button->isVisible() || button->width() <= 0)
            continue;
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        if (!QRectF(QPointF(), window.size()).contains(centre))
            continue;
        ++count.buttons;
        int geometry = 0;
        int implicit = 0;
        std::vector<QMetaObject::Connection> connections;
        const QString name = QString::fromUtf8(button->metaObject()->className()) + QLatin1Char(' ')
            + button->objectName();
        for (QQuickItem *other : items) {
            if (within(other, button))
                continue;
            for (auto signal : {&QQuickItem::xChanged, &QQuickItem::yChanged, &QQuickItem::widthChanged,
                                &QQuickItem::heightChanged})
                connections.push_back(QObject::connect(other, signal, [&] { ++geometry; }));
        }
        for (auto signal : {&QQuickItem::implicitWidthChanged, &QQuickItem::implicitHeightChanged})
            connections.push_back(QObject::connect(button, signal, [&] { ++implicit; }));
        // What the page changes by itself (running animations, late images) in
        // the same time is not the hover's doing.
        spin(150);
        window.grabWindow();
        spin(150);
        window.grabWindow();
        const int idleGeometry = std::exchange(geometry, 0);
        const int idleImplicit = std::exchange(implicit, 0);
        QTest::mouseMove(&window, centre.toPoint());
        spin(150);
        window.grabWindow();
        QTest::mouseMove(&window, QPoint(window.width() - 1, window.height() - 1));
        spin(150);
        window.grabWindow();
        for (const auto &c : connections)
            QObject::disconnect(c);
        geometry = std::max(0, geometry - idleGeometry);
        implicit = std::max(0, implicit - idleImplicit);
        count.neighbourGeometry += geometry;
        count.implicitSize += implicit;
        if (geometry || implicit)
            count.culprits << QStringLiteral("%1 (%2 geometry, %3 implicit)").arg(name).arg(geometry).arg(implicit);
    }
    return count;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    const QString section = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("Components");
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 15;

    QQmlEngine engine;
    velmora::setUpQmlEngine(engine);
    velmora::Theme::instance().setAppearance(velmora::Theme::Appearance::Light);
    QCursor::setPos(-10000, -10000);

    QQuickWindow window;
    window.resize(900, 1400);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;

    std::vector<QByteArray> urls;
    std::printf("%-28s %10s %10s\n", "page", "first ms", "median ms");
    for (const auto &entry : velmora::gallery::pageEntries()) {
        if (QString::fromUtf8(entry.section) != section)
            continue;
        urls.push_back(entry.url);
        QQmlComponent component(&engine, QUrl(QString::fromUtf8(entry.url)));
        std::vector<double> times;
        double first = 0;
        for (int run = 0; run <= runs; ++run) {
            Opened opened = open(window, component);
            if (!opened.item)
                return 1;
            if (run == 0)
                first = opened.ms;
            else
                times.push_back(opened.ms);
            if (run == runs) {
                const HoverCount hover = hoverEveryButton(window, opened.item);
                std::printf("%-28s %10.1f %10.1f   hover: %d buttons, %d neighbour geometry changes, %d implicit-size changes\n",
                            entry.title, first, median(times), hover.buttons, hover.neighbourGeometry, hover.implicitSize);
                for (const QString &culprit : hover.culprits)
                    std::printf("    %s\n", qPrintable(culprit));
            }
            delete opened.item;
            QCoreApplication::processEvents();
        }
    }

    // Every page of the section at once, stacked.
    QByteArray all = "import QtQuick\nColumn {\n";
    for (const QByteArray &url : urls)
        all += "    Loader { width: 900; source: \"" + url + "\" }\n";
    all += "}\n";
    QQmlComponent component(&engine);
    component.setData(all, QUrl(QStringLiteral("qrc:/bench/all.qml")));
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        Opened opened = open(window, component);
        if (!opened.item)
            return 1;
        times.push_back(opened.ms);
        delete opened.item;
        QCoreApplication::processEvents();
    }
    std::printf("%-28s %10s %10.1f   (%zu pages in one)\n", "all pages", "-", median(times), urls.size());
    return 0;
}
