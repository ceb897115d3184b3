// The three MCP clients against real servers: the pinned npm servers over
// standard input and output, server-sent events and streamable HTTP, a small
// scripted server for the misbehaviours, and the failure table with short
// time-outs.

#include "Foundation/Json.h"
#include "Foundation/HttpClient.h"
#include "MCPClients/MCPError.h"
#include "MCPClients/MCPHttpClient.h"
#include "MCPClients/MCPSseClient.h"
#include "MCPClients/MCPStdioClient.h"
#include "MCPClients/ProcessHelper.h"
#include "MCPClients/SSEClientError.h"

#include "support/Await.h"
#include "support/McpServers.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <barrier>
#include <thread>

using namespace velmora;
using namespace velmora::test;

namespace {

// Connecting allows for node starting on a loaded machine; a test of a
// silent server shortens the bound it waits out.
MCPClientOptions shortTimeouts()
{
    MCPClientOptions options;
    options.connectTimeout = std::chrono::seconds(20);
    // Five seconds are ample for one answer. Tests of the time-out itself lower this to 300 ms;
    // tests that want a failure to come from the answer raise it to 60 s, so that the two cannot
    // be confused.
    options.requestTimeout = std::chrono::seconds(5);
    return options;
}

// One script plays the stdio servers that misbehave; the mode passed after it on the command line
// picks the behaviour.
QString fakeServer()
{
    return McpServers::sourceDir() + QStringLiteral("/tests/MCPClients/fake-mcp-server.mjs");
}

// Nothing has failed yet when this returns: a server that cannot start or answer shows up as an
// exception from the first operation awaited on the client, which is where the tests catch it.
std::unique_ptr<MCPStdioClient> fake(const QString &mode, MCPClientOptions options = shortTimeouts(),
                                     QMap<QString, QString> env = {})
{
    return std::make_unique<MCPStdioClient>(McpServers::nodeProgram(), QStringList{fakeServer(), mode}, std::move(env),
                                            options);
}

// within: how long the test waits before it calls the operation hung.
template<typename E>
QString failureOf(QCoro::Task<QString> task, std::chrono::milliseconds within = std::chrono::seconds(20))
{
    // Just an E is turned into its message. An exception of another type passes through and fails
    // the test, so the template argument checks the kind of failure as well as its text.
    try {
        await(std::move(task), within);
    } catch (const E &e) {
        return e.message();
    }
    // A marker that no expected message equals, so an operation that unexpectedly succeeds shows
    // up as a readable mismatch.
    return QStringLiteral("<no failure>");
}

// The counterpart of failureOf for listTools(), whose task yields a list instead of a string. On a
// fresh client this is the first operation, so connecting and the handshake are covered too.
template<typename E>
QString listingFailureOf(MCPClientProtocol &client, std::chrono::milliseconds within = std::chrono::seconds(20))
{
    try {
        await(client.listTools(), within);
    } catch (const E &e) {
        return e.message();
    }
    return QStringLiteral("<no failure>");
}

// Tests compare this prefix with startsWith where the rest of the message is detail about what
// could not be read.
const QString malformed = QStringLiteral("The MCP server sent a malformed message: ");

bool processIsGone(qint64 pid)
{
    // Signal 0 delivers nothing and just asks whether the process exists. A child that has ended
    // but has not been reaped still exists to kill(), so this turns true once it has been
    // collected as well.
    return ::kill(pid_t(pid), 0) != 0;
}

// Base of the tests that need node and the installed servers. The transport tests further down use
// plain TEST, since their peers are scripted inside this process.
class MCPClientsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // An empty reason means the servers can be run. A skip raised in SetUp keeps the test body
        // from running at all.
        if (const QString reason = McpServers::unavailableReason(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
    }
};

TEST_F(MCPClientsTest, EverythingServerOverStdioListsAndCallsOnOneChild)
{
    MCPStdioClient client(McpServers::nodeProgram(), {McpServers::everything(), QStringLiteral("stdio")}, {});
    // The first operation pays for starting node and for the handshake, hence a longer wait than
    // the calls after it get.
    const auto tools = await(client.listTools(), std::chrono::seconds(30));
    const auto echo = std::find_if(tools.begin(), tools.end(), [](const auto &t) { return t.name == QStringLiteral("echo"); });
    // Must stop the test here: the next lines dereference the iterator.
    ASSERT_NE(echo, tools.end());
    EXPECT_TRUE(echo->description);
    // The schema is held as JSON text, so the property is looked for with its quotes; a bare word
    // could also match inside a description.
    EXPECT_TRUE(echo->parameters && echo->parameters->contains(QStringLiteral("\"message\"")));
    // Read after the listing, when the child is known to run, and compared again after the call
    // below.
    const qint64 pid = client.processId();
    ASSERT_GT(pid, 0);

    EXPECT_EQ(await(client.callTool(QStringLiteral("echo"), QStringLiteral(R"({"message":"hi"})"))), QStringLiteral("Echo: hi"));
    EXPECT_EQ(client.processId(), pid) << "a second operation uses the same child";
}

TEST_F(MCPClientsTest, EverythingServerOverHttpTransports)
{
    for (const QString &transport : {QStringLiteral("sse"), QStringLiteral("streamableHttp")}) {
        SCOPED_TRACE(transport.toStdString());
        HttpMcpServer server(transport);
        ASSERT_TRUE(server.isReady()) << server.error().toStdString();
        // Both transports are driven through the common interface, so the same listing and call
        // must work on either one.
        std::unique_ptr<MCPClientProtocol> client;
        if (transport == QStringLiteral("sse"))
            client = std::make_unique<MCPSseClient>(server.url(QStringLiteral("/sse")), std::nullopt);
        else
            client = std::make_unique<MCPHttpClient>(server.url(QStringLiteral("/mcp")),
                                                     QMap<QString, QString>{{QStringLiteral("X-Trace"), QStringLiteral("1")}});
        const auto tools = await(client->listTools(), std::chrono::seconds(30));
        EXPECT_TRUE(std::any_of(tools.begin(), tools.end(), [](const auto &t) { return t.name == QStringLiteral("echo"); }));
        EXPECT_EQ(await(client->callTool(QStringLiteral("echo"), QStringLiteral(R"({"message":"over http"})"))),
                  QStringLiteral("Echo: over http"));
        // Released while the server is still alive, so a transfer that ends here was ended by the
        // client and not by the server going away.
        client.reset();
        // The client's connections end with it: nothing is left open at the server.
        EXPECT_TRUE(spinUntil([] { return HttpClient::forCurrentThread().activeTransfers() == 0; }));
    }
}

TEST_F(MCPClientsTest, FilesystemServerReadsAFileTheTestMade)
{
    TempDir dir;
    QFile file(dir.filePath(QStringLiteral("note.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("written by the test\n");
    // Closed before the server is asked for it, so the text has left QFile's buffer and another
    // process can read it.
    file.close();
    // Through the login shell's search path, as a configured server is started.
    MCPStdioClient client(QStringLiteral("node"), {McpServers::filesystem(), dir.path()}, {});
    // %1 becomes the absolute path of the file, which lies inside the one folder the server was
    // given on its command line.
    const QString arguments = QStringLiteral(R"({"path":"%1"})").arg(file.fileName());
    EXPECT_EQ(await(client.callTool(QStringLiteral("read_text_file"), arguments), std::chrono::seconds(30)),
              QStringLiteral("written by the test\n"));
    // Outside the allowed folder the server refuses, and that refusal is a failure.
    EXPECT_NE(failureOf<MCPError>(client.callTool(QStringLiteral("read_text_file"), QStringLiteral(R"({"path":"/etc/hostname"})"))),
              QStringLiteral("<no failure>"));
}

TEST_F(MCPClientsTest, MemoryServerGetsTheConfiguredEnvironment)
{
    TempDir dir;
    const QString memoryFile = dir.filePath(QStringLiteral("memory.jsonl"));
    // The third argument adds variables to the child's environment; the server's choice of file is
    // the evidence that they arrived.
    MCPStdioClient client(McpServers::nodeProgram(), {McpServers::memory()},
                          {{QStringLiteral("MEMORY_FILE_PATH"), memoryFile}});
    const QString entities = QStringLiteral(
        R"({"entities":[{"name":"Velmora","entityType":"app","observations":["speaks MCP"]}]})");
    // Awaiting the answer puts the write before the read below; the result text itself does not
    // matter here.
    await(client.callTool(QStringLiteral("create_entities"), entities), std::chrono::seconds(30));
    QFile written(memoryFile);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << "the server wrote where the environment told it";
    EXPECT_TRUE(written.readAll().contains("speaks MCP"));
}

TEST_F(MCPClientsTest, ListsEveryPageAndFlattensResults)
{
    // The fake server spreads its tools over pages; the count of four below holds only if the
    // client follows them to the last.
    auto client = fake(QStringLiteral("normal"));
    const auto tools = await(client->listTools());
    ASSERT_EQ(tools.size(), 4);
    // The property z stands before a, as the server sent it. Passing the schema through a
    // key-sorting type such as QJsonObject would turn the two round and fail this comparison.
    EXPECT_EQ(tools[0].parameters, QStringLiteral(R"({"type":"object","properties":{"z":{"type":"string"},"a":{"type":"number"}}})"));
    EXPECT_EQ(tools[3].name, QStringLiteral("env"));
    // The tool echoes the arguments it received. Absent arguments, and on the next line valid JSON
    // that is not an object ([1]), both reach the server as an empty object.
    EXPECT_EQ(await(client->callTool(QStringLiteral("echo"), std::nullopt)), QStringLiteral("{}"));
    EXPECT_EQ(await(client->callTool(QStringLiteral("echo"), QStringLiteral("[1]"))), QStringLiteral("{}"));
    // Several text parts of one result are joined by a line break.
    EXPECT_EQ(await(client->callTool(QStringLiteral("mixed"), QStringLiteral("{}"))), QStringLiteral("one\ntwo"));
    // A tool that ran and reported an error, and a request the server rejected with a JSON-RPC
    // error (the next check), are both MCPError but keep different wording, the second with its
    // code.
    EXPECT_EQ(failureOf<MCPError>(client->callTool(QStringLiteral("fails"), QStringLiteral("{}"))),
              QStringLiteral("Tool execution failed: it broke"));
    EXPECT_EQ(failureOf<MCPError>(client->callTool(QStringLiteral("nope"), QStringLiteral("{}"))),
              QStringLiteral("MCP error -32602: Unknown tool: nope"));
    // Arguments that do not parse are a DecodingError, not an MCPError: the caller's text is at
    // fault, not the server.
    EXPECT_NE(failureOf<DecodingError>(client->callTool(QStringLiteral("echo"), QStringLiteral("not json"))),
              QStringLiteral("<no failure>"));
    // The child has the user's basics and the login shell's search path.
    EXPECT_EQ(await(client->callTool(QStringLiteral("env"), QStringLiteral(R"({"name":"HOME"})"))), QDir::homePath());
    EXPECT_TRUE(await(client->callTool(QStringLiteral("env"), QStringLiteral(R"({"name":"PATH"})")))
                    .contains(QStringLiteral("/usr/local/bin")));
}

// A quick answer is read on the spot, a slow one through the event loop; an
// answer in a batch, and a request of the server's that carries the call's
// own id last (as answers do), each reach the right place.
TEST_F(MCPClientsTest, AnswersQuickSlowBatchedAndAfterTheServersOwnRequest)
{
    auto client = fake(QStringLiteral("normal"));
    // This first call gets the connection and handshake out of the way, so that the slow call
    // below is measured on a running session.
    ASSERT_EQ(await(client->callTool(QStringLiteral("echo"), QStringLiteral(R"({"a":1})"))), QStringLiteral(R"({"a":1})"));
    QCoro::Task<QString> slow = client->callTool(QStringLiteral("slow"), QStringLiteral("{}"));
    // A QCoro task starts running as soon as it is made. Had the call blocked until its answer,
    // the task would already be finished on return.
    EXPECT_FALSE(slow.isReady()) << "the call waits for a slow answer through the event loop, not on the spot";
    EXPECT_EQ(await(std::move(slow)), QStringLiteral("late"));
    EXPECT_EQ(await(client->callTool(QStringLiteral("echo"), QStringLiteral(R"({"b":2})"))), QStringLiteral(R"({"b":2})"));
    EXPECT_EQ(await(client->callTool(QStringLiteral("batched"), QStringLiteral("{}"))), QStringLiteral("in a batch"));
    // The server's own request carries the same id as the pending call. Taking it for the answer
    // would finish the call with the wrong message; leaving it unanswered would keep the server
    // from going on.
    EXPECT_EQ(await(client->callTool(QStringLiteral("pings-first"), QStringLiteral("{}"))),
              QStringLiteral("after the pong"));
    // One more plain call shows that the exchanges above left the matching of answers to calls
    // intact.
    EXPECT_EQ(await(client->callTool(QStringLiteral("echo"), QStringLiteral(R"({"c":3})"))), QStringLiteral(R"({"c":3})"));
}

// Calls made while others wait on the same server: each gets its own answer,
// whatever order the answers come in and whichever call waited first.
TEST_F(MCPClientsTest, CallsWaitingAtOnceOnOneServerEachGetTheirOwnAnswer)
{
    auto client = fake(QStringLiteral("normal"));
    ASSERT_EQ(await(client->callTool(QStringLiteral("echo"), QStringLiteral(R"({"a":1})"))), QStringLiteral(R"({"a":1})"));
    // Two slow calls wait together, and quick ones made meanwhile are answered before them.
    QCoro::Task<QString> slow = client->callTool(QStringLiteral("slow"), QStringLiteral("{}"));
    // Made while the first slow call is pending and awaited before it, so its answer must get past
    // an older waiter.
    QCoro::Task<QString> quick = client->callTool(QStringLiteral("echo"), QStringLiteral(R"({"b":2})"));
    QCoro::Task<QString> slowToo = client->callTool(QStringLiteral("slow"), QStringLiteral("{}"));
    EXPECT_EQ(await(std::move(quick)), QStringLiteral(R"({"b":2})"));
    // Starts with two slow calls still outstanding, and is awaited only after the first of them
    // has finished.
    QCoro::Task<QString> quickToo = client->callTool(QStringLiteral("echo"), QStringLiteral(R"({"c":3})"));
    EXPECT_EQ(await(std::move(slow)), QStringLiteral("late"));
    // The first call is answered while the second slow one still waits.
    QCoro::Task<QString> afterTheFirst = client->callTool(QStringLiteral("echo"), QStringLiteral(R"({"d":4})"));
    // The awaits run in a different order from the calls on purpose: an answer that arrives before
    // anyone awaits its task must be kept for that task.
    EXPECT_EQ(await(std::move(quickToo)), QStringLiteral(R"({"c":3})"));
    EXPECT_EQ(await(std::move(afterTheFirst)), QStringLiteral(R"({"d":4})"));
    EXPECT_EQ(await(std::move(slowToo)), QStringLiteral("late"));
    // With no call left waiting, the session must still take a new one.
    EXPECT_EQ(await(client->callTool(QStringLiteral("echo"), QStringLiteral(R"({"e":5})"))), QStringLiteral(R"({"e":5})"));
}

// One wait on the spot at a time in the process: a second thread's call,
// made while the first one waits, waits with a bounded poll instead, so a
// slow answer holds neither thread (the watcher cuts short only one read).
TEST_F(MCPClientsTest, TwoThreadsCallingAtOnceAreBothLetGoOfForASlowAnswer)
{
    // Both threads have connected before either makes its slow call, so the two waits really
    // overlap. Without the meeting point, one could be over before the other begins.
    std::barrier together(2);
    std::atomic<int> heldUntilTheAnswer = 0, answered = 0;
    const auto caller = [&] {
        // Each thread makes, uses and drops its own client; the lambda shares just the barrier and
        // the two counters, which are atomic for that reason.
        auto client = fake(QStringLiteral("normal"));
        if (await(client->callTool(QStringLiteral("echo"), QStringLiteral(R"({"a":1})"))) != QStringLiteral(R"({"a":1})"))
            return;
        together.arrive_and_wait();
        QCoro::Task<QString> slow = client->callTool(QStringLiteral("slow"), QStringLiteral("{}"));
        // Looked at before anything is awaited: a task that is already done means that making the
        // call held this thread until the answer came.
        if (slow.isReady())
            ++heldUntilTheAnswer;
        if (await(std::move(slow)) == QStringLiteral("late"))
            ++answered;
    };
    std::unique_ptr<QThread> first(QThread::create(caller)), second(QThread::create(caller));
    first->start();
    second->start();
    // The wait is bounded, so a thread that is held for good fails the test instead of hanging the
    // run.
    ASSERT_TRUE(first->wait(60000));
    ASSERT_TRUE(second->wait(60000));
    // Checked together with the count below: two answers and no held thread. The second number
    // alone would also be 0 if neither thread had got as far as its slow call.
    EXPECT_EQ(answered.load(), 2);
    EXPECT_EQ(heldUntilTheAnswer.load(), 0) << "a call waited on the spot for an answer that came 300 ms later";
}

// The timers of this process that are armed and repeat (interval, not 0).
int repeatingTimers()
{
    int armed = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // A timer's link points at no real path, and QDir::System is the filter that takes in such
    // dangling links.
    for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        // Qt resolves the link's text against its folder and returns a longer path, so the end is
        // compared rather than the whole string.
        if (!QFileInfo(fds.filePath(fd)).symLinkTarget().endsWith(QStringLiteral("[timerfd]")))
            continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + fd);
        // Other threads open and close descriptors meanwhile. One that vanished between the
        // listing and this open is passed over, not treated as an error.
        if (!info.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : info.readAll().split('\n')) {
            // The kernel prints the interval as (seconds, nanoseconds). A line ending in "(0,
            // 5000000)" is a timer repeating every 5 ms and counts; "(0, 0)" is a one-shot or
            // stopped timer and does not.
            if (line.startsWith("it_interval:") && !line.contains("(0, 0)"))
                ++armed;
        }
    }
    return armed;
}

// A quick answer is waited for on the spot with a ticker bounding the wait;
// the ticker runs while such waits come, and stops once they stop, so an idle
// application is not woken hundreds of times a second.
TEST_F(MCPClientsTest, TheTickerOfWaitsOnTheSpotStopsWhenTheCallsDo)
{
    auto client = fake(QStringLiteral("normal"));
    ASSERT_EQ(await(client->callTool(QStringLiteral("echo"), QStringLiteral(R"({"a":1})"))), QStringLiteral(R"({"a":1})"));
    // The calls block this thread while they wait: another one looks.
    for (int burst = 0; burst < 2; ++burst) {
        // The second round shows that the ticker starts again after it has stopped, not just once
        // per process.
        SCOPED_TRACE(burst);
        // calling tells the watcher that no more calls come; ticked lets both sides stop early
        // once the ticker has been seen.
        std::atomic<bool> calling = true, ticked = false;
        std::thread looking([&] {
            while (calling && !ticked) {
                // Exactly one: the waits share a single ticker, and more than one repeating timer
                // would not pass.
                ticked = repeatingTimers() == 1;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        // The watcher samples about once a millisecond and a quick answer may fall between two
        // samples, so up to 2000 calls give it a chance; the loop normally ends long before that.
        for (int call = 0; call < 2000 && !ticked; ++call)
            ASSERT_EQ(await(client->callTool(QStringLiteral("echo"), QStringLiteral(R"({"b":2})"))),
                      QStringLiteral(R"({"b":2})"));
        // Has to come before join(): a watcher that never saw the ticker loops until this flag
        // drops.
        calling = false;
        looking.join();
        EXPECT_TRUE(ticked) << "the quick answers were waited for on the spot";
        // The ticker may run on a little after the last call, so its end is polled for up to five
        // seconds. It also has to be gone before the next round, which would otherwise see the old
        // one.
        EXPECT_TRUE(spinUntil([] { return repeatingTimers() == 0; }, std::chrono::seconds(5)));
    }
}

// A server just started answers its first request once it is up, never
// within a moment: the handshake waits for it through the event loop, so the
// thread that connects (the window's, in the application) is not held by a
// wait on the spot, and the ticker that bounds such waits is not started.
TEST_F(MCPClientsTest, AServerStillStartingIsNotWaitedForOnTheSpot)
{
    // The watcher below counts any repeating timer in the process, so a ticker left by an earlier
    // test has to have stopped first.
    ASSERT_TRUE(spinUntil([] { return repeatingTimers() == 0; }, std::chrono::seconds(5)));
    std::atomic<bool> connecting = true, ticked = false;
    std::thread looking([&] {
        while (connecting && !ticked) {
            // A single sighting is enough to fail, hence "not 0" here where the test above asks
            // for exactly one.
            ticked = repeatingTimers() != 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    MCPStdioClient client(McpServers::nodeProgram(), {McpServers::everything(), QStringLiteral("stdio")}, {});
    // The watch spans the whole of connecting and the listing that follows, not the handshake
    // alone.
    const auto tools = await(client.listTools(), std::chrono::seconds(30));
    connecting = false;
    looking.join();
    EXPECT_FALSE(tools.isEmpty());
    EXPECT_FALSE(ticked) << "the handshake waited on the spot for a server still starting";
}

// The filter takes in pipes, sockets and kernel objects such as timers and process handles, and
// leaves out descriptors open on plain files or folders. The result is good for comparing two
// moments, not as a full count.
int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::NoDotAndDotDot).size());
}

// Every connect opens pipes, a process handle and a second reader of the
// output, and keeps a ticker going while it waits on the spot; an
// application reconnecting its servers for days must give all of them back,
// whether the server went away with its client or ended during the handshake
// (and the client tried again).
TEST_F(MCPClientsTest, ReconnectingLeavesNoDescriptorOpen)
{
    // The server's process id, once it has been told to end.
    const auto connectCallAndDrop = [] {
        auto client = fake(QStringLiteral("normal"));
        EXPECT_EQ(await(client->callTool(QStringLiteral("echo"), QStringLiteral(R"({"a":1})"))), QStringLiteral(R"({"a":1})"));
        // The id is read before the client goes out of scope, and it is the client's destruction
        // that ends the server. The caller can then wait for exactly that process to disappear.
        return client->processId();
    };
    const auto failToConnectTwice = [] {
        // The same client is asked twice, so the second attempt has to start a new child after the
        // first one exited during the handshake.
        auto client = fake(QStringLiteral("exit3"));
        for (int attempt = 0; attempt < 2; ++attempt)
            EXPECT_FALSE(listingFailureOf<MCPError>(*client).isEmpty());
    };
    // Whatever the first connects open for good.
    const qint64 first = connectCallAndDrop();
    failToConnectTwice();
    // The baseline waits until the first server has been reaped. Taken earlier, it would include
    // handles about to be closed, and that higher number could hide a leak of the same size.
    ASSERT_TRUE(spinUntil([first] { return processIsGone(first); }));
    const int before = openDescriptors();
    // A round starts one good server and two that exit, so eight rounds make 24 connects. A single
    // descriptor lost per connect would leave 24 too many, far beyond any chance variation.
    for (int round = 0; round < 8; ++round) {
        connectCallAndDrop();
        failToConnectTwice();
    }
    // The ended servers are reaped in the background, each handle closed then.
    EXPECT_TRUE(spinUntil([before] { return openDescriptors() <= before; }, std::chrono::seconds(10)))
        << openDescriptors() - before << " descriptors more than before the reconnects";
    EXPECT_TRUE(spinUntil([] { return repeatingTimers() == 0; }, std::chrono::seconds(5)))
        << "the ticker of waits on the spot stops once their children are gone";
}

TEST_F(MCPClientsTest, FailureTable)
{
    struct Case {
        const char *name;
        // A factory rather than a ready client, so each client is made under its own trace and is
        // gone before the next case starts.
        std::function<std::unique_ptr<MCPClientProtocol>()> make;
        // Compared as a whole: the wording, including the program's name and the exit code, is
        // part of what is tested.
        QString expected;
    };
    // The method in brackets is the request that was being waited for; here it is the handshake's
    // first one.
    const QString nothingAnswered = QStringLiteral("The MCP server did not answer in time (initialize)");
    const Case cases[] = {
        {"missing program",
         [] { return std::make_unique<MCPStdioClient>(QStringLiteral("velmora-no-such-program"), QStringList{}, QMap<QString, QString>{}, shortTimeouts()); },
         QStringLiteral("MCP initialization failed: failed to start process \"velmora-no-such-program\": it is not on the "
                        "search path")},
        {"missing absolute path",
         [] { return std::make_unique<MCPStdioClient>(QStringLiteral("/no/such/program"), QStringList{}, QMap<QString, QString>{}, shortTimeouts()); },
         QStringLiteral("MCP initialization failed: failed to start process \"/no/such/program\": No such file or "
                        "directory")},
        {"early exit", [] { return std::make_unique<MCPStdioClient>(QStringLiteral("false"), QStringList{}, QMap<QString, QString>{}, shortTimeouts()); },
         QStringLiteral("MCP initialization failed: process exited too early, code: 1")},
        {"exit during the handshake", [] { return fake(QStringLiteral("exit3")); },
         QStringLiteral("MCP initialization failed: process exited too early, code: 3")},
        {"never answers",
         [] {
             MCPClientOptions options = shortTimeouts();
             // Without this the client's 20 s bound would equal the 20 s that listingFailureOf
             // waits, and either could run out first. Half a second lets the client's own failure
             // win clearly.
             options.connectTimeout = std::chrono::milliseconds(500);
             return fake(QStringLiteral("silent"), options);
         },
         nothingAnswered},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto client = c.make();
        EXPECT_EQ(listingFailureOf<MCPError>(*client), c.expected);
    }
}

TEST_F(MCPClientsTest, AStderrFloodDoesNotStallTheServer)
{
    auto client = fake(QStringLiteral("flood"));
    // A pipe that nobody empties blocks its writer once it is full. Getting the complete listing
    // shows that the error output does not hold the server up.
    EXPECT_EQ(await(client->listTools(), std::chrono::seconds(20)).size(), 4);
}

TEST_F(MCPClientsTest, MalformedFramesAreSkippedAndBadAnswersFail)
{
    // Two kinds of bad line with different outcomes: one that cannot be tied to a request is
    // skipped, while one that names a pending call fails that call.
    auto client = fake(QStringLiteral("malformed"));
    EXPECT_EQ(await(client->listTools()).size(), 4) << "a line that is not JSON does not break the session";
    EXPECT_EQ(failureOf<MCPError>(client->callTool(QStringLiteral("echo"), QStringLiteral("{}"))),
              QStringLiteral("The MCP server sent a malformed message: an answer without result or error"));
}

TEST_F(MCPClientsTest, AnAnswerThatIsNotValidJsonFailsTheCallAtOnce)
{
    // The bound is long: the failure must come from the answer, not from waiting it out.
    MCPClientOptions options = shortTimeouts();
    options.requestTimeout = std::chrono::seconds(60);
    for (const char *mode : {"bad-utf8", "surrogate"}) {
        SCOPED_TRACE(mode);
        auto client = fake(QString::fromLatin1(mode), options);
        // The outer wait of 10 s is far below the request bound of 60 s, so a client that merely
        // waited for its time-out could not pass.
        const QString failure = failureOf<MCPError>(client->callTool(QStringLiteral("echo"), QStringLiteral("{}")),
                                                    std::chrono::seconds(10));
        EXPECT_TRUE(failure.startsWith(malformed)) << failure.toStdString();
    }
}

// An answer longer than any a tool server sends fails its call as soon as it
// is too long, not when the call's bound runs out.
TEST_F(MCPClientsTest, AnAnswerOverTheSizeLimitFailsTheCallAtOnce)
{
    MCPClientOptions options = shortTimeouts();
    options.requestTimeout = std::chrono::seconds(60);
    auto client = fake(QStringLiteral("huge"), options);
    // Allows 15 s, more than the test above, because a very large answer has to travel first; it
    // is still well short of the 60 s bound.
    const QString failure =
        failureOf<MCPError>(client->callTool(QStringLiteral("echo"), QStringLiteral("{}")), std::chrono::seconds(15));
    EXPECT_TRUE(failure.startsWith(malformed)) << failure.toStdString();
    // The message must name the limit, which tells this failure apart from an answer that is
    // malformed in some other way.
    EXPECT_TRUE(failure.contains(QLatin1String("64 MB"))) << failure.toStdString();
}

TEST_F(MCPClientsTest, AStdioServerStartFailsWithinItsBoundWhateverTheLoginShellDoes)
{
    TempDir dir;
    const QString shell = dir.filePath(QStringLiteral("slow-login-shell"));
    QFile script(shell);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // exec puts sleep in the place of the shell, so there is one process to end and no child of it
    // is left running.
    script.write("#!/bin/sh\nexec sleep 20\n");
    // Closed before it is run: Linux refuses to execute a file that is still open for writing.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    // Remembers SHELL when constructed, before it is replaced below, and puts it back however the
    // test is left, a failed ASSERT included. Later tests in this process start servers through
    // the real login shell.
    struct RestoreShell {
        QByteArray shell = qgetenv("SHELL");
        ~RestoreShell() { qputenv("SHELL", shell); }
    } restore;
    qputenv("SHELL", shell.toUtf8()); // a shell asked for the first time: its path is not known yet

    MCPClientOptions options = shortTimeouts();
    // Three bounds in clear steps: the client gives up after 0.3 s, the test waits 3 s, the shell
    // would take 20 s. Success within 3 s therefore cannot come from the shell finishing.
    options.connectTimeout = std::chrono::milliseconds(300);
    auto client = fake(QStringLiteral("normal"), options);
    // No server process was running yet, so the message speaks of starting; a server that runs but
    // stays silent is reported as not answering initialize instead.
    EXPECT_EQ(listingFailureOf<MCPError>(*client, std::chrono::seconds(3)),
              QStringLiteral("MCP initialization failed: the server did not start in time"));
}

TEST_F(MCPClientsTest, ARequestWithoutAnswerTimesOutAndTheChildEndsWithTheClient)
{
    MCPClientOptions options = shortTimeouts();
    options.requestTimeout = std::chrono::milliseconds(300);
    auto client = fake(QStringLiteral("no-call"), options);
    // The listing works, so the time-out below belongs to the tool call alone and not to
    // connecting.
    EXPECT_EQ(await(client->listTools()).size(), 4);
    EXPECT_EQ(failureOf<MCPError>(client->callTool(QStringLiteral("echo"), QStringLiteral("{}"))),
              QStringLiteral("The MCP server did not answer in time (tools/call)"));
    const qint64 pid = client->processId();
    // Guards the check below as well: kill() with process id 0 addresses the caller's own process
    // group and would succeed for ever.
    ASSERT_GT(pid, 0);
    // The id was saved first, since the client can no longer be asked for it after this.
    client.reset();
    EXPECT_TRUE(spinUntil([pid] { return processIsGone(pid); }));
}

// Requests that wait together each run out in their own time, the one made
// later too (its time-out comes after the first one's).
TEST_F(MCPClientsTest, RequestsWaitingTogetherEachTimeOut)
{
    MCPClientOptions options = shortTimeouts();
    options.requestTimeout = std::chrono::milliseconds(300);
    auto client = fake(QStringLiteral("no-call"), options);
    EXPECT_EQ(await(client->listTools()).size(), 4);
    QCoro::Task<QString> first = client->callTool(QStringLiteral("echo"), QStringLiteral("{}"));
    // The event loop keeps running during the pause. The first call then runs out about 300 ms
    // after the start and the second at about 450 ms, so one expiry cannot serve for both.
    spinFor(std::chrono::milliseconds(150));
    QCoro::Task<QString> second = client->callTool(QStringLiteral("echo"), QStringLiteral("{}"));
    const QString timedOut = QStringLiteral("The MCP server did not answer in time (tools/call)");
    EXPECT_EQ(failureOf<MCPError>(std::move(first)), timedOut);
    // Fails if handling the first time-out dropped or forgot the later request, which would then
    // wait without end.
    EXPECT_EQ(failureOf<MCPError>(std::move(second)), timedOut);
}

// A scripted event-stream server: the stream names its endpoint, and every
// POSTed request is answered on the stream, spread over several data lines.
class ScriptedSseServer {
public:
    // postAnswer: how every POST is answered (the answers come on the stream).
    explicit ScriptedSseServer(QByteArray endpointEvent, HttpScript postAnswer = HttpScript::text(202, "Accepted"))
    {
        // The event and the POST answer are captured by value because the handler outlives the
        // constructor's parameters; this is captured to open gates on the member server.
        m_server.setHandler([this, endpointEvent, postAnswer](const RecordedRequest &request) -> std::optional<HttpScript> {
            if (request.method == "GET") {
                HttpScript stream;
                // The endpoint goes out first, since the client has nowhere to POST until the
                // stream has named it.
                stream.head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked).body(endpointEvent);
                for (int id = 1; id <= 2; ++id) {
                    // The stream stops here until the POST with this id has arrived, so an answer
                    // cannot overtake its request. For id 1 the gate is "request1", opened by the
                    // POST branch below.
                    stream.waitForGate("request" + QByteArray::number(id));
                    stream.body(answer(id));
                }
                // Nothing in this class opens this gate, so the stream stays open until the client
                // closes it.
                return stream.waitForGate("never");
            }
            const QByteArray body = request.body;
            for (int id = 1; id <= 2; ++id) {
                // The trailing comma keeps "id":1 from matching "id":10. It also means that the id
                // must be written compactly and be followed by another member. A notification has
                // no id and opens no gate.
                if (body.contains("\"id\":" + QByteArray::number(id) + ","))
                    m_server.openGate("request" + QByteArray::number(id));
            }
            return postAnswer;
        });
    }

    QUrl url() const { return m_server.url("/sse"); }
    ScriptedHttpServer &server() { return m_server; }

private:
    // Fixed answers by number: the client counts its requests from 1, so 1 is initialize and 2 is
    // the tool listing. A test that makes a third request gets no answer from this server.
    static QByteArray answer(int id)
    {
        // An event's data lines are joined with line breaks, which JSON allows between tokens. The
        // lines are therefore split between members, never inside a string.
        if (id == 1)
            return "event: message\ndata: {\"jsonrpc\":\"2.0\",\"id\":1,\n"
                   "data: \"result\":{\"protocolVersion\":\"2025-11-25\",\"capabilities\":{},\n"
                   "data: \"serverInfo\":{\"name\":\"scripted\",\"version\":\"1\"}}}\n\n";
        return "event: message\ndata: {\"jsonrpc\":\"2.0\",\"id\":2,\"result\":{\"tools\":[\n"
               "data: {\"name\":\"multi\",\"inputSchema\":{\"type\":\"object\"}}]}}\n\n";
    }

    ScriptedHttpServer m_server;
};

TEST(MCPSseTransportTest, MultiLineMessagesArriveWholeAndTheStreamClosesWithTheClient)
{
    // The endpoint is a relative reference with a query, so the client must resolve it against the
    // stream's address and keep the query.
    ScriptedSseServer peer("event: endpoint\ndata: /messages?session=1\n\n");
    {
        MCPSseClient client(peer.url(), QMap<QString, QString>{{QStringLiteral("Authorization"), QStringLiteral("Bearer t")}},
                            shortTimeouts());
        const auto tools = await(client.listTools());
        ASSERT_EQ(tools.size(), 1);
        EXPECT_EQ(tools[0].name, QStringLiteral("multi"));
    }
    const auto requests = peer.server().requests();
    // Stops the test before the indexing below. Entry 0 is the GET of the stream, entry 1 the
    // first POST.
    ASSERT_GE(requests.size(), 3);
    EXPECT_EQ(requests[1].path, QByteArray("/messages"));
    EXPECT_EQ(requests[1].query, QByteArray("session=1"));
    // Headers configured for the client must go with the POSTs too, not just with the request that
    // opens the stream.
    EXPECT_EQ(requests[1].header("authorization"), QByteArray("Bearer t"));
    // Releasing the client closed the event stream.
    EXPECT_TRUE(spinUntil([&] {
        // The first connection is the one carrying the event stream, because the client opens it
        // before it can POST anything.
        const auto connections = peer.server().connections();
        return !connections.isEmpty() && connections.first().closedByClientAt.has_value();
    }));
}

TEST(MCPSseTransportTest, ForeignAndMissingEndpointsAndRefusedStreamsFail)
{
    struct Case {
        const char *name;
        std::optional<HttpScript> stream;
        QString expected;
    };
    // The three rows fail at different stages: an endpoint that leaves the configured origin, a
    // stream that ends after some other event, and a status that is not the 200 of an event
    // stream.
    const Case cases[] = {
        {"endpoint on another origin",
         HttpScript().head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked)
             .body("event: endpoint\ndata: http://127.0.0.2:9/steal\n\n").waitForGate("never"),
         QStringLiteral("Invalid endpoint URL")},
        {"stream ends first", HttpScript().head(200, {{"Content-Type", "text/event-stream"}}).body("event: ping\ndata: x\n\n"),
         QStringLiteral("Endpoint not received from SSE stream")},
        {"refused", HttpScript::text(201, "created"), QStringLiteral("SSE connection error: HTTP error: 201")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHttpServer server;
        server.enqueue(*c.stream);
        MCPSseClient client(server.url("/sse"), std::nullopt, shortTimeouts());
        // These are SSEClientError, while the time-out in the next test is an MCPError; code that
        // catches one of them does not see the other.
        EXPECT_EQ(listingFailureOf<SSEClientError>(client), c.expected);
        // The one recorded request is the GET. For the foreign endpoint this shows that the client
        // stops before it sends a message.
        EXPECT_EQ(server.requests().size(), 1) << "nothing is POSTed anywhere";
    }
}

TEST(MCPSseTransportTest, AStreamThatNeverNamesItsEndpointTimesOut)
{
    ScriptedHttpServer server;
    // A line that begins with a colon is a comment in an event stream: bytes arrive, but no event.
    // Traffic alone must not count as the endpoint or put off the time-out.
    server.enqueue(HttpScript().head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked)
                       .body(": waiting\n\n").waitForGate("never"));
    MCPClientOptions options = shortTimeouts();
    options.connectTimeout = std::chrono::milliseconds(200);
    MCPSseClient client(server.url("/sse"), std::nullopt, options);
    EXPECT_EQ(listingFailureOf<MCPError>(client), QStringLiteral("MCP initialization failed: the server did not start in time"));
}

// A scripted streamable-HTTP server: initialize and notifications are
// answered as a well-behaved server answers them; every other request, and
// every GET, gets the script the test gives (id: the request's, -1 for a GET).
class ScriptedStreamableServer {
public:
    using Script = std::function<HttpScript(const RecordedRequest &request, qint64 id)>;

    explicit ScriptedStreamableServer(Script script)
    {
        // The script is copied into the handler, but whatever the script itself captured by
        // reference has to outlive this server.
        m_server.setHandler([script](const RecordedRequest &request) -> std::optional<HttpScript> {
            // The client ends its session with DELETE. It is answered here so that a test's script
            // has only its own requests and GETs to deal with.
            if (request.method == "DELETE")
                return HttpScript::text(200, "");
            if (request.method == "GET")
                return script(request, -1);
            const OrderedJson message = json::parseOrdered(request.body);
            // A message without an id is a notification: it is acknowledged with 202 and no body,
            // and is not passed to the script.
            if (!message.contains("id"))
                return HttpScript::text(202, "");
            const qint64 id = message["id"].get<qint64>();
            // The handshake hands out session id s1, which a test below expects to find on the GET
            // that resumes a stream.
            if (message["method"] == "initialize")
                return HttpScript::json(200,
                                        "{\"jsonrpc\":\"2.0\",\"id\":" + QByteArray::number(id)
                                            + R"(,"result":{"protocolVersion":"2025-11-25","capabilities":{"tools":{}},)"
                                            + R"("serverInfo":{"name":"scripted","version":"1"}}})",
                                        {{"Mcp-Session-Id", "s1"}});
            // Initialize has used id 1, so the first request that reaches the script normally
            // carries id 2.
            return script(request, id);
        });
    }

    QUrl url() const { return m_server.url("/mcp"); }
    ScriptedHttpServer &server() { return m_server; }

private:
    ScriptedHttpServer m_server;
};

// The text is inserted as it is, without escaping, so it must already be valid inside a JSON
// string. The tests of malformed answers use this to plant broken escapes and bytes.
QByteArray textAnswer(qint64 id, const QByteArray &text)
{
    return "{\"jsonrpc\":\"2.0\",\"id\":" + QByteArray::number(id) + R"(,"result":{"content":[{"type":"text","text":")"
         + text + "\"}]}}";
}

HttpScript eventStream()
{
    // Chunked framing leaves the length open, so a test can either end the body or hold it at a
    // gate after some events.
    return HttpScript().head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked);
}

TEST(MCPHttpTransportTest, AnAnswerCompletesTheCallAtOnceWhenTheServerHoldsItsStreamOpen)
{
    MCPClientOptions options = shortTimeouts();
    options.requestTimeout = std::chrono::seconds(60);
    {
        SCOPED_TRACE("streamable HTTP: the answer's event stream stays open");
        ScriptedStreamableServer peer([](const RecordedRequest &, qint64 id) {
            return eventStream().body("event: message\ndata: " + textAnswer(id, "held") + "\n\n").waitForGate("never");
        });
        MCPHttpClient client(peer.url(), std::nullopt, options);
        // Five seconds against a request bound of 60: the call has to finish on reading the
        // answer's event, not on the stream's end or on a time-out.
        EXPECT_EQ(await(client.callTool(QStringLiteral("echo"), QStringLiteral("{}")), std::chrono::seconds(5)),
                  QStringLiteral("held"));
        // The held stream is let go of soon after its answer, not at the end of the client.
        EXPECT_TRUE(spinUntil([&] {
            // Every connection must have been closed by the client while the client object still
            // lives. The list cannot be empty here, since a call has just been answered.
            const auto connections = peer.server().connections();
            return std::all_of(connections.begin(), connections.end(),
                               [](const ConnectionRecord &c) { return c.closedByClientAt.has_value(); });
        }, std::chrono::seconds(5)));
    }
    {
        SCOPED_TRACE("server-sent events: the POST's body never ends");
        // The POST gets its status and part of a body that never finishes. The real answer comes
        // on the event stream, so the client must not wait for this body to end.
        ScriptedSseServer peer("event: endpoint\ndata: /messages\n\n",
                               HttpScript().head(202, {}, BodyFraming::Chunked).body("Accepted").waitForGate("never"));
        MCPSseClient client(peer.url(), std::nullopt, options);
        EXPECT_EQ(await(client.listTools(), std::chrono::seconds(5)).size(), 1);
    }
}

TEST(MCPHttpTransportTest, AnAnswerStreamThatEndsEarlyIsResumedOrFailsAtOnce)
{
    MCPClientOptions options = shortTimeouts();
    options.requestTimeout = std::chrono::seconds(60);
    {
        SCOPED_TRACE("resumed from its last event after the retry time");
        ScriptedStreamableServer peer([](const RecordedRequest &request, qint64 id) {
            // An id of 0 or more marks the POSTed call. Its stream gives an event id and a retry
            // time of 100 ms, carries no answer, and then ends.
            if (id >= 0)
                return eventStream().body("id: e1\nretry: 100\ndata: \n\n");
            // The resuming GET has to name the last event it saw. Otherwise it gets a 400, and the
            // call cannot come out as "resumed".
            if (request.header("last-event-id") != QByteArray("e1"))
                return HttpScript::text(400, "no Last-Event-ID");
            // A GET carries no request id, so the answer's is written out: initialize was 1 and
            // the tool call 2.
            return eventStream().body("event: message\nid: e2\ndata: " + textAnswer(2, "resumed") + "\n\n").waitForGate("never");
        });
        MCPHttpClient client(peer.url(), std::nullopt, options);
        EXPECT_EQ(await(client.callTool(QStringLiteral("echo"), QStringLiteral("{}")), std::chrono::seconds(5)),
                  QStringLiteral("resumed"));
        const auto requests = peer.server().requests();
        const auto get = std::find_if(requests.begin(), requests.end(), [](const auto &r) { return r.method == "GET"; });
        ASSERT_NE(get, requests.end());
        // The resuming request belongs to the same session as the call whose answer it fetches.
        EXPECT_EQ(get->header("mcp-session-id"), QByteArray("s1"));
        const auto call = std::find_if(requests.begin(), requests.end(), [](const auto &r) { return r.body.contains("tools/call"); });
        // Measured from the arrival of the POST, which lies before the end of its stream. A client
        // that waits the full 100 ms after that end is therefore always over the bound.
        EXPECT_GE(get->receivedAt - call->receivedAt, std::chrono::milliseconds(100));
    }
    {
        SCOPED_TRACE("ended without an event to resume from");
        ScriptedStreamableServer peer([](const RecordedRequest &, qint64) {
            // A progress notification without an event id: the stream has said something, but
            // there is no place to resume from, so the call fails at once.
            return eventStream().body("event: message\ndata: {\"jsonrpc\":\"2.0\",\"method\":\"notifications/progress\"}\n\n");
        });
        MCPHttpClient client(peer.url(), std::nullopt, options);
        EXPECT_EQ(failureOf<MCPError>(client.callTool(QStringLiteral("echo"), QStringLiteral("{}")), std::chrono::seconds(5)),
                  QStringLiteral("MCP connection closed: the server ended the answer's event stream before the answer"));
    }
    {
        SCOPED_TRACE("every resumed stream ends again at once");
        // The same script serves the POST and each GET, so every stream offers a way to resume and
        // then ends without an answer. The client has to give up after some tries; the 10 ms retry
        // time keeps them short.
        ScriptedStreamableServer peer([](const RecordedRequest &, qint64) { return eventStream().body("id: e\nretry: 10\ndata: \n\n"); });
        MCPHttpClient client(peer.url(), std::nullopt, options);
        // Different wording from the case above: here resuming was possible and was tried, there
        // it was not.
        EXPECT_EQ(failureOf<MCPError>(client.callTool(QStringLiteral("echo"), QStringLiteral("{}")), std::chrono::seconds(5)),
                  QStringLiteral("MCP connection closed: the server's event stream kept ending before the answer"));
    }
}

TEST(MCPHttpTransportTest, AnAnswerThatIsNotValidJsonFailsTheCallAtOnce)
{
    MCPClientOptions options = shortTimeouts();
    options.requestTimeout = std::chrono::seconds(60);
    // First a JSON escape for the first half of a surrogate pair, followed by an ordinary b
    // instead of the second half; then the bytes FF and FE, which occur nowhere in valid UTF-8.
    const QList<std::function<QByteArray(qint64)>> answers = {
        [](qint64 id) { return textAnswer(id, "a\\ud800b"); },
        [](qint64 id) { return textAnswer(id, "a\xff\xfe"); },
    };
    for (const auto &answer : answers) {
        // Two answers in two forms of delivery make four cases, since the JSON body and the event
        // stream reach the client by different routes.
        for (const bool streamed : {false, true}) {
            SCOPED_TRACE(answer(1).left(60).toStdString() + (streamed ? " (event stream)" : " (JSON)"));
            ScriptedStreamableServer peer([&answer, streamed](const RecordedRequest &, qint64 id) {
                // The stream is held open after the bad event, so the failure must come from
                // reading that event and not from the stream ending.
                if (streamed)
                    return eventStream().body("event: message\ndata: " + answer(id) + "\n\n").waitForGate("never");
                return HttpScript::json(200, answer(id));
            });
            MCPHttpClient client(peer.url(), std::nullopt, options);
            const QString failure = failureOf<MCPError>(client.callTool(QStringLiteral("echo"), QStringLiteral("{}")),
                                                        std::chrono::seconds(5));
            EXPECT_TRUE(failure.startsWith(malformed)) << failure.toStdString();
        }
    }
}

TEST(MCPHttpTransportTest, RefusedPostsAndSilentServersFail)
{
    ScriptedHttpServer server;
    server.enqueue(HttpScript::text(500, "broken"));
    MCPHttpClient refused(server.url("/mcp"), std::nullopt, shortTimeouts());
    // The status is reported as it is, without the prefix that other failures to connect carry.
    EXPECT_EQ(listingFailureOf<MCPError>(refused), QStringLiteral("HTTP error: 500"));

    // Queued after the first client has had its answer, so the one server can serve both in turn.
    // This response sends its head and then no event at all.
    server.enqueue(HttpScript().head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked).waitForGate("never"));
    MCPClientOptions options = shortTimeouts();
    options.connectTimeout = std::chrono::milliseconds(300);
    MCPHttpClient silent(server.url("/mcp"), std::nullopt, options);
    // Over streamable HTTP there is no separate start to wait for, so the connect bound running
    // out is reported against the initialize request itself.
    EXPECT_EQ(listingFailureOf<MCPError>(silent), QStringLiteral("The MCP server did not answer in time (initialize)"));
}

} // namespace

namespace {

// The MCP conformance suite's client scenarios, run against our client.
TEST_F(MCPClientsTest, ConformanceSuiteClientScenariosPass)
{
    const QString suite = McpServers::sourceDir() + QStringLiteral("/node_modules/@modelcontextprotocol/conformance/dist/index.js");
    // The suite is an optional install, so its absence skips the test rather than failing it.
    if (!QFile::exists(suite))
        GTEST_SKIP() << "the conformance suite is not installed (run scripts/setup.sh)";
    for (const QString &scenario : {QStringLiteral("initialize"), QStringLiteral("tools_call"), QStringLiteral("sse-retry")}) {
        SCOPED_TRACE(scenario.toStdString());
        QProcess run;
        // Both output channels end up in one text, which the checks below search and print when
        // they fail.
        run.setProcessChannelMode(QProcess::MergedChannels);
        // The suite is the parent here: it starts the client program named by the build's macro,
        // plays the server for one scenario and judges the exchange.
        run.start(McpServers::nodeProgram(), {suite, QStringLiteral("client"), QStringLiteral("--command"),
                                              QStringLiteral(MCP_CONFORMANCE_CLIENT), QStringLiteral("--scenario"), scenario});
        ASSERT_TRUE(run.waitForFinished(60000));
        const QString output = QString::fromUtf8(run.readAll());
        EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
        EXPECT_FALSE(output.contains(QStringLiteral("FAILURE"))) << output.toStdString();
        // The leading space matters: without it "10 failed, 0 warnings" would match too. It also
        // requires the summary line to be present, so a run that stopped early with exit code 0
        // does not pass.
        EXPECT_TRUE(output.contains(QStringLiteral(" 0 failed, 0 warnings"))) << output.toStdString();
    }
}

} // namespace
