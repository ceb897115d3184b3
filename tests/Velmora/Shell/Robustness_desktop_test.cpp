// The real `velmora` program under the virtual X server, driven from outside
// as a user drives it, in the conditions users meet: a long text pasted into
// its window, and the session bus going away under it. Each profile has a
// local chat-completions provider (the scripted server) as its default.
#include "ChatProfile.h"
#include "ChatReply.h"
#include "bench/XDisplayDriver.h"
#include "support/Await.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"
#include "support/XClipboard.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <algorithm>

using namespace std::chrono_literals;
using namespace velmora;
using velmora::bench::XDisplayDriver;
using velmora::test::ScriptedHttpServer;

namespace {

class RobustApp : public ::testing::Test {
protected:
    velmora::test::TempDir home;
    QProcessEnvironment env = velmora::test::profileEnvironment(home);
    ScriptedHttpServer server;
    QProcess app;
    XDisplayDriver display;

    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "runs under Xvfb";
        ASSERT_TRUE(display.connected());
        velmora::test::addChatProvider(env, server.url("/v1").toString());
    }

    void TearDown() override
    {
        if (app.state() != QProcess::NotRunning) {
            app.terminate();
            if (!app.waitForFinished(10000))
                app.kill();
        }
    }

    // Starts the application and gives its window the keyboard: its
    // message field has the focus.
    xcb_window_t start()
    {
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(VELMORA_EXECUTABLE), {});
        if (!app.waitForStarted())
            return 0;
        const QDeadlineTimer deadline(20s);
        std::vector<xcb_window_t> windows;
        while (windows.empty() && !deadline.hasExpired()) {
            QThread::msleep(100);
            windows = display.windowsOf(std::uint32_t(app.processId()));
        }
        if (windows.empty())
            return 0;
        QThread::msleep(1500); // its first frames and its services
        display.focus(windows.front());
        QThread::msleep(500); // the focus taken: keys pressed before it are lost
        return windows.front();
    }

    // The chat requests the server received (no title requests).
    QList<velmora::test::RecordedRequest> chatRequests() const
    {
        QList<velmora::test::RecordedRequest> found;
        for (const auto &request : server.requests()) {
            if (request.path == "/v1/chat/completions" && !request.body.contains("Create a simple and clear title"))
                found.append(request);
        }
        return found;
    }
};

// The longest the window's main thread kept a ping waiting, counting a ping
// still unanswered when the pinging stopped.
double longestStall(const std::vector<XDisplayDriver::Ping> &pings, double pingedFor)
{
    double longest = 0;
    double answeredUntil = 0;
    for (const auto &ping : pings) {
        longest = std::max({longest, ping.delay, (ping.at - answeredUntil) * 1000});
        answeredUntil = ping.at + ping.delay / 1000;
    }
    return std::max(longest, (pingedFor - answeredUntil) * 1000);
}

} // namespace

// 10 MB of log lines pasted into the message field and sent: the field and
// the message's row lay out only what they show, so the window keeps
// answering while the text is pasted, stored, sent and drawn, and the
// request, with the whole text, reaches the server soon after Return. (The
// figures are bench_long_paste's; the bounds here are those a frozen window
// misses by minutes.)
TEST_F(RobustApp, ATenMegabytePasteIsSentWholeWhileTheWindowKeepsAnswering)
{
    QByteArray log;
    for (int i = 0; log.size() < 10 * 1024 * 1024; ++i)
        log += "2024-05-01 12:00:" + QByteArray::number(i % 60).rightJustified(2, '0') + " INFO request "
             + QByteArray::number(i) + " served in 3 ms from cache node eu-7\n";
    server.enqueue(velmora::test::chatReplyOf(QStringLiteral("The log shows no failure.")));
    ASSERT_TRUE(velmora::test::clipboardFromXclip(log));
    const xcb_window_t window = start();
    ASSERT_NE(window, 0u);

    const auto began = std::chrono::steady_clock::now();
    display.startPinging(window, 20ms);
    display.press('v', {XDisplayDriver::kControl});
    QThread::msleep(1500);
    display.press(XDisplayDriver::kReturn);
    const auto sent = std::chrono::steady_clock::now();
    const bool arrived = server.waitForRequests(1, 30s);
    const auto reached = std::chrono::steady_clock::now();
    QThread::msleep(2000); // the row and the reply drawn
    const double pingedFor = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const std::vector<XDisplayDriver::Ping> pings = display.stopPinging();

    ASSERT_TRUE(arrived) << "no request within 30 s of Return";
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(reached - sent).count(), 10000);
    const auto requests = chatRequests();
    // The message's request first (the title's and the icon's follow it).
    ASSERT_FALSE(requests.isEmpty());
    const QByteArray lastLine = log.left(log.size() - 1).mid(log.left(log.size() - 1).lastIndexOf('\n') + 1);
    EXPECT_TRUE(requests.front().body.contains(lastLine)) << "the text to its last line";
    EXPECT_GT(requests.front().body.size(), log.size()) << "the whole text";
    ASSERT_FALSE(pings.empty());
    EXPECT_LT(longestStall(pings, pingedFor), 2000) << pings.size() << " pings";
    EXPECT_EQ(app.state(), QProcess::Running);
}

// The session bus goes away (stopped under a running application): Velmora
// stays, says once on its log what stopped working, and a chat typed after it
// reaches its provider.
TEST_F(RobustApp, TheSessionBusGoingAwayLeavesTheChatsWorking)
{
    velmora::test::TempDir busFolder;
    QFile config(busFolder.filePath(QStringLiteral("session.conf")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                                "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                "<busconfig><type>session</type><listen>unix:tmpdir=%1</listen><auth>EXTERNAL</auth>"
                                "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                     .arg(busFolder.path())
                     .toUtf8());
    config.close();
    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config.fileName(),
                                              QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    ASSERT_TRUE(bus.waitForStarted());
    ASSERT_TRUE(velmora::test::spinUntil([&] { return bus.canReadLine(); }, 10s));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(bus.readLine().trimmed()));
    env.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    server.enqueue(velmora::test::chatReplyOf(QStringLiteral("Still here.")));
    const xcb_window_t window = start();
    ASSERT_NE(window, 0u);

    bus.kill();
    bus.waitForFinished(5000);
    app.waitForFinished(6000);
    ASSERT_EQ(app.state(), QProcess::Running) << "the application ended with the bus: " << app.exitCode();

    // The window says what stopped working, once; Escape closes it.
    display.focus(window);
    QThread::msleep(500);
    display.press(0xff1b);
    QThread::msleep(500);
    display.type("hello after the bus");
    display.press(XDisplayDriver::kReturn);
    ASSERT_TRUE(server.waitForRequests(1, 20s)) << "the chat typed after the bus went away never left";
    EXPECT_TRUE(chatRequests().front().body.contains("hello"));
    EXPECT_EQ(app.state(), QProcess::Running);
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(10000));
    const QString log = QString::fromUtf8(app.readAllStandardError());
    EXPECT_EQ(log.count(QLatin1String("The session bus closed")), 1) << log.toStdString();
}

// A normal start and chat leave no QML warning on the log: no binding loop
// (the message field's text once looped), no attached property that missed
// its item.
TEST_F(RobustApp, ANormalStartAndChatLeaveNoQmlWarningOnTheLog)
{
    server.enqueue(velmora::test::chatReplyOf(QStringLiteral("Hello to you.")));
    const xcb_window_t window = start();
    ASSERT_NE(window, 0u);
    display.type("hello there");
    display.press(XDisplayDriver::kReturn);
    ASSERT_TRUE(server.waitForRequests(1, 20s));
    QThread::msleep(2000); // the reply drawn, the title asked for
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(10000));
    QStringList warnings;
    for (const QString &line : QString::fromUtf8(app.readAllStandardError()).split(u'\n')) {
        if (line.contains(QLatin1String(".qml:")) || line.contains(QLatin1String("Binding loop")))
            warnings << line;
    }
    EXPECT_EQ(warnings, QStringList()) << warnings.join(u'\n').toStdString();
}
