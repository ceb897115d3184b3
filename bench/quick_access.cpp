// The quick-access panel's real QML in an X session (run it under a display,
// e.g. xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session --
// build/bench/bench_quick_access). A timed driver, not a Google Benchmark.
//
// shortcut: from the shortcut's key reaching the process (Ctrl+Alt+Space as
//           the passive key listener reports it) to the first frame on screen
//           with the panel shown and its field holding the keyboard. The first
//           show of the process makes the window from its precompiled QML; the
//           later ones reuse it. Targets: first under 250 ms, then under 100 ms.
// stream:   two models of one provider streaming 600 tokens at 100 tokens/s
//           each from a local OpenAI-compatible server into the panel; per
//           frame, the main thread's CPU time before the scene graph's sync
//           ("work") and with sync and rendering ("all"). Target: work under 4 ms.
//           VELMORA_BENCH_WORST=N prints the N costliest frames.
// memory:   resident memory of a process whose engine and a window are up,
//           before and after the panel's controller and shortcut service are
//           made and started (the panel not yet shown): with the key listener
//           already running, as the application's other shortcuts have it, and
//           with the listener started by the panel. Target: under 3 MB.
//
// The renderer is Qt's default, as in the application; QT_QUICK_BACKEND=software
// measures the software renderer.
//
//   build/bench/bench_quick_access [shortcut] [stream] [memory]
#include "Velmora/ConversationState/ChatFixture.h"

#include "support/qml/QuickItems.h"

#include "FrameMeter.h"

#include "DesktopIntegration/GlobalKeyListener.h"
#include "Velmora/QuickAccess/QuickAccessService.h"
#include "Velmora/QuickAccess/QuickAccessSettings.h"
#include "Velmora/QuickAccess/QuickAccessWindowController.h"
#include "Velmora/Theme/QmlEngineSetup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

using namespace velmora;
using namespace velmora::test;
using namespace velmora::bench;

namespace {

std::uint8_t keycodeOf(std::uint32_t keysym)
{
    for (int code = 8; code < 256; ++code)
        if (GlobalKeyListener::shared().keysymOf(std::uint8_t(code)) == keysym)
            return std::uint8_t(code);
    return 0;
}

double settledMegabytes()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        spinFor(std::chrono::milliseconds(100));
    }
    malloc_trim(0);
    return residentMegabytes();
}

// A window on screen, as the application has its main window before the
// panel's first show (its renderer already set up).
std::unique_ptr<QObject> showAppWindow(QQmlEngine &engine)
{
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Velmora.Theme\nWindow { width: 400; height: 300; visible: true; "
                      "color: Theme.windowBackground; Text { text: \"Velmora\"; color: Theme.textPrimary } }",
                      QUrl());
    std::unique_ptr<QObject> window(component.create());
    if (!window)
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    spinFor(std::chrono::milliseconds(500));
    return window;
}

// Settings of the bench's own, a scripted provider, the panel and its shortcut.
struct Panel {
    ChatFixture chat;
    QQmlEngine engine;
    QuickAccessSettings settings{*chat.suites.shared};
    std::unique_ptr<QObject> appWindow;
    std::unique_ptr<QuickAccessWindowController> controller;

    Panel()
    {
        setUpQmlEngine(engine);
        appWindow = showAppWindow(engine);
        IdentifiedProviderModel alpha;
        alpha.providerId = chat.providerId;
        alpha.model = QStringLiteral("alpha");
        IdentifiedProviderModel beta;
        beta.providerId = chat.providerId;
        beta.model = QStringLiteral("beta");
        chat.suites.standard->setValue(QStringLiteral("quickAccessSelectedTab"), QStringLiteral("ask"));
        chat.suites.standard->setValue(QStringLiteral("quickAccess.ask.primaryModel"), alpha.rawValue());
        chat.suites.standard->setValue(QStringLiteral("quickAccess.ask.extraModels"),
                                       QByteArray("[") + beta.rawValue().toUtf8() + ']');
        QuickAccessWindowController::Environment env;
        env.sessions.standard = chat.suites.standard.get();
        env.sessions.loadRouter = chat.services().loadRouter;
        env.settings = &settings;
        env.loadRouter = env.sessions.loadRouter;
        controller = std::make_unique<QuickAccessWindowController>(engine, env);
    }
    ~Panel()
    {
        controller.reset();
        appWindow.reset();
    }
    bool focused() const
    {
        QQuickWindow *window = controller->window();
        QQuickItem *field = window ? findItem(window->contentItem(), QStringLiteral("growingFieldText")) : nullptr;
        return window && window->isVisible() && QGuiApplication::focusWindow() == window && field
            && field->hasActiveFocus();
    }
};

void shortcutFigures()
{
    Panel panel;
    QuickAccessService service(panel.settings, [&] { panel.controller->show(); });
    service.start();
    const std::uint8_t control = keycodeOf(Keysym::Control_L);
    const std::uint8_t alt = keycodeOf(Keysym::Alt_L);
    const std::uint8_t space = keycodeOf(0x20);
    if (!control || !alt || !space) {
        std::fprintf(stderr, "shortcut: no X keyboard (run under a display)\n");
        return;
    }
    Figures warm;
    double first = -1;
    for (int i = 0; i < 21; ++i) {
        GlobalKeyListener &keys = GlobalKeyListener::shared();
        keys.handleRawKey(control, true);
        keys.handleRawKey(alt, true);
        QElapsedTimer clock;
        clock.start();
        double shown = -1;
        QMetaObject::Connection frames;
        auto watch = [&] {
            if (!panel.controller->window() || frames)
                return;
            frames = QObject::connect(panel.controller->window(), &QQuickWindow::frameSwapped, panel.controller->window(),
                                      [&] {
                                          if (shown < 0 && panel.focused())
                                              shown = double(clock.nsecsElapsed()) / 1e6;
                                      });
        };
        watch();
        auto created = QObject::connect(panel.controller.get(), &QuickAccessWindowController::shown, [&] { watch(); });
        keys.handleRawKey(space, true);
        spinUntil([&] { return shown >= 0; }, std::chrono::seconds(10));
        QObject::disconnect(frames);
        QObject::disconnect(created);
        keys.handleRawKey(space, false);
        keys.handleRawKey(alt, false);
        keys.handleRawKey(control, false);
        if (shown < 0) {
            std::fprintf(stderr, "shortcut: the panel never had the keyboard\n");
            return;
        }
        if (i == 0)
            first = shown;
        else
            warm.values.push_back(shown);
        panel.controller->hide();
        spinFor(std::chrono::milliseconds(150));
    }
    std::printf("shortcut to the panel drawn with its field focused: first %.1f ms (target < 250), then median %.1f ms, "
                "max %.1f ms over %zu shows (target < 100)\n",
                first, warm.at(0.5), warm.max(), warm.values.size());
}

void streamFigures()
{
    Panel panel;
    panel.chat.server.setHandler([](const RecordedRequest &request) {
        const QByteArray model = QByteArray::fromStdString(requestJson(request).value("model", std::string()));
        QList<QByteArray> events;
        for (int i = 0; i < 600; ++i)
            events.append(sseChunk(textDelta(i % 15 == 14 ? QStringLiteral(" end.\n\n") : QStringLiteral(" word%1").arg(i)),
                                   nullptr, model));
        events.append(sseChunk("", "stop", model));
        events.append("[DONE]");
        return HttpScript::sse(events, 10);
    });
    panel.controller->show();
    spinUntil([&] { return panel.focused(); }, std::chrono::seconds(10));
    spinFor(std::chrono::milliseconds(300));
    QuickAccessState *state = panel.controller->state();
    state->setSourceText(QStringLiteral("Write me a long story about a lighthouse."));
    FrameMeter meter(panel.controller->window());
    state->runSelectedTab();
    QuickAccessTabSessionBase *session = state->currentSession();
    // A plain event loop that ends with the run: spinUntil's 5 ms wake timer
    // would add the bench's own work to every frame it measures.
    QEventLoop loop;
    QObject::connect(session, &QuickAccessTabSessionBase::runningChanged, &loop, [&] {
        if (!session->isRunning())
            loop.quit();
    });
    QTimer::singleShot(std::chrono::seconds(60), &loop, &QEventLoop::quit);
    if (session->isRunning())
        loop.exec();
    std::printf("two models at 100 tokens/s each (%d requests on %d connections), %s: %zu frames; main-thread work per "
                "frame p50 %.2f ms, p95 %.2f ms, max %.2f ms (target < 4); with sync and drawing p50 %.2f, p95 %.2f, "
                "max %.2f ms\n",
                panel.chat.server.requestCount(), panel.chat.server.connectionCount(),
                meter.threaded ? "render thread" : "rendering on the main thread", meter.work.values.size(),
                meter.threaded ? meter.all.at(0.5) : meter.work.at(0.5), meter.threaded ? meter.all.at(0.95) : meter.work.at(0.95),
                meter.threaded ? meter.all.max() : meter.work.max(), meter.all.at(0.5), meter.all.at(0.95), meter.all.max());
    meter.printWorst("stream", true);
}

// In a process of its own, so that nothing measured before counts.
int memoryChild(bool listenerFirst)
{
    ChatFixture chat;
    QQmlEngine engine;
    setUpQmlEngine(engine);
    const std::unique_ptr<QObject> window = showAppWindow(engine);
    if (!window)
        return 1;
    std::optional<GlobalKeyListener::Subscription> other;
    if (listenerFirst)
        other.emplace(GlobalKeyListener::shared().subscribe({Keysym::Return}, GlobalKeyListener::Scope::OtherApplications,
                                                            [](const KeyEvent &) {}));
    const double before = settledMegabytes();
    QuickAccessSettings settings(*chat.suites.shared);
    QuickAccessWindowController::Environment env;
    env.sessions.standard = chat.suites.standard.get();
    env.settings = &settings;
    QuickAccessWindowController controller(engine, env);
    QuickAccessWindowController::install(&controller);
    QuickAccessService service(settings);
    service.start();
    const double after = settledMegabytes();
    std::printf("%.2f %.2f\n", before, after);
    QuickAccessWindowController::install(nullptr);
    return 0;
}

void memoryFigures(const char *self)
{
    for (const bool listenerFirst : {true, false}) {
        QProcess child;
        child.start(QString::fromLocal8Bit(self), {QStringLiteral("--memory-child"), listenerFirst ? "1" : "0"});
        child.waitForFinished(60000);
        const QStringList figures = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(u' ');
        if (figures.size() != 2) {
            std::fprintf(stderr, "memory: the child failed: %s\n", child.readAllStandardError().constData());
            return;
        }
        const double before = figures[0].toDouble();
        const double after = figures[1].toDouble();
        std::printf("idle resident memory before the first show, %s: %.1f MB before, %.1f MB after: %+.2f MB "
                    "(target < 3)\n",
                    listenerFirst ? "key listener already running" : "key listener started by the panel", before, after,
                    after - before);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--memory-child") == 0) {
        QApplication app(argc, argv);
        return memoryChild(std::strcmp(argv[2], "1") == 0);
    }
    QApplication app(argc, argv);
    QStringList wanted;
    for (int i = 1; i < argc; ++i)
        wanted << QString::fromLocal8Bit(argv[i]);
    auto run = [&](const char *name) { return wanted.isEmpty() || wanted.contains(QLatin1String(name)); };
    if (run("shortcut"))
        shortcutFigures();
    if (run("stream"))
        streamFigures();
    if (run("memory"))
        memoryFigures(argv[0]);
    return 0;
}
