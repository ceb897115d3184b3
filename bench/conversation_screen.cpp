// The conversation screen's real QML under the offscreen platform (software
// renderer), over a real SQLite store and a local OpenAI-compatible server.
// A timed driver, not a Google Benchmark: it prints three groups of figures.
//
// open:      in an open window showing the main window's detail area, the
//            wall time from selecting a stored 400-message conversation
//            (replies with code blocks) to the first frame on screen that
//            shows its end, its last reply laid out and every row in view
//            whole (no block of theirs still loading). The first selection of
//            the process also creates the message rows' components (their
//            QML compiled on the loading thread beforehand, and the replies'
//            fonts and the Markdown library readied, as the application does
//            after its first frame); the later ones do not. The first opens
//            of the seven others and the reopens of all eight (the second time
//            round) are reported apart. Each of these selections comes once
//            the chat before is at rest, as a user's next click comes: the
//            rows above its view made, as they are in the frames after it is
//            shown (rows taken again then, where right after it they are still
//            being made and the next chat makes rows of its own). A third
//            round, reported apart too, reopens them one right after the
//            other, as when the user runs down the sidebar. Targets: under
//            50 ms, reopens a median of 16 ms (a frame).
// stream:    a reply streamed at 100 tokens/s under 10 and under 1,000
//            messages of history; per frame, the main thread's CPU time
//            without the scene graph's sync, render and flush ("work"), and
//            with them ("all": the software renderer draws on the main
//            thread here). Target: work under 4 ms, the same for both.
// scroll:    a 1,000-message conversation scrolled from its end to its top
//            (older pages load on the way) and back, 400 px a frame; the main
//            thread's CPU time per frame, rendering included. Target: every
//            frame under 16 ms.
//
// paragraph: a 200 KB reply streamed as one paragraph; the main thread's CPU
//            time per frame, rendering included. Target: every frame under
//            16 ms. (Only when named.)
// memory:    resident memory before and after ten chats with a 200 KB reply
//            each, all closed, as the process has it after 25 s idle, and at
//            the end once more after the benchmark collected garbage and
//            trimmed the heap (said so). Target: within 50 MB, as read. (Only
//            when named; bench_long_replies measures the application itself
//            from outside.)
//
//   build/bench/bench_conversation_screen [open] [stream] [scroll] [paragraph] [memory]
//
// With names, only those groups run (for profiling one of them). With
// VELMORA_BENCH_SLOW_FRAMES set, it prints the CLOCK_MONOTONIC start and end
// of every frame over its target (stream: work over 4 ms; scroll: over 16 ms;
// VELMORA_BENCH_SLOW_LIMIT=<ms> sets another) with its costliest events, to
// be matched with the samples of `perf record -k CLOCK_MONOTONIC`. With
// VELMORA_BENCH_TRACE set, the open group lists the frames of each selection;
// VELMORA_BENCH_PERF_CTL names the control fifo of `perf record -D -1
// --control=fifo:...`, which then samples the selections after the first only,
// each up to the frame that shows its end (with VELMORA_BENCH_PERF_FIRST, the
// first only).
#include "Velmora/ChatScreen/ChatScreenFixture.h"
#include "Velmora/Shell/DesktopApp.h"
#include "Velmora/Shell/RootViewModel.h"
#include "Velmora/Theme/QmlEngineSetup.h"

#include "support/qml/QmlHarness.h"

#include "FrameMeter.h"
#include "StoredReplies.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace velmora;
using namespace velmora::test;
using namespace velmora::bench;

namespace {

const QUrl kScreen(QStringLiteral("qrc:/qt/qml/Velmora/ChatScreen/ConversationScreen.qml"));

// The main thread's events that took longest since the last frame, with
// their CPU time: what a slow frame spent its time on, without a profiler.
class EventLog {
public:
    static EventLog &shared()
    {
        static EventLog log;
        return log;
    }
    bool on = qEnvironmentVariableIsSet("VELMORA_BENCH_SLOW_FRAMES");
    int depth = 0;
    // When the window's update event (polish, animations, sync, render) began.
    double updateStart = 0;
    // Events of the frame so far over 0.3 ms, outermost only.
    QStringList costly;
    // The receiver may be gone after its event: its names are taken before.
    // The others: how many, and their time.
    int small = 0;
    double smallMs = 0;
    void add(int type, const char *receiver, const char *parent, double ms)
    {
        if (ms < 0.3) {
            ++small;
            smallMs += ms;
            return;
        }
        QString what = QString::fromLatin1(receiver);
        if (parent)
            what += QLatin1Char('<') + QString::fromLatin1(parent);
        costly.append(QStringLiteral("%1 %2 %3").arg(type).arg(what).arg(ms, 0, 'f', 2));
    }
};

class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        EventLog &log = EventLog::shared();
        if (!log.on || log.depth > 0)
            return QApplication::notify(receiver, event);
        ++log.depth;
        const int type = int(event->type());
        const char *name = receiver->metaObject()->className();
        const char *parent = receiver->parent() ? receiver->parent()->metaObject()->className() : nullptr;
        const double start = threadCpuMs();
        // The window's update comes through a timer of its own.
        if (receiver->isWindowType() && (type == QEvent::UpdateRequest || type == QEvent::Timer))
            log.updateStart = start;
        const bool done = QApplication::notify(receiver, event);
        log.add(type, name, parent, threadCpuMs() - start);
        --log.depth;
        return done;
    }
};

// With VELMORA_BENCH_SLOW_FRAMES set, prints the monotonic start and end of
// each frame over its limit (or over VELMORA_BENCH_SLOW_LIMIT ms), and the
// events that took longest in it (event type, receiver<its parent, CPU ms;
// the update event of the frame before comes first; the stream gives the
// frame's polish apart).
class SlowFrames {
public:
    SlowFrames() { clock_gettime(CLOCK_MONOTONIC, &m_start); }
    void frameEnded(const char *what, double ms, double limit, double polish = -1)
    {
        timespec end{};
        clock_gettime(CLOCK_MONOTONIC, &end);
        if (m_on && ms > (m_limit > 0 ? m_limit : limit))
            std::printf("slow frame %ld.%09ld %ld.%09ld %s %.2f ms; polish %.2f; %d events under 0.3 ms: %.2f ms; %s\n",
                        long(m_start.tv_sec), m_start.tv_nsec, long(end.tv_sec), end.tv_nsec, what, ms, polish,
                        EventLog::shared().small, EventLog::shared().smallMs,
                        qPrintable(EventLog::shared().costly.join(QStringLiteral(", "))));
        EventLog::shared().costly.clear();
        EventLog::shared().small = 0;
        EventLog::shared().smallMs = 0;
        m_start = end;
    }

private:
    bool m_on = qEnvironmentVariableIsSet("VELMORA_BENCH_SLOW_FRAMES");
    // VELMORA_BENCH_SLOW_LIMIT, in milliseconds, replaces the frame's target.
    double m_limit = qEnvironmentVariable("VELMORA_BENCH_SLOW_LIMIT").toDouble();
    timespec m_start{};
};

// Runs the event loop until done() holds, blocking while there is nothing to
// do: a spinning wait would count as the main thread's work, and so would a
// check many times a frame (each a wake-up of the thread).
template<class Done>
bool waitUntil(Done done, std::chrono::seconds timeout)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(20);
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
    return done();
}

struct Stats {
    std::vector<double> values;
    double at(double quantile)
    {
        if (values.empty())
            return 0;
        std::sort(values.begin(), values.end());
        return values[std::min(values.size() - 1, size_t(quantile * double(values.size())))];
    }
    double max()
    {
        return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
    }
    int over(double limit) const
    {
        return int(std::count_if(values.begin(), values.end(), [&](double v) { return v > limit; }));
    }
};

class Driver : public ChatScreenFixture {
public:
    std::unique_ptr<BottomBarModel> bar = inputBar();
    // One engine for every screen, as in the application: the first screen
    // compiles the QML, the later ones reuse it.
    std::unique_ptr<QmlHarness> h = std::make_unique<QmlHarness>();
    std::shared_ptr<ConversationState> state;

    // The application's pause before a conversation's title is asked for
    // (the tests' fixture asks at once).
    ConversationServices services()
    {
        ConversationServices services = ChatScreenFixture::services();
        services.titleDelay = ConversationServices{}.titleDelay;
        return services;
    }

    std::shared_ptr<StoredConversation> filled(int number, int messages)
    {
        auto conversation = this->conversation();
        for (int i = 0; i < messages; ++i) {
            if (i % 2 == 0)
                addMessage(conversation, "user", QStringLiteral("Question %1 of chat %2: what comes next?").arg(i).arg(number));
            else
                addMessage(conversation, "assistant", velmora::bench::storedReplyText(number, i), QStringLiteral("test-model"));
        }
        return conversation;
    }

    QQuickItem *list() const { return h->find<QQuickItem>("messageList"); }
    bool atEnd() const
    {
        QQuickItem *view = list();
        return view && view->property("count").toInt() > 0
            && view->property("contentY").toReal()
            >= view->property("originY").toReal() + view->property("contentHeight").toReal() - view->height() - 2;
    }

    // Milliseconds from creating the screen to the first frame showing its end.
    double open(const std::shared_ptr<StoredConversation> &conversation)
    {
        state = std::make_shared<ConversationState>(conversation, context(), true, false, services());
        QElapsedTimer clock;
        clock.start();
        if (!h->load(kScreen,
                     {{"conversationState", QVariant::fromValue<QObject *>(state.get())},
                      {"inputBarModel", QVariant::fromValue<QObject *>(bar.get())}},
                     QSize(960, 800))) {
            std::fprintf(stderr, "cannot load the screen: %s\n", qPrintable(h->errors()));
            std::exit(1);
        }
        double shown = -1;
        const auto connection = QObject::connect(h->window(), &QQuickWindow::frameSwapped, h->window(), [&] {
            if (shown < 0 && atEnd())
                shown = double(clock.nsecsElapsed()) / 1e6;
        });
        waitUntil([&] { return shown >= 0; }, std::chrono::seconds(20));
        // The window outlives this call and its locals.
        QObject::disconnect(connection);
        return shown;
    }

    // Per-frame CPU of the main thread until done().
    template<class Done>
    void measureFrames(Stats &work, Stats &all, Done done, std::chrono::seconds timeout)
    {
        double frameStart = threadCpuMs();
        double renderStart = 0;
        QQuickWindow *window = h->window();
        auto a = QObject::connect(window, &QQuickWindow::afterAnimating, window, [&] { renderStart = threadCpuMs(); });
        SlowFrames slow;
        auto b = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
            const double now = threadCpuMs();
            all.values.push_back(now - frameStart);
            work.values.push_back(renderStart - frameStart);
            slow.frameEnded("work", renderStart - frameStart, 4, renderStart - EventLog::shared().updateStart);
            frameStart = now;
        });
        waitUntil(done, timeout);
        QObject::disconnect(a);
        QObject::disconnect(b);
    }
};

// The main window's detail area in a window of its own: selecting a
// conversation there is what the sidebar does.
const QByteArray kDetailHost = R"(
import QtQuick
import Velmora.Shell
Item {
    required property RootViewModel rootModel
    DetailView { anchors.fill: parent; rootModel: parent.rootModel }
}
)";

// The list of the screen showing this state (the screen it replaces may still exist).
QQuickItem *listOf(QQuickItem *item, QObject *state)
{
    if (item->objectName() == QLatin1String("messageList")) {
        auto *model = item->property("model").value<QObject *>();
        if (model && model->property("conversationState").value<QObject *>() == state)
            return item;
    }
    const auto children = item->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = listOf(child, state))
            return found;
    }
    return nullptr;
}

// Once the chat of state is shown, its list makes the rows of its cache above
// the view over the next frames; waits until they are made (a user's next
// click comes later than that).
void waitForRest(QmlHarness &h, QQuickWindow *window, QObject *state)
{
    QQuickItem *messageList = listOf(window->contentItem(), state);
    while (messageList && !messageList->property("holdingCache").isValid())
        messageList = messageList->parentItem();
    if (!messageList) {
        std::fprintf(stderr, "no message list to wait for\n");
        std::exit(1);
    }
    if (!waitUntil([&] { return !messageList->property("holdingCache").toBool(); }, std::chrono::seconds(20))) {
        std::fprintf(stderr, "the rows above the view were never made\n");
        std::exit(1);
    }
    h.settle();
    h.waitForFrame();
    h.settle();
}

// A loader under item still makes what it shows (over later frames).
bool stillLoading(QQuickItem *item)
{
    if (item->inherits("QQuickLoader") && item->property("status").toInt() == 2 /* Loader.Loading */)
        return true;
    const auto children = item->childItems();
    return std::any_of(children.begin(), children.end(), stillLoading);
}

// The view is at its end, the newest row is laid out inside it, and every
// row in view is there and whole: no gap above the newest, none of their
// blocks still loading.
bool showsEnd(QQuickItem *view)
{
    const int count = view ? view->property("count").toInt() : 0;
    if (count == 0)
        return false;
    const qreal end = view->property("originY").toReal() + view->property("contentHeight").toReal() - view->height();
    if (view->property("contentY").toReal() < end - 2)
        return false;
    QQuickItem *last = nullptr;
    QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, last), Q_ARG(int, count - 1));
    if (!last || !last->isVisible() || last->height() < 40)
        return false;
    const qreal contentY = view->property("contentY").toReal();
    const qreal top = last->y() - contentY;
    if (top >= view->height() || top + last->height() <= 0)
        return false;
    // The rows in view, from the newest up, cover the view down to the
    // newest's end: none is missing above it, and none still loads.
    qreal covered = last->y();
    for (int row = count - 2; row >= 0 && covered > contentY + 1; --row) {
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, row));
        if (!item || !item->isVisible() || item->y() + item->height() < covered - 1)
            return false;
        covered = item->y();
    }
    const auto rows = view->property("contentItem").value<QQuickItem *>()->childItems();
    return std::none_of(rows.begin(), rows.end(), [&](QQuickItem *row) {
        return row->isVisible() && row->y() < contentY + view->height() && row->y() + row->height() > contentY
            && stillLoading(row);
    });
}

void openFigures(Driver &d)
{
    // As the application does at launch: the shared font data its first
    // window and first chat need, filled on a worker meanwhile.
    const JoinedThread fonts = warmUpFontsInBackground();
    const bool trace = qEnvironmentVariableIsSet("VELMORA_BENCH_TRACE");
    std::vector<std::shared_ptr<StoredConversation>> chats;
    for (int i = 0; i < 8; ++i)
        chats.push_back(d.filled(i, 400));
    RootViewModel root(d.context(), NavigationScene::Kind::newChat,
                       [&d](std::shared_ptr<StoredConversation> conversation, bool autoCreate, bool casual) {
                           return std::make_shared<ConversationState>(std::move(conversation), d.context(),
                                                                      autoCreate, casual, d.services());
                       },
                       &d.bus);
    if (!d.h->loadData(kDetailHost, {{"rootModel", QVariant::fromValue<QObject *>(&root)}}, QSize(960, 800))) {
        std::fprintf(stderr, "cannot load the detail area: %s\n", qPrintable(d.h->errors()));
        std::exit(1);
    }
    d.h->settle();
    // As the application does once its first window is on screen; a user's
    // first selection comes later than the compile takes.
    const QList<QQmlComponent *> rows = DesktopApp::prepareFirstChat(d.h->engine(), d.settings.fontSize());
    waitUntil([&] { return std::none_of(rows.begin(), rows.end(), [](QQmlComponent *c) { return c->isLoading(); }); },
              std::chrono::seconds(20));
    d.h->settle();
    QQuickWindow *window = d.h->window();
    Stats firstOpens; // conversations not shown before, after the first of the process
    Stats reopens;    // conversations shown before
    Stats reopenCpu;  // the main thread's CPU time of each reopen: the part of the wall time that is not waiting
    Stats quickReopens; // conversations shown before, each selected right after the one before was shown
    double first = 0;
    // perf record -D -1 --control=fifo:CTL,ACK: samples the selections after
    // the first only, or with VELMORA_BENCH_PERF_FIRST the first one only.
    const bool perfFirst = qEnvironmentVariableIsSet("VELMORA_BENCH_PERF_FIRST");
    FILE *perfControl = qEnvironmentVariableIsSet("VELMORA_BENCH_PERF_CTL")
        ? std::fopen(qgetenv("VELMORA_BENCH_PERF_CTL").constData(), "w")
        : nullptr;
    // Three times through the chats: the second and third rounds open
    // conversations seen before, the third without waiting for rest.
    for (int i = 0; i < 24; ++i) {
        const auto &chat = chats[size_t(i % 8)];
        // Each selection's own time only, not the settling after it.
        if (perfControl && (perfFirst ? i == 0 : i >= 1)) {
            std::fputs("enable\n", perfControl);
            std::fflush(perfControl);
        }
        if (trace) // on stderr, with Qt's log lines
            std::fprintf(stderr, "select %d begins\n", i);
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = threadCpuMs();
        double cpu = 0;
        root.selectChat(chat->id()->toString());
        if (trace)
            std::printf("  selected at %.1f ms\n", double(clock.nsecsElapsed()) / 1e6);
        QObject *state = root.chatState();
        double shown = -1;
        int frames = 0;
        auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
            ++frames;
            QQuickItem *view = listOf(window->contentItem(), state);
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            if (trace)
                std::printf("  frame %d at %.1f ms: %s (%d rows, at %.0f of %.0f)\n", frames, ms,
                            !view ? "no list" : showsEnd(view) ? "end shown" : "end not shown whole",
                            view ? view->property("count").toInt() : 0,
                            view ? view->property("contentY").toReal() : 0.0,
                            view ? view->property("contentHeight").toReal() : 0.0);
            if (shown < 0 && showsEnd(view)) {
                shown = ms;
                cpu = threadCpuMs() - cpuStart;
            }
        });
        waitUntil([&] { return shown >= 0; }, std::chrono::seconds(20));
        QObject::disconnect(connection);
        if (shown < 0) {
            std::fprintf(stderr, "the end of the conversation was never shown\n");
            std::exit(1);
        }
        if (trace)
            std::printf("select %d: %.1f ms, %d frames\n", i, shown, frames);
        if (perfControl && (!perfFirst || i == 0)) {
            std::fputs("disable\n", perfControl);
            std::fflush(perfControl);
        }
        if (i == 0)
            first = shown;
        else
            (i < 8 ? firstOpens : i < 16 ? reopens : quickReopens).values.push_back(shown);
        if (i >= 8 && i < 16)
            reopenCpu.values.push_back(cpu);
        d.h->settle();
        if (i < 16)
            waitForRest(*d.h, window, state);
    }
    if (perfControl) {
        std::fputs("disable\n", perfControl);
        std::fclose(perfControl);
    }
    const auto minimum = [](const Stats &stats) { return *std::min_element(stats.values.begin(), stats.values.end()); };
    std::printf("open 400 messages (select in an open window, target < 50 ms): first in the process %.1f ms; "
                "first opens of 7 others median %.1f, min %.1f, max %.1f ms; reopens of 8 median %.1f, min %.1f, max %.1f ms "
                "(target: median 16; the main thread's CPU time in them median %.1f ms); reopens of 8, each right "
                "after the one before, median %.1f, min %.1f, max %.1f ms\n",
                first, firstOpens.at(0.5), minimum(firstOpens), firstOpens.max(), reopens.at(0.5), minimum(reopens),
                reopens.max(), reopenCpu.at(0.5), quickReopens.at(0.5), minimum(quickReopens), quickReopens.max());
    // The detail area goes before the model it shows.
    d.h->loadData("import QtQuick\nItem {}");
}

void streamFigures(Driver &d, int history)
{
    // 600 tokens at 100 per second: a paragraph, a code block growing line by line, a list.
    QList<QByteArray> events;
    for (int i = 0; i < 600; ++i) {
        QString token;
        if (i == 100)
            token = QStringLiteral("\n\n```python\n");
        else if (i > 100 && i < 400)
            token = i % 6 == 0 ? QStringLiteral("\n    value = compute(%1)").arg(i) : QStringLiteral(" x%1").arg(i);
        else if (i == 400)
            token = QStringLiteral("\n```\n\n- ");
        else
            token = i % 40 == 0 ? QStringLiteral("\n- item ") : QStringLiteral(" word%1").arg(i);
        events.append(sseChunk(textDelta(token)));
    }
    events.append(sseChunk("", "stop"));
    events.append("[DONE]");
    d.server.setHandler([events](const RecordedRequest &request) -> std::optional<HttpScript> {
        if (isTitleRequest(request))
            return textReply({QStringLiteral("Title")});
        return HttpScript::sse(events, 10);
    });
    d.open(d.filled(100 + history, history));
    d.h->settle();
    Stats work;
    Stats all;
    d.bar->setInput(QStringLiteral("Stream something"));
    d.bar->submit();
    ConversationState *chat = d.state.get();
    d.measureFrames(work, all, [chat] { return !chat->isSending(); }, std::chrono::seconds(30));
    std::printf("stream at 100 tokens/s, %4d messages of history: %zu frames; work p50 %.2f, p95 %.2f, max %.2f ms "
                "(target < 4); all p50 %.2f, p95 %.2f, max %.2f ms\n",
                history, work.values.size(), work.at(0.5), work.at(0.95), work.max(), all.at(0.5), all.at(0.95),
                all.max());
}

// The server answers every chat request with reply, in chunks of the given
// length, one every intervalMs.
void serveReply(Driver &d, const QString &reply, qsizetype chunk, int intervalMs)
{
    QList<QByteArray> events;
    for (qsizetype at = 0; at < reply.size(); at += chunk)
        events.append(sseChunk(textDelta(reply.mid(at, chunk))));
    events.append(sseChunk("", "stop"));
    events.append("[DONE]");
    d.server.setHandler([events, intervalMs](const RecordedRequest &request) -> std::optional<HttpScript> {
        if (isTitleRequest(request))
            return textReply({QStringLiteral("Title")});
        return HttpScript::sse(events, intervalMs);
    });
}

// A 200 KB reply that is one paragraph from start to end (a model that never
// ends its paragraph), streamed as 1,000 chunks of 200 characters, 100 a
// second: per frame, the main thread's CPU time with the frame's rendering.
// Target: every frame under 16 ms (the last block's parse and layout must not
// grow with it).
void paragraphFigures(Driver &d)
{
    QString paragraph;
    for (int i = 0; paragraph.size() < 200 * 1024; ++i)
        paragraph += QStringLiteral("Sentence %1 of one paragraph that goes on, with *emphasis*, `code` and more words "
                                    "to fill the line. ")
                         .arg(i);
    serveReply(d, paragraph, 200, 10);
    d.open(d.filled(300, 2));
    d.h->settle();
    Stats work;
    Stats all;
    // The scene graph's sync (the text nodes made again) is the main
    // thread's too with a threaded render loop; its drawing is not.
    Stats sync;
    double syncStart = 0;
    QQuickWindow *window = d.h->window();
    auto before = QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, window, [&] { syncStart = threadCpuMs(); }, Qt::DirectConnection);
    auto after = QObject::connect(
        window, &QQuickWindow::afterSynchronizing, window, [&] { sync.values.push_back(threadCpuMs() - syncStart); },
        Qt::DirectConnection);
    d.bar->setInput(QStringLiteral("Write one long paragraph"));
    d.bar->submit();
    ConversationState *chat = d.state.get();
    d.measureFrames(work, all, [chat] { return !chat->isSending(); }, std::chrono::seconds(120));
    QObject::disconnect(before);
    QObject::disconnect(after);
    Stats main;
    for (size_t i = 0; i < std::min(work.values.size(), sync.values.size()); ++i)
        main.values.push_back(work.values[i] + sync.values[i]);
    std::printf("200 KB reply as one paragraph: %zu frames; main thread (work and sync) p50 %.2f, p95 %.2f, p99 %.2f, "
                "max %.2f ms, over 16 ms: %d (target 0); work max %.2f, sync max %.2f; with the software renderer's "
                "drawing p50 %.2f, p99 %.2f, max %.2f ms (target p99 under 16)\n",
                main.values.size(), main.at(0.5), main.at(0.95), main.at(0.99), main.max(), main.over(16), work.max(),
                sync.max(), all.at(0.5), all.at(0.99), all.max());
}

// Resident memory with what is no longer used let go by the benchmark itself:
// the script engine's garbage, the objects waiting for deletion, the
// allocator's free pages. Help the application does not get; printed apart.
double helpedMegabytes(Driver &d)
{
    for (int i = 0; i < 3; ++i) {
        d.h->engine().collectGarbage();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        d.h->settle();
    }
    malloc_trim(0);
    const struct mallinfo2 heap = mallinfo2();
    std::printf("  (heap: %.0f MB in use, %.0f MB free in the heap, %.0f MB mapped)\n", double(heap.uordblks) / 1048576.0,
                double(heap.fordblks) / 1048576.0, double(heap.hblkhd) / 1048576.0);
    return residentMegabytes();
}

// Resident memory as the process has it, after 25 s of its event loop
// running idle: long enough for what it does of its own once a chat closed
// or a reply ended (the heap trimmed, the formula converter let go).
double idleMegabytes(Driver &d)
{
    d.h->settle();
    waitUntil([] { return false; }, std::chrono::seconds(25));
    return residentMegabytes();
}

// Ten chats in a row, each with a 200 KB reply (paragraphs, lists, code
// blocks and formulas, streamed in 2,000 chunks of 100 characters, 200 a
// second), each chat closed for the next; then the last one closed too.
// Resident memory before the first, after each reply and at the end, as
// read (the figure), and at the end once more with the benchmark's help.
// Target: the end within 50 MB of the start, as read.
void memoryFigures(Driver &d)
{
    QString reply;
    for (int i = 0; reply.size() < 200 * 1024; ++i) {
        reply += QStringLiteral("## Part %1\n\nA paragraph with **strong** words, `code`, a formula $x_%1^2$ and "
                                "[a link](https://example.com/%1).\n\n- one point\n- another point %1\n\n"
                                "```python\ndef step_%1(x):\n    return x * %1\n```\n\n")
                     .arg(i);
    }
    serveReply(d, reply, 100, 5);
    d.open(d.filled(400, 2));
    const double start = idleMegabytes(d);
    std::printf("memory before the replies: %.0f MB\n", start);
    for (int i = 0; i < 10; ++i) {
        if (i > 0)
            d.open(d.filled(400 + i, 2));
        d.h->settle();
        d.bar->setInput(QStringLiteral("Write a long answer"));
        d.bar->submit();
        ConversationState *chat = d.state.get();
        waitUntil([chat] { return !chat->isSending(); }, std::chrono::seconds(300));
        d.h->settle();
        std::printf("  after reply %d: %.0f MB\n", i + 1, residentMegabytes());
    }
    d.h->loadData("import QtQuick\nItem {}");
    d.state.reset();
    const double end = idleMegabytes(d);
    std::printf("memory after ten 200 KB replies, their chats closed, as read: %.0f MB, %+.0f MB from the start "
                "(target within 50)\n",
                end, end - start);
    const double helped = helpedMegabytes(d);
    std::printf("  the same after the benchmark collected the script engine's garbage and trimmed the heap: %.0f MB, "
                "%+.0f MB\n",
                helped, helped - start);
}

void scrollFigures(Driver &d)
{
    d.open(d.filled(7, 1000));
    d.h->settle();
    // Page loads are spaced half a second apart for a user's scroll; the driver
    // scrolls faster than that, so its store sees time pass quicker.
    auto tick = std::make_shared<QDateTime>(QDateTime::currentDateTimeUtc());
    d.state->messagesStore().setClock([tick] { return *tick = tick->addSecs(1); });
    QQuickItem *view = d.list();
    ConversationMessageStore &store = d.state->messagesStore();
    bool up = true;
    bool done = false;
    QMetaObject::invokeMethod(view, "movementStarted");
    Stats upward;
    Stats upwardWork;
    Stats downward;
    Stats downwardWork;
    auto step = [&] {
        if (done)
            return;
        const qreal origin = view->property("originY").toReal();
        const qreal y = view->property("contentY").toReal();
        if (up) {
            if (y <= origin + 1 && store.hasLoadedAll() && view->property("count").toInt() == 1000) {
                up = false;
            } else {
                view->setProperty("contentY", std::max(origin, y - 400));
                return;
            }
        }
        const qreal end = origin + view->property("contentHeight").toReal() - view->height();
        if (y >= end - 1) {
            done = true;
            return;
        }
        view->setProperty("contentY", std::min(end, y + 400));
    };
    QQuickWindow *window = d.h->window();
    double frameStart = threadCpuMs();
    double renderStart = 0;
    QObject::connect(window, &QQuickWindow::afterAnimating, window, [&] { renderStart = threadCpuMs(); });
    SlowFrames slow;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        const double now = threadCpuMs();
        (up ? upward : downward).values.push_back(now - frameStart);
        (up ? upwardWork : downwardWork).values.push_back(renderStart - frameStart);
        // Where the slow frame was: the rows listed, the offset from the top, the direction.
        const QByteArray where = QStringLiteral("all, %1 rows, at %2 px, %3")
                                     .arg(view->property("count").toInt())
                                     .arg(view->property("contentY").toReal() - view->property("originY").toReal(), 0,
                                          'f', 0)
                                     .arg(up ? QStringLiteral("up") : QStringLiteral("down"))
                                     .toUtf8();
        slow.frameEnded(where.constData(), now - frameStart, 16);
        frameStart = now;
        QTimer::singleShot(0, window, step);
    });
    step();
    waitUntil([&] { return done; }, std::chrono::seconds(120));
    std::printf("scroll 1,000 messages (%d rows) up, paging: %zu frames; p50 %.2f, p99 %.2f, max %.2f ms, over 16 ms: %d "
                "(target 0); work without rendering max %.2f ms\n",
                int(view->property("count").toInt()), upward.values.size(), upward.at(0.5), upward.at(0.99),
                upward.max(), upward.over(16), upwardWork.max());
    std::printf("scroll 1,000 messages down: %zu frames; p50 %.2f, p99 %.2f, max %.2f ms, over 16 ms: %d (target 0); "
                "work without rendering max %.2f ms\n",
                downward.values.size(), downward.at(0.5), downward.at(0.99), downward.max(), downward.over(16),
                downwardWork.max());
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the application runs its QML.
    interpretQmlScripts();
    TimedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velmora-bench"));
    const QStringList groups = QCoreApplication::arguments().mid(1);
    auto wanted = [&](const char *name) { return groups.isEmpty() || groups.contains(QLatin1String(name)); };
    Driver driver;
    if (wanted("open"))
        openFigures(driver);
    if (wanted("stream")) {
        streamFigures(driver, 10);
        streamFigures(driver, 1000);
    }
    if (wanted("scroll"))
        scrollFigures(driver);
    // Long, and not in the default run.
    if (groups.contains(QLatin1String("paragraph")))
        paragraphFigures(driver);
    if (groups.contains(QLatin1String("memory")))
        memoryFigures(driver);
    driver.h.reset();
    return 0;
}
