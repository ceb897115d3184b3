// The design previews offscreen (a small timed driver, run by hand):
//   bench_previews [RUNS]
// open: for every page of the tour, the mockups, the menu studies, the
//       playgrounds and the asset pages, the time from creating the page to
//       its first rendered frame, first open and the median of RUNS later
//       (warm) opens. Target: every warm open under 100 ms.
// cpu:  (measured first) the process's CPU time while the marquee page and the typing demo
//       are shown for 3 s, and again while their window is hidden, as a share
//       of one core. Targets: under 5 % shown, nothing hidden.
// The renderer is Qt's default; QT_QUICK_BACKEND=software measures the
// software renderer.
#include "Median.h"
#include "GalleryPageList.h"
#include "Velmora/PreviewSupport/PreviewScope.h"
#include "Velmora/Theme/QmlEngineSetup.h"
#include "Velmora/Theme/Theme.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using velmora::bench::median;

namespace {

const char *const kSections[] = {"Tour", "Mockups", "Menus", "Playgrounds", "Assets"};

double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void spin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

QQuickItem *open(QQuickWindow &window, QQmlComponent &component, double &ms)
{
    QElapsedTimer timer;
    timer.start();
    QObject *object = component.create();
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        delete object;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    item->setParentItem(window.contentItem());
    item->setSize(window.size());
    window.grabWindow();
    ms = timer.nsecsElapsed() / 1e6;
    return item;
}

// CPU share of one core over ms of wall time, the event loop sleeping
// whenever nothing is due.
double cpuShare(int ms)
{
    const double before = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return (cpuSeconds() - before) / (wall.nsecsElapsed() / 1e9) * 100;
}

} // namespace

int main(int argc, char **argv)
{
    velmora::preview::PreviewScope scope;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;

    QQmlEngine engine;
    velmora::setUpQmlEngine(engine);
    velmora::Theme::instance().setAppearance(velmora::Theme::Appearance::Light);
    QCursor::setPos(-10000, -10000);

    QQuickWindow window;
    window.resize(900, 900);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;

    // First, before any page starts the playgrounds' process-wide streams.
    std::printf("%-34s %10s %10s\n", "moving page", "shown %", "hidden %");
    for (const char *title : {"Marquee", "KeyboardExtension"}) {
        const auto &entries = velmora::gallery::pageEntries();
        const auto entry = std::find_if(entries.begin(), entries.end(), [&](const auto &e) {
            return qstrcmp(e.section, "Tour") == 0 && qstrcmp(e.title, title) == 0;
        });
        if (entry == entries.end())
            return 1;
        QQmlComponent component(&engine, QUrl(QString::fromUtf8(entry->url)));
        double ms = 0;
        window.show();
        QTest::qWaitForWindowExposed(&window);
        QQuickItem *item = open(window, component, ms);
        if (!item)
            return 1;
        spin(500); // past the start of the slide
        const double shown = cpuShare(3000);
        window.hide();
        spin(200);
        const double hidden = cpuShare(3000);
        std::printf("%-34s %10.2f %10.2f\n", title, shown, hidden);
        delete item;
        QCoreApplication::processEvents();
    }

    window.show();
    QTest::qWaitForWindowExposed(&window);
    int slow = 0;
    std::printf("\n%-34s %10s %10s\n", "page", "first ms", "warm ms");
    for (const auto &entry : velmora::gallery::pageEntries()) {
        if (std::none_of(std::begin(kSections), std::end(kSections),
                         [&](const char *section) { return qstrcmp(entry.section, section) == 0; }))
            continue;
        QQmlComponent component(&engine, QUrl(QString::fromUtf8(entry.url)));
        std::vector<double> times;
        double first = 0;
        for (int run = 0; run <= runs; ++run) {
            double ms = 0;
            QQuickItem *item = open(window, component, ms);
            if (!item)
                return 1;
            (run == 0 ? first : times.emplace_back()) = ms;
            delete item;
            QCoreApplication::processEvents();
        }
        const double warm = median(times);
        slow += warm >= 100;
        std::printf("%-34s %10.1f %10.1f%s\n", qPrintable(QStringLiteral("%1/%2").arg(entry.section, entry.title)),
                    first, warm, warm >= 100 ? "  (over 100 ms)" : "");
    }

    return slow ? 2 : 0;
}
