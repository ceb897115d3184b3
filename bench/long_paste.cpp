// A long text pasted into the application's message field and sent, driven
// and measured from outside its process as a user meets it: the text put on
// the X clipboard by xclip, Ctrl+V and Return pressed through XTest in the
// window of a fresh home whose provider is a local server, and every figure
// read from the X server, /proc and the server's side of the socket.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- scripts/with-keyring.sh
//       build/bench/bench_long_paste [MB ...] [ROUNDS] [--program PROGRAM]
//
// For each size (default 1 and 10 MB of log lines), in turns, ROUNDS times
// (default 3): the longest the main thread kept the window manager's ping
// waiting (sent every 10 ms) from the paste until the reply is drawn (and
// before Return, while the text is pasted), how
// long after Return the request (the whole text in it) reached the server,
// and how much resident memory (VmRSS) grew from before the paste to 2 s after
// the reply. Targets: no stall over 100 ms, the request within 1 s, memory a
// few times the text's size. PROGRAM is another build of the application, run
// in the same turns for an A/B comparison; run under no window manager.
#include "ProcessMemory.h"
#include "BenchHome.h"
#include "LoopbackStreamServer.h"
#include "XDisplayDriver.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

using namespace std::chrono_literals;
using velmora::bench::XDisplayDriver;
using velmora::bench::rssOf;
using Clock = std::chrono::steady_clock;

namespace {

QByteArray logOf(int megabytes)
{
    QByteArray log;
    for (int i = 0; log.size() < megabytes * 1024 * 1024; ++i)
        log += "2024-05-01 12:00:" + QByteArray::number(i % 60).rightJustified(2, '0') + " INFO request "
             + QByteArray::number(i) + " served in 3 ms from cache node eu-7\n";
    return log;
}

struct Round {
    double stallMs = -1;
    double pasteStallMs = -1; // before Return: the paste
    double requestMs = -1;
    double rssGrowthMb = -1;
};

Round run(const QString &program, const QByteArray &text)
{
    Round round;
    std::atomic<bool> arrived{false};
    std::atomic<qint64> arrivedAt{0};
    const std::string reply = "data: {\"id\":\"c\",\"object\":\"chat.completion.chunk\",\"created\":1,\"model\":\"m\","
                              "\"choices\":[{\"index\":0,\"delta\":{\"content\":\"Read it.\"},\"finish_reason\":\"stop\"}]}\n\n";
    velmora::bench::StreamServer server([&](const std::string &request) {
        // The first chat request is the message's; the title's and icon's follow.
        if (request.find("/chat/completions") != std::string::npos && !arrived.exchange(true))
            arrivedAt = Clock::now().time_since_epoch().count();
        return velmora::bench::chunkedEventStream(1, [&](int) { return reply; }, "data: [DONE]\n\n");
    });
    QTemporaryDir home;
    QProcessEnvironment env = velmora::bench::homeIn(home);
    velmora::bench::prepareHome(env, QStringLiteral("http://127.0.0.1:%1/v1").arg(server.port()));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("VELMORA_MODEL_CATALOGUE_URL"), QStringLiteral("http://127.0.0.1:9/"));

    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")});
    xclip.write(text);
    xclip.closeWriteChannel();
    xclip.waitForFinished(10000);

    XDisplayDriver display;
    QProcess app;
    app.setProcessEnvironment(env);
    app.setStandardErrorFile(QProcess::nullDevice());
    app.start(program, {});
    if (!app.waitForStarted())
        return round;
    std::vector<xcb_window_t> windows;
    for (int i = 0; i < 200 && windows.empty(); ++i) {
        QThread::msleep(100);
        windows = display.windowsOf(std::uint32_t(app.processId()));
    }
    if (windows.empty())
        return round;
    QThread::msleep(2000);
    display.focus(windows.front());
    QThread::msleep(500);
    const double before = rssOf(app.processId());

    const auto began = Clock::now();
    display.startPinging(windows.front(), 10ms);
    display.press('v', {XDisplayDriver::kControl});
    QThread::msleep(1500);
    const auto sent = Clock::now();
    display.press(XDisplayDriver::kReturn);
    for (int i = 0; i < 600 && !arrived; ++i)
        QThread::msleep(100);
    QThread::msleep(2000);
    const double pingedFor = std::chrono::duration<double>(Clock::now() - began).count();
    const std::vector<XDisplayDriver::Ping> pings = display.stopPinging();
    round.rssGrowthMb = rssOf(app.processId()) - before;
    if (arrived)
        round.requestMs = std::chrono::duration<double, std::milli>(Clock::time_point(Clock::duration(arrivedAt.load())) - sent).count();
    double longest = 0;
    double answeredUntil = 0;
    const double returnAt = std::chrono::duration<double>(sent - began).count();
    round.pasteStallMs = 0;
    for (const auto &ping : pings) {
        const double wait = std::max(ping.delay, (ping.at - answeredUntil) * 1000);
        longest = std::max(longest, wait);
        if (ping.at + ping.delay / 1000 < returnAt)
            round.pasteStallMs = std::max(round.pasteStallMs, wait);
        answeredUntil = ping.at + ping.delay / 1000;
    }
    round.stallMs = std::max(longest, (pingedFor - answeredUntil) * 1000);
    app.terminate();
    if (!app.waitForFinished(10000))
        app.kill();
    return round;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QList<int> sizes;
    int rounds = 3;
    QStringList programs{QStringLiteral(VELMORA_EXECUTABLE)};
    const QStringList args = application.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--program") && i + 1 < args.size())
            programs << args[++i];
        else if (args[i].endsWith(QLatin1String("MB")))
            sizes << args[i].chopped(2).toInt();
        else
            rounds = args[i].toInt();
    }
    if (sizes.isEmpty())
        sizes = {1, 10};
    QFile load(QStringLiteral("/proc/loadavg"));
    if (load.open(QIODevice::ReadOnly))
        std::printf("load: %s", load.readAll().constData());
    for (int r = 1; r <= rounds; ++r) {
        for (const int megabytes : sizes) {
            const QByteArray text = logOf(megabytes);
            for (const QString &program : programs) {
                const Round round = run(program, text);
                std::printf("round %d, %d MB, %s: longest stall %.0f ms (%.0f ms while pasting), request %.0f ms after "
                            "Return, memory +%.0f MB\n",
                            r, megabytes, qPrintable(program == programs.front() ? QStringLiteral("this build") : program),
                            round.stallMs, round.pasteStallMs, round.requestMs, round.rssGrowthMb);
                std::fflush(stdout);
            }
        }
    }
    return 0;
}
