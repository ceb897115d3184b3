// The desktop application itself under long replies, many streams and long
// conversations reopened, driven and measured from outside its process: started under a display with the
// software renderer, its provider a local OpenAI-compatible server that
// streams replies at a provider's pace (one server-sent event per packet),
// messages typed and sent through XTest as a user types them, and every
// figure read from /proc and the X server. The application gets no help: it
// is never asked to collect garbage or to give memory back.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- scripts/with-keyring.sh
//       build/bench/bench_long_replies [memory] [mixed] [megabyte] [reopen] [windows] [formulas] [firstopen]
//       [PROGRAM]
//
// memory:   resident memory (VmRSS, and the formula converters' share) after launch, after each of ten 200 KB
//           replies (each in a new chat, 100 events a second of 200
//           characters), and after a new chat opened once the tenth is
//           done, 30 s and 60 s later; for a reply that is one paragraph and
//           for mixed Markdown with code and formulas. Target: the end within
//           50 MB of the start. And the main thread's stalls while the
//           replies streamed, as the windows group measures them. mixed: the
//           mixed replies alone.
// megabyte: one reply of 1 MB (one paragraph, then mixed Markdown with
//           tables, each in a fresh application, 100 events a second of
//           1,000 characters): the resident memory at its highest from the
//           send until the reply has been shown at rest for 5 s, then 30 s
//           after a new chat took its place (the reply's chat closed),
//           against the start. Targets: at
//           most +150 MB while shown, within 50 MB of the start after; the
//           main thread's stalls while it streamed (ping delay, and the CPU
//           time that thread spent within one ping) under 16 ms at p99.
//           VELMORA_BENCH_SHAPE=one-paragraph or mixed: that reply alone.
// windows:  twenty windows, each sending a message whose reply streams at 100
//           tokens a second, all at once; the main thread's stalls measured
//           as the delay of the window manager's ping, sent every 10 ms, and
//           the store read afterwards. Targets: no delay over 50 ms; all
//           twenty replies stored whole.
// formulas: a reply with the 1,000 distinct formulas of FormulaMix.h, inline
//           and displayed, streamed at 64 characters every 10 ms: how long
//           after its last event the application's work on it ends (every
//           formula converted and drawn; target within 1 s), and the CPU
//           time (all threads, user and system, the formula converter
//           processes' included) from the send until the application is idle
//           again, against the same reply with its formulas as plain text, in
//           turns, each in a fresh home (no formula converted before); then
//           the same formulas once more in a new chat of the same process,
//           where none is converted again.
// reopen:   eight stored conversations of 400 messages (replies with code
//           blocks), each opened by a click on its row in the sidebar, then
//           each again (reopened), then again one right after the other, each
//           click once the window is at rest: the time from the click's release
//           to the first frame the X server got from the application (the
//           damage extension) whose content beside the sidebar is what the
//           window shows at rest after it (the conversation at its end), how
//           many frames it took, and the main thread's CPU within one ping
//           (every millisecond) from that frame for a second. Targets: the
//           first open under 40 ms, reopens a median of 16 ms in one frame,
//           the main thread's work after that frame in slices of 8 ms at most.
// firstopen: the first open of reopen alone, once in each of
//           VELMORA_BENCH_LAUNCHES launches (default 1) of a home with one
//           such conversation: the median, least and most. (Only when named.)
//
// Without names, all of them run. PROGRAM is another build of the application
// (an A/B run against an earlier commit); run under no window manager.
#include "BenchHome.h"
#include "FormulaMix.h"
#include "LoopbackStreamServer.h"
#include "StoredReplies.h"
#include "XDisplayDriver.h"

#include "Foundation/Json.h"
#include "Velmora/Persistence/StoredConversation.h"
#include "Velmora/Persistence/StoredMessage.h"
#include "Velmora/Persistence/ConversationManager.h"
#include "Velmora/Persistence/ManagedObjectContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace velmora;
using namespace velmora::bench;
using namespace std::chrono_literals;

namespace {

QString g_program = QStringLiteral(VELMORA_EXECUTABLE);

// A reply that is one paragraph from its start to its end.
std::string paragraphReply(size_t bytes)
{
    std::string out;
    for (int i = 0; out.size() < bytes; ++i)
        out += "Sentence " + std::to_string(i)
             + " of one paragraph that goes on, with *emphasis*, `code` and more words to fill the line. ";
    return out;
}

// Mixed Markdown: headings, paragraphs with inline styles, links and
// formulas, lists, code blocks and displayed formulas; with tables, every
// other part also has a table as replies write them (a header, a few rows
// with emphasis, code and a formula in their cells).
std::string mixedReply(size_t bytes, bool tables = false)
{
    std::string out;
    for (int i = 0; out.size() < bytes; ++i) {
        const std::string n = std::to_string(i);
        out += "## Part " + n + "\n\nA paragraph with **strong** words, `code`, a formula $x_{" + n
             + "}^2$ and [a link](https://example.com/" + n + ").\n\n- one point\n- another point " + n
             + "\n\n```python\ndef step_" + n + "(x):\n    return x * " + n + "\n```\n\n$$\\sum_{k=1}^{" + n
             + "} k = \\frac{" + n + "(" + n + "+1)}{2}$$\n\n";
        if (tables && i % 2 == 1) {
            out += "| Step | Input | Result | Note |\n|:---|---:|---:|---|\n";
            for (int r = 1; r <= 4; ++r) {
                const std::string k = std::to_string(i * 4 + r);
                out += "| `step_" + n + "` | " + k + " | " + std::to_string((i * 4 + r) * i) + " | *row* " + k
                     + " with $k^" + std::to_string(r) + "$ |\n";
            }
            out += "\n";
        }
    }
    return out;
}

// The 1,000 distinct formulas of FormulaMix.h, inline ones in sentences and
// displayed ones on lines of their own, or the same text with each formula
// written as plain text.
std::string formulaReply(bool formulas)
{
    std::string out;
    int step = 0;
    for (const bench::MixedFormula &formula : bench::formulaMix()) {
        const std::string n = std::to_string(++step);
        if (formula.displayed)
            out += "Step " + n + " gives\n\n" + (formulas ? "$$" + formula.tex + "$$" : formula.tex) + "\n\n";
        else
            out += "Step " + n + " takes " + (formulas ? "$" + formula.tex + "$" : formula.tex)
                 + " into account.\n\n";
    }
    return out;
}

std::string sseEvent(const std::string &content)
{
    const Json chunk = {{"id", "c"},
                        {"object", "chat.completion.chunk"},
                        {"created", 1},
                        {"model", "m"},
                        {"choices", Json::array({{{"index", 0}, {"delta", {{"content", content}}}, {"finish_reason", nullptr}}})}};
    return "data: " + chunk.dump() + "\n\n";
}

const std::string kClosing =
    R"(data: {"id":"c","object":"chat.completion.chunk","created":1,"model":"m","choices":[{"index":0,"delta":{},"finish_reason":"stop"}]})"
    "\n\ndata: [DONE]\n\n";

// The provider: every chat request but the title's and the icon's gets the
// current reply, cut into events of `chunk` bytes (never inside a UTF-8
// sequence: the replies are ASCII), one every interval; those two get a word
// at once.
class Provider {
public:
    Provider()
        : m_server([this](const std::string &request) -> StreamServer::Pieces {
              // The chat's title and icon, asked for once a reply has ended.
              if (request.find("Create a simple and clear title") != std::string::npos) {
                  ++m_titles;
                  return chunkedEventStream(1, [](int) { return sseEvent("A title"); }, kClosing);
              }
              if (request.find("SF Symbol") != std::string::npos)
                  return chunkedEventStream(1, [](int) { return sseEvent("star"); }, kClosing);
              return stream();
          })
    {
    }

    void setReply(std::string reply, size_t chunk, std::chrono::microseconds interval)
    {
        std::lock_guard lock(m_mutex);
        m_reply = std::make_shared<const std::string>(std::move(reply));
        m_chunk = chunk;
        m_interval = interval;
    }
    int port() const { return m_server.port(); }
    int started() const { return m_started; }
    int finished() const { return m_finished; }
    int titles() const { return m_titles; }

private:
    StreamServer::Pieces stream()
    {
        std::shared_ptr<const std::string> reply;
        size_t chunk = 0;
        std::chrono::microseconds interval{};
        {
            std::lock_guard lock(m_mutex);
            reply = m_reply;
            chunk = m_chunk;
            interval = m_interval;
        }
        ++m_started;
        const int count = int((reply->size() + chunk - 1) / chunk);
        auto next = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
        StreamServer::Pieces events = chunkedEventStream(
            count,
            [reply, chunk, interval, next](int i) {
                // The provider's pace: the next event is sent one interval after the one before.
                std::this_thread::sleep_until(*next);
                *next += interval;
                return sseEvent(reply->substr(size_t(i) * chunk, chunk));
            },
            kClosing);
        return [this, events, done = false](std::string &piece) mutable {
            if (events(piece))
                return true;
            if (!done) {
                done = true;
                ++m_finished;
            }
            return false;
        };
    }

    std::mutex m_mutex;
    std::shared_ptr<const std::string> m_reply = std::make_shared<const std::string>("Hello");
    size_t m_chunk = 16;
    std::chrono::microseconds m_interval{10000};
    std::atomic<int> m_started{0};
    std::atomic<int> m_finished{0};
    std::atomic<int> m_titles{0};
    StreamServer m_server; // last: its threads call the members above
};

double statusMegabytes(qint64 pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

QList<qint64> childrenOf(qint64 pid);

// A field of /proc/PID/smaps_rollup, in MB; -1 when gone.
double rollupMegabytes(qint64 pid, const char *field)
{
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : rollup.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// A field of the process's status with, for each process it started that
// still runs (its formula converters), that process's proportional share of
// the same: their pages of the libraries the application maps too count
// once.
double treeMegabytes(qint64 pid, const char *field, const char *childField)
{
    double megabytes = statusMegabytes(pid, field);
    for (const qint64 child : childrenOf(pid))
        megabytes += std::max(0.0, rollupMegabytes(child, childField));
    return megabytes;
}

// The processes pid started that still run (the formula converters).
QList<qint64> childrenOf(qint64 pid)
{
    QList<qint64> children;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks + u'/' + task + QStringLiteral("/children"));
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray &child : file.readAll().split(' '))
                if (!child.trimmed().isEmpty())
                    children << child.trimmed().toLongLong();
    }
    return children;
}

// User and system time of every thread of the process so far, in ms, with
// that of the processes it started: those it has waited for, and those that
// still run.
double cpuMilliseconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command's name, which may hold spaces: utime,
    // stime, cutime and cstime are the 14th to 17th of the line.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 15)
        return -1;
    double ticks = 0;
    for (int i = 11; i <= 14; ++i)
        ticks += fields[i].toDouble();
    double ms = ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
    for (const qint64 child : childrenOf(pid))
        ms += std::max(0.0, cpuMilliseconds(child));
    return ms;
}

// Nanoseconds on a CPU of every thread of the process and of the processes it
// started that still run (finer than cpuMilliseconds, without those it has
// waited for).
double runNanoseconds(qint64 pid)
{
    double ns = 0;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks + u'/' + task + QStringLiteral("/schedstat"));
        if (file.open(QIODevice::ReadOnly))
            ns += file.readAll().split(' ').first().toDouble();
    }
    for (const qint64 child : childrenOf(pid))
        ns += runNanoseconds(child);
    return ns;
}

void sleepFor(std::chrono::milliseconds ms)
{
    QThread::msleep(ms.count());
}

template<class Done>
bool waitFor(Done done, std::chrono::milliseconds timeout)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeout.count())
            return false;
        sleepFor(50ms);
    }
    return true;
}

double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(q * double(values.size())))];
}

// The pings' delays and the main thread's CPU time during each, summed up:
// p50, p99 and max of the delays, how many were over 50 ms, and the most CPU
// the main thread spent during one ping's wait (its work, where a delay may
// also hold time it waited for a processor).
std::string pingSummary(const std::vector<XDisplayDriver::Ping> &pings)
{
    std::vector<double> delays;
    double busiest = 0;
    int busyOver = 0;
    for (const XDisplayDriver::Ping &p : pings) {
        delays.push_back(p.delay);
        busiest = std::max(busiest, p.busy);
        busyOver += p.busy > 50 ? 1 : 0;
    }
    const int over = int(std::count_if(delays.begin(), delays.end(), [](double d) { return d > 50; }));
    // VELMORA_BENCH_WORST=N: the N pings the main thread worked longest in, when.
    if (const int worst = qEnvironmentVariableIntValue("VELMORA_BENCH_WORST"); worst > 0) {
        std::vector<XDisplayDriver::Ping> sorted = pings;
        std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.busy > b.busy; });
        for (size_t i = 0; i < std::min(sorted.size(), size_t(worst)); ++i)
            std::printf("  ping at %.2f s (monotonic %.6f): delay %.1f ms, main thread's CPU %.1f ms\n", sorted[i].at,
                        sorted[i].monotonic, sorted[i].delay, sorted[i].busy);
    }
    char text[256];
    std::snprintf(text, sizeof text,
                  "ping delay over %zu pings p50 %.1f, p99 %.1f, max %.1f ms, %d over 50 ms; main thread's CPU during "
                  "one ping at most %.1f ms, %d over 50 ms",
                  delays.size(), quantile(delays, 0.5), quantile(delays, 0.99), quantile(delays, 1.0), over, busiest,
                  busyOver);
    return text;
}

// One run of the application in a home of its own.
class Application {
public:
    // seed: fills the store before the launch.
    explicit Application(Provider &provider, const std::function<void(PersistenceController &)> &seed = {})
        : m_env(homeIn(m_home))
    {
        prepareHome(m_env, QStringLiteral("http://127.0.0.1:%1/v1").arg(provider.port()));
        if (seed) {
            InMemorySecretStore secrets;
            PersistenceController store(storeFile(m_env), &secrets);
            seed(store);
        }
        // A user past the first launch: the tip pointing at the model picker was
        // closed once (open, it holds back the window's shortcuts).
        SettingsStore(m_env.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/velmora/defaults.sqlite"))
            .setValue(QStringLiteral("tip.ModelSelectionTip.closed"), true);
        m_env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        m_env.insert(QStringLiteral("VELMORA_STARTUP_REPORT"), QStringLiteral("1"));
        m_env.insert(QStringLiteral("VELMORA_MODEL_CATALOGUE_URL"), QStringLiteral("http://127.0.0.1:9/"));
        launch();
    }
    ~Application() { quit(); }

    // Ends the process and starts it again in the same home.
    void restart()
    {
        quit();
        launch();
    }

    qint64 pid() const { return m_process.processId(); }
    // Resident memory, with that of the formula converters it started.
    double rss() const { return treeMegabytes(pid(), "VmRSS:", "Pss:"); }
    // Resident memory of the heaps and anonymous maps, and of mapped files.
    double anonymous() const { return treeMegabytes(pid(), "RssAnon:", "Pss_Anon:"); }
    double files() const { return treeMegabytes(pid(), "RssFile:", "Pss_File:"); }
    double cpu() const { return cpuMilliseconds(pid()); }
    std::vector<xcb_window_t> windows() { return m_display.windowsOf(std::uint32_t(pid())); }
    XDisplayDriver &display() { return m_display; }

    // Until the process has used under 2% of a core for a second.
    void waitUntilIdle(std::chrono::seconds timeout = 120s)
    {
        double before = cpu();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < std::chrono::milliseconds(timeout).count()) {
            sleepFor(1000ms);
            const double now = cpu();
            if (now - before < 20)
                return;
            before = now;
        }
    }

    // Types a message into window's input field and sends it.
    void send(xcb_window_t window)
    {
        m_display.focus(window);
        sleepFor(300ms);
        m_display.type("go on");
        m_display.press(XDisplayDriver::kReturn);
    }
    void newChat(xcb_window_t window)
    {
        m_display.focus(window);
        sleepFor(200ms);
        m_display.press('n', {XDisplayDriver::kControl});
        sleepFor(500ms);
    }
    // A new main window (the application focuses none itself here).
    xcb_window_t newWindow()
    {
        const auto before = windows();
        m_display.focus(before.back());
        sleepFor(100ms);
        m_display.press('n', {XDisplayDriver::kControl, XDisplayDriver::kShift});
        xcb_window_t added = 0;
        waitFor(
            [&] {
                for (const xcb_window_t w : windows())
                    if (std::find(before.begin(), before.end(), w) == before.end())
                        added = w;
                return added != 0;
            },
            10s);
        return added;
    }

    // The assistant messages in the store that are exactly reply.
    int storedReplies(const std::string &reply) const
    {
        const QString name = QUuid::createUuid().toString();
        int count = 0;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(storeFile(m_env));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
            if (db.open()) {
                QSqlQuery query(db);
                query.prepare(QStringLiteral("SELECT content FROM Message WHERE role = 'assistant'"));
                query.exec();
                // As a reply is stored: without the white space it ends with.
                const QString expected = QString::fromStdString(reply).trimmed();
                while (query.next())
                    count += query.value(0).toString().trimmed() == expected ? 1 : 0;
            }
        }
        QSqlDatabase::removeDatabase(name);
        return count;
    }

private:
    void launch()
    {
        m_process.setProcessEnvironment(m_env);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(g_program, {});
        if (!m_process.waitForStarted(10000)) {
            std::fprintf(stderr, "cannot start %s\n", qPrintable(g_program));
            std::exit(1);
        }
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 30000 && !out.contains("first-frame")) {
            m_process.waitForReadyRead(50);
            out += m_process.readAllStandardOutput();
        }
        if (!out.contains("first-frame") || !waitFor([&] { return !windows().empty(); }, 10s)) {
            std::fprintf(stderr, "the application showed no window: %s\n", m_process.readAllStandardError().constData());
            std::exit(1);
        }
    }
    void quit()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }

    QTemporaryDir m_home;
    QProcessEnvironment m_env;
    QProcess m_process;
    XDisplayDriver m_display;
};

// Sends a message in the window and waits until its reply has streamed and
// the application has stored it and asked for the chat's title.
bool converse(Application &app, Provider &provider, xcb_window_t window)
{
    const int finished = provider.finished();
    const int titles = provider.titles();
    app.send(window);
    if (!waitFor([&] { return provider.finished() > finished; }, 600s))
        return false;
    waitFor([&] { return provider.titles() > titles; }, 10s);
    app.waitUntilIdle();
    return true;
}

void memoryFigures(const char *shape, const std::string &reply)
{
    Provider provider;
    provider.setReply(reply, 200, 10ms);
    Application app(provider);
    const xcb_window_t window = app.windows().front();
    app.waitUntilIdle();
    sleepFor(2000ms);
    const double start = app.rss();
    std::printf("memory, %s replies of %zu KB: %.1f MB after launch (anonymous %.1f, files %.1f)\n", shape,
                reply.size() / 1024, start, app.anonymous(), app.files());
    std::fflush(stdout);
    // VELMORA_BENCH_REPLIES: fewer replies, for a quick look.
    const int replies = qEnvironmentVariableIsSet("VELMORA_BENCH_REPLIES")
                          ? qEnvironmentVariableIntValue("VELMORA_BENCH_REPLIES")
                          : 10;
    std::vector<XDisplayDriver::Ping> pings; // while the replies streamed
    for (int i = 0; i < replies; ++i) {
        if (i > 0)
            app.newChat(window);
        app.display().startPinging(window, 10ms, int(app.pid()));
        const bool ended = converse(app, provider, window);
        const std::vector<XDisplayDriver::Ping> these = app.display().stopPinging();
        pings.insert(pings.end(), these.begin(), these.end());
        if (!ended) {
            std::printf("  reply %d never ended\n", i + 1);
            return;
        }
        std::printf("  after reply %d: %.1f MB (anonymous %.1f, files %.1f)\n", i + 1, app.rss(), app.anonymous(),
                    app.files());
        std::fflush(stdout);
    }
    std::printf("  main thread while the replies streamed: %s\n", pingSummary(pings).c_str());
    app.newChat(window);
    sleepFor(30s);
    const double end = app.rss();
    sleepFor(30s);
    const double later = app.rss();
    std::printf("memory, %s: %.1f MB 30 s after a new chat, %+.1f MB from the start (target within 50); "
                "%.1f MB a minute later (%+.1f; anonymous %.1f, files %.1f); %d of %d replies stored whole\n",
                shape, end, end - start, later, later - start, app.anonymous(), app.files(), app.storedReplies(reply),
                replies);
    std::fflush(stdout);
}

// The highest of the resident memory while running() holds, sampled every 50 ms.
template<class Running>
double peakRss(Application &app, Running running)
{
    double peak = app.rss();
    while (running()) {
        peak = std::max(peak, app.rss());
        sleepFor(50ms);
    }
    return std::max(peak, app.rss());
}

void megabyteFigures(const char *shape, const std::string &reply)
{
    Provider provider;
    // 1,000 characters every 10 ms: the megabyte in about 10 s, at the pace of
    // a fast provider's tokens batched as the engine reads them
    // (VELMORA_BENCH_CHUNK: another number of characters).
    const int chunk = qEnvironmentVariableIntValue("VELMORA_BENCH_CHUNK");
    provider.setReply(reply, chunk > 0 ? size_t(chunk) : 1000, 10ms);
    Application app(provider);
    const xcb_window_t window = app.windows().front();
    app.waitUntilIdle();
    sleepFor(2000ms);
    const double start = app.rss();
    const double startAnonymous = app.anonymous(), startFiles = app.files();
    const int finished = provider.finished();
    const int titles = provider.titles();
    QElapsedTimer clock;
    clock.start();
    app.display().startPinging(window, 10ms, int(app.pid()));
    app.send(window);
    double peak = peakRss(app, [&] { return provider.finished() == finished && clock.elapsed() < 600000; });
    const double streamed = clock.elapsed() / 1000.0;
    const std::vector<XDisplayDriver::Ping> pings = app.display().stopPinging();
    if (provider.finished() == finished) {
        std::printf("megabyte, %s: the reply never ended\n", shape);
        return;
    }
    // Shown at rest: the last refresh, the store's save, the title.
    peak = std::max(peak, peakRss(app, [&] { return provider.titles() == titles && clock.elapsed() < 620000; }));
    app.waitUntilIdle();
    QElapsedTimer rest;
    rest.start();
    peak = std::max(peak, peakRss(app, [&] { return rest.elapsed() < 5000; }));
    const double shown = app.rss();
    std::vector<double> busy;
    for (const XDisplayDriver::Ping &p : pings)
        busy.push_back(p.busy);
    app.newChat(window);
    sleepFor(30s);
    const double closed = app.rss();
    std::printf("megabyte, %s reply of %zu KB streamed in %.1f s: %.1f MB at the start (anonymous %.1f, files %.1f), "
                "at most %.1f while shown (%+.1f, target at most +150), %.1f at rest; %.1f MB 30 s after a new chat "
                "(%+.1f, target within 50; anonymous %.1f, files %.1f, the formula converters %.1f); %d of 1 stored "
                "whole\n"
                "  main thread while it streamed: %s; its CPU within one ping p99 %.1f ms (target p99 under 16)\n",
                shape, reply.size() / 1024, streamed, start, startAnonymous, startFiles, peak, peak - start, shown,
                closed, closed - start,
                app.anonymous(), app.files(), closed - statusMegabytes(app.pid(), "VmRSS:"), app.storedReplies(reply),
                pingSummary(pings).c_str(),
                quantile(busy, 0.99));
    std::fflush(stdout);
}

void seedConversations(PersistenceController &store, int count, int messages)
{
    ManagedObjectContext &context = store.viewContext();
    ConversationManager manager(context);
    double clock = 1.7e9;
    for (int c = 0; c < count; ++c) {
        auto conversation = manager.create(QUuid::createUuid(), QStringLiteral("Chat %1").arg(c + 1));
        for (int i = 0; i < messages; ++i) {
            auto row = context.insertNew<StoredMessage>();
            row->setId(QUuid::createUuid());
            row->setChatId(conversation->id());
            const bool reply = i % 2 == 1;
            row->setRole(reply ? QStringLiteral("assistant") : QStringLiteral("user"));
            row->setContent(reply ? storedReplyText(c + 1, i)
                                  : QStringLiteral("Question %1 of chat %2: what comes next?").arg(i).arg(c + 1));
            if (reply) {
                row->setModel(QStringLiteral("m"));
                row->setStopReason(QStringLiteral("stop"));
            }
            row->setCreatedAt(clock += 1);
        }
        context.save();
    }
}

struct Selection {
    double ms = -1;    // the click's release to the frame that shows the chat as at rest
    int frames = 0;    // frames painted until then, that one included
    double after = -1; // the main thread's CPU within one ping at most, for a second from that frame
};

// Clicks at x, y and times the frame that shows what the window shows at rest
// after it.
Selection select(Application &app, xcb_window_t window, FrameWatcher &frames, int x, int y)
{
    using Clock = FrameWatcher::Clock;
    frames.drain();
    const auto pinging = Clock::now();
    app.display().startPinging(window, 1ms, int(app.pid()));
    app.display().click(x, y);
    const auto clicked = Clock::now();
    // What the press drew (the row pressed) came before the release.
    frames.drain();
    const double pingsBefore = std::chrono::duration<double, std::milli>(clicked - pinging).count();
    const std::vector<FrameWatcher::Frame> painted = frames.framesUntil(clicked + 1500ms);
    const std::vector<XDisplayDriver::Ping> pings = app.display().stopPinging();
    // At rest: what does not change over a second (a caret blinks).
    std::vector<FrameWatcher::Image> rest;
    for (int i = 0; i < 3; ++i) {
        rest.push_back(frames.grab());
        sleepFor(350ms);
    }
    Selection out;
    for (size_t f = 0; f < painted.size() && out.ms < 0; ++f) {
        const FrameWatcher::Image &image = painted[f].image;
        if (image.size() != rest[0].size())
            continue;
        bool same = true;
        for (size_t p = 0; p < image.size() && same; ++p)
            same = image[p] == rest[0][p] || rest[0][p] != rest[1][p] || rest[0][p] != rest[2][p];
        if (same) {
            out.ms = std::chrono::duration<double, std::milli>(painted[f].at - clicked).count();
            out.frames = int(f + 1);
        }
    }
    // The pings sent from that frame on.
    if (out.ms >= 0) {
        out.after = 0;
        for (const XDisplayDriver::Ping &p : pings)
            if (p.at * 1000.0 - pingsBefore >= out.ms)
                out.after = std::max(out.after, p.busy);
    }
    return out;
}

// Where the sidebar's rows are (its first row of recent chats is below
// y = 330 in a window of the default size) and where the chat screen
// starts, beside it.
constexpr int kSidebarX = 80;
constexpr int kDetailLeft = 230;

// The height of the sidebar's row of "Chat <n>" for n from 1 to chats, found
// by the title each click gives the window (so in a launch of its own, for
// the figures' launch to open each chat first); empty unless all are found.
std::vector<int> sidebarRows(Application &app, int chats)
{
    std::vector<int> rowY(size_t(chats) + 1, -1);
    for (int y = 330; y < 780 && std::count(rowY.begin() + 1, rowY.end(), -1) > 0; y += 6) {
        app.display().click(kSidebarX, y);
        sleepFor(300ms);
        const std::string title = app.display().title(app.windows().front());
        if (title.rfind("Chat ", 0) == 0) {
            const int n = std::atoi(title.c_str() + 5);
            if (n >= 1 && n <= chats && rowY[size_t(n)] < 0)
                rowY[size_t(n)] = y + 6; // past the row's top edge
        }
    }
    if (std::count(rowY.begin() + 1, rowY.end(), -1) > 0)
        return {};
    return rowY;
}

// The application launched again and at rest, its frames beside the sidebar
// watched; null (said so) when the X server reports no damage.
std::unique_ptr<FrameWatcher> restartAtRest(Application &app, const char *group)
{
    app.restart();
    auto frames = std::make_unique<FrameWatcher>(app.windows().front(), kDetailLeft);
    if (!frames->valid()) {
        std::printf("%s: the X server reports no damage\n", group);
        return nullptr;
    }
    app.waitUntilIdle();
    sleepFor(1000ms);
    return frames;
}

void reopenFigures()
{
    Provider provider;
    constexpr int kChats = 8;
    Application app(provider, [](PersistenceController &store) { seedConversations(store, kChats, 400); });
    app.waitUntilIdle();
    const std::vector<int> rowY = sidebarRows(app, kChats);
    if (rowY.empty()) {
        std::printf("reopen: not every chat's row was found in the sidebar\n");
        return;
    }
    const std::unique_ptr<FrameWatcher> watched = restartAtRest(app, "reopen");
    if (!watched)
        return;
    const xcb_window_t window = app.windows().front();
    FrameWatcher &frames = *watched;
    std::vector<Selection> rounds[3];
    for (int round = 0; round < 3; ++round) {
        for (int n = 1; n <= kChats; ++n) {
            rounds[round].push_back(select(app, window, frames, kSidebarX, rowY[n]));
            if (round < 2)
                app.waitUntilIdle(); // at rest, as before a user's next click
        }
    }
    const auto summary = [](const std::vector<Selection> &selections, size_t from) {
        std::vector<double> ms, after;
        int oneFrame = 0, missed = 0;
        for (size_t i = from; i < selections.size(); ++i) {
            if (selections[i].ms < 0) {
                ++missed;
                continue;
            }
            ms.push_back(selections[i].ms);
            after.push_back(selections[i].after);
            oneFrame += selections[i].frames == 1 ? 1 : 0;
        }
        char text[256];
        std::snprintf(text, sizeof text,
                      "median %.1f ms (min %.1f, max %.1f), %d of %zu in one frame%s; the main thread after that frame "
                      "at most %.1f ms within one ping (median of the selections %.1f)",
                      quantile(ms, 0.5), quantile(ms, 0), quantile(ms, 1), oneFrame, ms.size(),
                      missed ? (", " + std::to_string(missed) + " never shown as at rest").c_str() : "",
                      quantile(after, 1), quantile(after, 0.5));
        return std::string(text);
    };
    std::printf("reopen 400 messages, click to painted frame: the first open in the process %.1f ms (%d frames; "
                "target under 40), the main thread after it at most %.1f ms within one ping\n"
                "  the other first opens: %s\n"
                "  reopens: %s (target median 16 ms, one frame, slices of 8 ms at most)\n"
                "  one right after the other: %s\n",
                rounds[0][0].ms, rounds[0][0].frames, rounds[0][0].after, summary(rounds[0], 1).c_str(),
                summary(rounds[1], 0).c_str(), summary(rounds[2], 0).c_str());
    std::fflush(stdout);
}

// The first open of the process alone, in launches one after the other (one
// figure per launch: the reopen group gives one per run).
void firstOpenFigures()
{
    Provider provider;
    Application app(provider, [](PersistenceController &store) { seedConversations(store, 1, 400); });
    app.waitUntilIdle();
    const std::vector<int> rowY = sidebarRows(app, 1);
    if (rowY.empty()) {
        std::printf("first open: the chat's row was not found in the sidebar\n");
        return;
    }
    const int launches = std::max(1, qEnvironmentVariableIntValue("VELMORA_BENCH_LAUNCHES"));
    std::vector<double> ms, after;
    std::string each;
    for (int i = 0; i < launches; ++i) {
        const std::unique_ptr<FrameWatcher> frames = restartAtRest(app, "first open");
        if (!frames)
            return;
        const Selection s = select(app, app.windows().front(), *frames, kSidebarX, rowY[1]);
        if (s.ms < 0)
            continue;
        ms.push_back(s.ms);
        after.push_back(s.after);
        each += (each.empty() ? "" : ", ") + QString::number(s.ms, 'f', 1).toStdString()
              + (s.frames > 1 ? " (" + std::to_string(s.frames) + " frames)" : "");
    }
    std::printf("first open of a 400-message chat in %zu of %d launches, click to painted frame: median %.1f ms "
                "(min %.1f, max %.1f; target under 40): %s; the main thread after it at most %.1f ms within one "
                "ping\n",
                ms.size(), launches, quantile(ms, 0.5), quantile(ms, 0), quantile(ms, 1), each.c_str(),
                quantile(after, 1));
    std::fflush(stdout);
}

void windowFigures()
{
    Provider provider;
    // 2,000 tokens of four characters at 100 a second: 20 s.
    std::string reply = mixedReply(8000).substr(0, 8000);
    provider.setReply(reply, 4, 10ms);
    Application app(provider);
    std::vector<xcb_window_t> windows{app.windows().front()};
    while (windows.size() < 20) {
        const xcb_window_t added = app.newWindow();
        if (!added) {
            std::printf("windows: window %zu did not open\n", windows.size() + 1);
            return;
        }
        windows.push_back(added);
    }
    app.waitUntilIdle();
    const int started = provider.started();
    app.display().startPinging(windows.front(), 10ms, int(app.pid()));
    sleepFor(1000ms);
    for (const xcb_window_t w : windows)
        app.send(w);
    const bool done = waitFor([&] { return provider.finished() >= started + 20; }, 300s);
    app.waitUntilIdle();
    const std::vector<XDisplayDriver::Ping> pings = app.display().stopPinging();
    std::printf("20 windows streaming at 100 tokens/s: %d of 20 replies streamed%s, %d stored whole; %s (target: "
                "none over 50 ms)\n",
                provider.finished() - started, done ? "" : " (timed out)", app.storedReplies(reply),
                pingSummary(pings).c_str());
    std::fflush(stdout);
}

struct ReplyRun {
    double cpuMs = -1;
    // From the reply's last event to the end of the application's work on it
    // (every formula converted and drawn, the window still).
    double settledMs = -1;
};

// One reply in a fresh application: its CPU from the send to idle, the
// formula converters' included, and how long after its last event the
// application's work on it ended (the last 50 ms in which the application
// and its converters used more than a fifth of a core); with again, also the
// CPU of the same reply once more in a new chat.
ReplyRun replyRun(Provider &provider, double *again = nullptr)
{
    Application app(provider);
    const xcb_window_t window = app.windows().front();
    app.waitUntilIdle();
    const double before = app.cpu();
    const int finished = provider.finished();
    const int titles = provider.titles();
    app.send(window);
    QElapsedTimer clock;
    clock.start();
    while (provider.finished() == finished) {
        if (clock.elapsed() > 600000)
            return {};
        QThread::usleep(500);
    }
    const qint64 ended = clock.elapsed();
    qint64 lastBusy = ended;
    double ns = runNanoseconds(app.pid());
    while (clock.elapsed() - lastBusy < 1000 && clock.elapsed() < ended + 120000) {
        sleepFor(50ms);
        const double now = runNanoseconds(app.pid());
        if (now - ns > 10e6)
            lastBusy = clock.elapsed();
        ns = now;
    }
    waitFor([&] { return provider.titles() > titles; }, 10s);
    app.waitUntilIdle();
    ReplyRun run{app.cpu() - before, double(lastBusy - ended)};
    if (again) {
        app.newChat(window);
        app.waitUntilIdle();
        const double start = app.cpu();
        converse(app, provider, window);
        *again = app.cpu() - start;
    }
    return run;
}

void formulaFigures()
{
    Provider provider;
    const std::string withFormulas = formulaReply(true);
    const std::string plain = formulaReply(false);
    std::vector<double> formulas, texts, settled, again;
    for (int round = 0; round < 3; ++round) {
        provider.setReply(withFormulas, 64, 10ms);
        double second = 0;
        const ReplyRun run = replyRun(provider, round == 0 ? &second : nullptr);
        formulas.push_back(run.cpuMs);
        settled.push_back(run.settledMs);
        if (round == 0)
            again.push_back(second);
        provider.setReply(plain, 64, 10ms);
        texts.push_back(replyRun(provider).cpuMs);
        std::printf("  round %d: formulas %.0f ms of CPU, every formula drawn %.0f ms after the reply's end; plain "
                    "%.0f ms\n",
                    round + 1, formulas.back(), settled.back(), texts.back());
        std::fflush(stdout);
    }
    const double f = quantile(formulas, 0.5);
    const double t = quantile(texts, 0.5);
    std::printf("formulas: a reply with 1,000 formulas %.0f ms of CPU (its converters' included), as plain text %.0f "
                "ms (medians of 3, interleaved): %.2fx; every formula drawn %.0f ms after the reply's end (median; "
                "worst %.0f; target within 1000); the same formulas again in a new chat %.0f ms\n",
                f, t, f / t, quantile(settled, 0.5), quantile(settled, 1.0), again.front());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList groups;
    for (const QString &arg : QCoreApplication::arguments().mid(1)) {
        if (arg.contains(u'/'))
            g_program = arg;
        else
            groups << arg;
    }
    if (!XDisplayDriver().connected()) {
        std::fprintf(stderr, "no display: run under xvfb-run\n");
        return 1;
    }
    auto wanted = [&](const char *name) { return groups.isEmpty() || groups.contains(QLatin1String(name)); };
    if (wanted("memory"))
        memoryFigures("one-paragraph", paragraphReply(200 * 1024));
    if (wanted("memory") || wanted("mixed"))
        memoryFigures("mixed", mixedReply(200 * 1024));
    if (wanted("megabyte")) {
        const QByteArray shape = qgetenv("VELMORA_BENCH_SHAPE");
        if (shape.isEmpty() || shape == "one-paragraph")
            megabyteFigures("one-paragraph", paragraphReply(1024 * 1024));
        if (shape.isEmpty() || shape == "mixed")
            megabyteFigures("mixed", mixedReply(1024 * 1024, true));
    }
    if (wanted("reopen"))
        reopenFigures();
    if (groups.contains(QLatin1String("firstopen")))
        firstOpenFigures();
    if (wanted("windows"))
        windowFigures();
    if (wanted("formulas"))
        formulaFigures();
    return 0;
}
