// One MCP tool call, side by side against server-everything over stdio:
//   ours  — MCPStdioClient (our session and stdio transport)
//   sdk   — the official TypeScript SDK client (bench/mcp_sdk_client.mjs)
//   bare  — a bare JSON-RPC client: blocking reads and writes on the pipes,
//           the server's own floor
// For each: the connect time (start the server, initialize, list the tools;
// CONNECTS rounds, one connect of each client per round in a rotating order,
// and the verdict the median of the rounds' differences: node's start-up alone
// spreads by tens of milliseconds from one connect to the next on a loaded
// machine, so the median of nine differences still moved by about 8 ms, more
// than the difference itself),
// and per "echo" call the client's own CPU time (its whole process, user and
// kernel), the wall time (the mean, and the median call) and its server's CPU;
// for ours also the heap allocations a call makes. The bare client's server
// gets the environment ours gives its servers. Targets: ours within 1.5
// times the bare client's CPU and 1.1 times its wall time, and a connect at
// most 10 ms longer than the bare client's.
//
// A call is a ping-pong between the client and the server, so the program and
// every server it starts run on one CPU (BENCH_CPU, else the last one this
// process may use): each side then runs as soon as the other waits, instead of
// each call paying for waking an idle CPU, which on a shared machine costs more
// than the client's own work and changes from moment to moment. The
// clients are connected side by side and take turns in batches of 100 calls,
// in a rotating order, so a busy moment weighs on all alike.
//
// On one CPU a call's wall time is the client's CPU plus its server's (and
// whatever else the machine runs there meanwhile), so beside the ratios each
// round shows where the wall time went: the servers' CPU, how long the client
// was ready to run but waited (a late wake-up would show there), the wall
// time spent in neither, and a control, a second bare client with a server
// of its own, whose figures against the first one's show how far two servers
// doing the same work differ on their own.
//
// The first few thousand calls cost the SDK and the servers several times what
// later ones do: their JavaScript is still being compiled. So the first CALLS
// calls are reported on their own, and the warm figures come from ROUNDS rounds
// of CALLS calls each past WARMUP calls; each round's ratios compare figures
// taken at the same moments, and the verdict is the median of the rounds'
// ratios (every round is printed too). A round's wall ratio moves with its
// servers' CPU, which on a loaded machine spreads from one round to the next
// by a quarter either way (the control shows as much between two bare
// clients), so there are 27 rounds: the median of nine ranged from 1.01 to
// 1.16 over twelve runs of the same build at load 9 to 20.
// Usage: bench_mcp [CALLS [ROUNDS [WARMUP [CONNECTS]]]]   (defaults 2000, 27, 10000, 27)

#include "Median.h"
#include "MCPClients/MCPStdioClient.h"
#include "MCPClients/ProcessHelper.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <QCoro/QCoroTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CountingAllocator.h"
#include "MCPBareClient.h"


using namespace velmora;
using bench::median;
using bench::quantile;
using bench::BareClient;
using bench::PipedChild;
using bench::connectBare;
using bench::everything;
using bench::serverEnvironment;

namespace {

// A process's CPU time, user and kernel, over all its threads, from the
// scheduler's nanosecond counts (/proc/PID/stat counts 10 ms ticks, too coarse
// for a batch of calls); with it, how long its threads were ready to run but
// waited for the CPU (a wake-up's delay, or another process running), how many
// times they were put on it, and how many times its main thread was switched
// away from while it could still run.
struct Scheduling {
    double cpu = 0;   // us
    double delay = 0; // us
    double runs = 0;
    double preempted = 0;
    Scheduling operator-(const Scheduling &o) const
    {
        return {cpu - o.cpu, delay - o.delay, runs - o.runs, preempted - o.preempted};
    }
    Scheduling &operator+=(const Scheduling &o)
    {
        cpu += o.cpu, delay += o.delay, runs += o.runs, preempted += o.preempted;
        return *this;
    }
};

Scheduling processScheduling(const QString &process)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(process));
    Scheduling total;
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (stat.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> fields = stat.readAll().trimmed().split(' ');
            total.cpu += fields.value(0).toDouble() / 1e3;
            total.delay += fields.value(1).toDouble() / 1e3;
            total.runs += fields.value(2).toDouble();
        }
    }
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (status.open(QIODevice::ReadOnly)) {
        static constexpr QByteArrayView key = "nonvoluntary_ctxt_switches:";
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith(key))
                total.preempted = line.mid(key.size()).trimmed().toDouble();
    }
    return total;
}

Scheduling processScheduling(pid_t pid)
{
    return processScheduling(QString::number(pid));
}

double cpuMicroseconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec * 1e6 + usage.ru_utime.tv_usec + usage.ru_stime.tv_sec * 1e6 + usage.ru_stime.tv_usec;
}

// Ended and reaped (a zombie still takes signals).
bool processIsGone(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readLine().split(' ').value(0).toDouble() : 0;
}

// The SDK client's process, which makes the calls it is told to and measures them itself.
class SdkClient {
public:
    SdkClient() : m_client({VELMORA_SOURCE_DIR "/bench/mcp_sdk_client.mjs", everything().toStdString()})
    {
        connectMs = field(m_client.readLine(), "connectMs");
    }
    // The SDK's server outlives its client by a few hundred milliseconds (it
    // ends once it notices its input closed), which put its exit inside the
    // next client's connect: it is ended first, and waited for.
    ~SdkClient()
    {
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(m_client.pid()));
        if (!children.open(QIODevice::ReadOnly))
            return;
        std::vector<pid_t> servers;
        for (const QByteArray &server : children.readAll().simplified().split(' '))
            if (const pid_t pid = server.toInt(); pid > 0)
                servers.push_back(pid);
        for (const pid_t server : servers)
            ::kill(server, SIGTERM);
        for (const pid_t server : servers)
            while (!processIsGone(server))
                ::usleep(1000);
    }
    // Makes count calls; their CPU and wall time in microseconds.
    std::pair<double, double> calls(int count)
    {
        m_client.send(std::to_string(count) + "\n");
        const std::string line = m_client.readLine();
        return {field(line, "cpuUs"), field(line, "wallUs")};
    }

    double connectMs = 0;

private:
    static double field(const std::string &line, const char *name)
    {
        return QJsonDocument::fromJson(QByteArray::fromStdString(line)).object().value(QLatin1String(name)).toDouble();
    }

    PipedChild m_client;
};

// One client's figures over some calls: sums, per call once divided.
struct Figures {
    double cpu = 0;
    double wall = 0;
    double serverCpu = 0;
    Scheduling clientScheduling, serverScheduling;
    std::vector<double> latencies; // each call's wall time
    double medianLatency = 0;
};

struct Span {
    // control: a second bare client with a server of its own, whose figures
    // against the first one's show how far two servers doing the same work
    // differ on their own.
    Figures ours, bare, sdk, control;
    int calls = 0;
    double load = 0;

    void finish()
    {
        for (Figures *figures : {&ours, &bare, &sdk, &control}) {
            figures->cpu /= calls;
            figures->wall /= calls;
            figures->serverCpu /= calls;
            for (Scheduling *scheduling : {&figures->clientScheduling, &figures->serverScheduling}) {
                scheduling->cpu /= calls;
                scheduling->delay /= calls;
                scheduling->runs /= calls;
                scheduling->preempted /= calls;
            }
            figures->medianLatency = median(std::move(figures->latencies));
            figures->latencies = {};
        }
    }
    double cpuRatio() const { return ours.cpu / bare.cpu; }
    double sdkCpuRatio() const { return ours.cpu / sdk.cpu; }
    double wallRatio() const { return ours.wall / bare.wall; }
    double latencyRatio() const { return ours.medianLatency / bare.medianLatency; }
    double serverRatio() const { return ours.serverCpu / bare.serverCpu; }
    double controlWallRatio() const { return control.wall / bare.wall; }
    double controlServerRatio() const { return control.serverCpu / bare.serverCpu; }
};

struct Connects {
    double ours = 0, bare = 0, sdk = 0;
    // ours and the bare client: this process's CPU over the connect (ms), and
    // its server's CPU from its start to the end of the listing (ms)
    double oursCpu = 0, bareCpu = 0, oursServer = 0, bareServer = 0;
    // how many times this process's threads were put on the CPU over the
    // connect: each time the server's start-up may lose its turn to another
    // process on a loaded machine
    double oursRuns = 0, bareRuns = 0;
};

struct Run {
    std::vector<Connects> connects;
    Span firstCalls;
    std::vector<Span> rounds;
    double allocationsPerCall = 0; // ours, over the warm rounds
};

MCPStdioClient makeOurs()
{
    return MCPStdioClient(QStringLiteral("node"), {everything(), QStringLiteral("stdio")}, {});
}

// Until the process is gone. Ours ends its server without waiting for it
// (the server is reaped in the background), where the bare client and the
// SDK's wait for theirs: without this, the connect after ours would share the
// CPU with its server's exit.
QCoro::Task<> reaped(pid_t pid)
{
    while (pid > 0 && !processIsGone(pid))
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
}

// The connect times, one of each client in an order that rotates with turn,
// each after the server before it is gone: the first of ours also asks the
// login shell for its PATH, as the application's first server does.
QCoro::Task<Connects> connectOnce(int turn)
{
    Connects result;
    for (int k = 0; k < 3; ++k) {
        QElapsedTimer timer;
        const double cpu0 = cpuMicroseconds();
        const double runs0 = processScheduling(QStringLiteral("self")).runs;
        timer.start();
        switch ((turn + k) % 3) {
        case 0: {
            BareClient bare;
            connectBare(bare);
            result.bare = timer.nsecsElapsed() / 1e6;
            result.bareCpu = (cpuMicroseconds() - cpu0) / 1e3;
            result.bareRuns = processScheduling(QStringLiteral("self")).runs - runs0;
            result.bareServer = processScheduling(bare.pid()).cpu / 1e3;
            break;
        }
        case 1: {
            pid_t server = 0;
            {
                MCPStdioClient ours = makeOurs();
                QCoro::Task<QList<ToolDefinition>> listing = ours.listTools();
                co_await listing;
                result.ours = timer.nsecsElapsed() / 1e6;
                result.oursCpu = (cpuMicroseconds() - cpu0) / 1e3;
                result.oursRuns = processScheduling(QStringLiteral("self")).runs - runs0;
                server = pid_t(ours.processId());
                result.oursServer = processScheduling(server).cpu / 1e3;
            }
            QCoro::Task<> gone = reaped(server);
            co_await gone;
            break;
        }
        case 2:
            result.sdk = SdkClient().connectMs;
            break;
        }
    }
    co_return result;
}

// The three clients connected side by side, each call measured in turns of a
// batch, in a rotating order: the first calls after connecting, then, past a
// warm-up, rounds of warm calls.
QCoro::Task<Run> measure(int calls, int rounds, int warmup, int connectRounds)
{
    constexpr int batch = 100;
    Run run;
    for (int i = 0; i < connectRounds; ++i) {
        QCoro::Task<Connects> connecting = connectOnce(i);
        run.connects.push_back(co_await connecting);
    }

    BareClient bare, control;
    connectBare(bare);
    connectBare(control);
    MCPStdioClient ours = makeOurs();
    QCoro::Task<QList<ToolDefinition>> listing = ours.listTools();
    co_await listing;
    SdkClient sdk;
    const pid_t oursServer = pid_t(ours.processId());

    const QString arguments = QStringLiteral(R"({"message":"hi"})");
    const std::string echo = R"({"name":"echo","arguments":{"message":"hi"}})";
    int id = 3;
    QElapsedTimer timer;
    std::int64_t oursAllocations = 0, oursCalls = 0;
    const bench::CountAllocations counting;
    const auto oursBatch = [&](int count, std::vector<double> &latencies) -> QCoro::Task<> {
        qint64 last = timer.nsecsElapsed();
        for (int i = 0; i < count; ++i) {
            const std::int64_t allocations = bench::CountAllocations::count();
            QCoro::Task<QString> call = ours.callTool(QStringLiteral("echo"), arguments);
            co_await call;
            oursAllocations += bench::CountAllocations::count() - allocations;
            ++oursCalls;
            const qint64 now = timer.nsecsElapsed();
            latencies.push_back((now - last) / 1e3);
            last = now;
        }
    };
    // A batch of calls: the client's figures, and its server's, around it.
    const auto measured = [&](Figures &figures, pid_t server, auto calling) -> QCoro::Task<> {
        const Scheduling client0 = processScheduling(QStringLiteral("self"));
        const Scheduling server0 = processScheduling(server);
        const double cpu0 = cpuMicroseconds();
        timer.restart();
        co_await calling();
        figures.wall += timer.nsecsElapsed() / 1e3;
        figures.cpu += cpuMicroseconds() - cpu0;
        const Scheduling server1 = processScheduling(server);
        figures.serverCpu += server1.cpu - server0.cpu;
        figures.serverScheduling += server1 - server0;
        figures.clientScheduling += processScheduling(QStringLiteral("self")) - client0;
    };
    const auto bareBatch = [&](BareClient &client, int count, std::vector<double> &latencies) -> QCoro::Task<> {
        qint64 last = 0;
        for (int i = 0; i < count; ++i) {
            client.request(id++, "tools/call", echo);
            const qint64 now = timer.nsecsElapsed();
            latencies.push_back((now - last) / 1e3);
            last = now;
        }
        co_return;
    };
    const auto span = [&](int spanCalls) -> QCoro::Task<Span> {
        Span result;
        result.calls = spanCalls;
        const double load0 = loadAverage();
        int turn = 0;
        for (int done = 0; done < spanCalls; done += batch, ++turn) {
            const int count = std::min(batch, spanCalls - done);
            for (int k = 0; k < 4; ++k) {
                switch ((turn + k) % 4) {
                case 0:
                    co_await measured(result.bare, bare.pid(),
                                      [&] { return bareBatch(bare, count, result.bare.latencies); });
                    break;
                case 1:
                    co_await measured(result.ours, oursServer,
                                      [&] { return oursBatch(count, result.ours.latencies); });
                    break;
                case 2: {
                    const auto [cpu, wall] = sdk.calls(count);
                    result.sdk.cpu += cpu;
                    result.sdk.wall += wall;
                    break;
                }
                case 3:
                    co_await measured(result.control, control.pid(),
                                      [&] { return bareBatch(control, count, result.control.latencies); });
                    break;
                }
            }
        }
        result.finish();
        result.load = (load0 + loadAverage()) / 2;
        co_return result;
    };

    QCoro::Task<Span> first = span(calls);
    run.firstCalls = co_await first;
    if (warmup > calls) {
        QCoro::Task<Span> warming = span(warmup - calls);
        co_await warming;
    }
    oursAllocations = oursCalls = 0;
    for (int r = 0; r < rounds; ++r) {
        QCoro::Task<Span> measuring = span(calls);
        run.rounds.push_back(co_await measuring);
    }
    run.allocationsPerCall = double(oursAllocations) / double(std::max<std::int64_t>(1, oursCalls));
    co_return run;
}

// Runs the measurement in a real event loop: the loop sleeps while nothing is
// due, so only the client's own work counts as CPU time.
Run runInLoop(int calls, int rounds, int warmup, int connects)
{
    QEventLoop loop;
    Run result;
    auto driver = [&]() -> QCoro::Task<> {
        QCoro::Task<Run> running = measure(calls, rounds, warmup, connects);
        result = co_await running;
        loop.quit();
    };
    QCoro::Task<> task = driver();
    loop.exec();
    return result;
}

void printSpan(const char *name, const Span &s)
{
    std::printf("%s (load %.1f): ours cpu %.1f wall %.1f (median %.1f) server %.1f | bare cpu %.1f wall %.1f (median "
                "%.1f) server %.1f | sdk cpu %.1f wall %.1f | ours/bare cpu %.3f, wall %.3f (median %.3f); ours/sdk cpu "
                "%.3f\n",
                name, s.load, s.ours.cpu, s.ours.wall, s.ours.medianLatency, s.ours.serverCpu, s.bare.cpu, s.bare.wall,
                s.bare.medianLatency, s.bare.serverCpu, s.sdk.cpu, s.sdk.wall, s.cpuRatio(), s.wallRatio(),
                s.latencyRatio(), s.sdkCpuRatio());
    std::printf("    server cpu ours/bare %.3f; control (a second bare client): wall/bare %.3f, server cpu/bare %.3f | "
                "per call, ours/bare: client ready to run but waiting %.1f/%.1f us, put on the CPU %.2f/%.2f times; "
                "server's main thread switched away from %.2f/%.2f times; wall in neither client nor server "
                "%.1f/%.1f us\n",
                s.serverRatio(), s.controlWallRatio(), s.controlServerRatio(), s.ours.clientScheduling.delay,
                s.bare.clientScheduling.delay, s.ours.clientScheduling.runs, s.bare.clientScheduling.runs,
                s.ours.serverScheduling.preempted, s.bare.serverScheduling.preempted,
                s.ours.wall - s.ours.cpu - s.ours.serverCpu, s.bare.wall - s.bare.cpu - s.bare.serverCpu);
}

// The whole program, and so every server it starts, on one CPU.
int pinToOneCpu()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ::sched_getaffinity(0, sizeof allowed, &allowed);
    int cpu = -1;
    for (int i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &allowed))
            cpu = i;
    if (const char *chosen = std::getenv("BENCH_CPU"))
        cpu = std::atoi(chosen);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    return ::sched_setaffinity(0, sizeof one, &one) == 0 ? cpu : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int calls = argc > 1 ? std::max(100, std::atoi(argv[1])) : 2000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 27;
    const int warmup = argc > 3 ? std::max(0, std::atoi(argv[3])) : 10000;
    const int connects = argc > 4 ? std::max(1, std::atoi(argv[4])) : 27;
    const int cpu = pinToOneCpu();
    std::printf("pinned to CPU %d\n", cpu);
    const Run run = runInLoop(calls, rounds, warmup, connects);

    std::vector<double> oursConnect, bareConnect, sdkConnect, connectDifference, oursConnectCpu, bareConnectCpu,
        oursConnectServer, bareConnectServer, connectLessServer, oursConnectRuns, bareConnectRuns;
    for (const Connects &c : run.connects) {
        oursConnect.push_back(c.ours);
        bareConnect.push_back(c.bare);
        sdkConnect.push_back(c.sdk);
        connectDifference.push_back(c.ours - c.bare);
        oursConnectCpu.push_back(c.oursCpu);
        bareConnectCpu.push_back(c.bareCpu);
        oursConnectServer.push_back(c.oursServer);
        bareConnectServer.push_back(c.bareServer);
        connectLessServer.push_back(c.ours - c.oursServer - (c.bare - c.bareServer));
        oursConnectRuns.push_back(c.oursRuns);
        bareConnectRuns.push_back(c.bareRuns);
        std::printf("connect ms: ours %.1f bare %.1f sdk %.1f | client cpu ours %.2f bare %.2f, put on it %.0f/%.0f times "
                    "| server cpu ours %.1f bare %.1f\n",
                    c.ours, c.bare, c.sdk, c.oursCpu, c.bareCpu, c.oursRuns, c.bareRuns, c.oursServer, c.bareServer);
    }
    std::printf("per call (us): client cpu (its whole process), wall, its server's cpu; load = the 1-minute load "
                "average\n");
    printSpan("first calls", run.firstCalls);
    std::vector<double> oursCpu, bareCpu, sdkCpu, oursWall, bareWall, sdkWall, oursServer, bareServer, cpuRatio,
        sdkCpuRatio, wallRatio, latencyRatio, oursLatency, bareLatency, loads, serverRatio, controlWallRatio,
        controlServerRatio, wallLessServer;
    for (size_t r = 0; r < run.rounds.size(); ++r) {
        const Span &s = run.rounds[r];
        printSpan(("round " + std::to_string(r + 1)).c_str(), s);
        oursCpu.push_back(s.ours.cpu);
        bareCpu.push_back(s.bare.cpu);
        sdkCpu.push_back(s.sdk.cpu);
        oursWall.push_back(s.ours.wall);
        bareWall.push_back(s.bare.wall);
        sdkWall.push_back(s.sdk.wall);
        oursServer.push_back(s.ours.serverCpu);
        bareServer.push_back(s.bare.serverCpu);
        cpuRatio.push_back(s.cpuRatio());
        sdkCpuRatio.push_back(s.sdkCpuRatio());
        wallRatio.push_back(s.wallRatio());
        latencyRatio.push_back(s.latencyRatio());
        oursLatency.push_back(s.ours.medianLatency);
        bareLatency.push_back(s.bare.medianLatency);
        loads.push_back(s.load);
        serverRatio.push_back(s.serverRatio());
        controlWallRatio.push_back(s.controlWallRatio());
        controlServerRatio.push_back(s.controlServerRatio());
        wallLessServer.push_back((s.ours.wall - s.ours.serverCpu + s.bare.serverCpu) / s.bare.wall);
    }
    const auto [lowLoad, highLoad] = std::minmax_element(loads.begin(), loads.end());
    std::printf("\nfirst %d calls after connecting (the SDK's and the servers' code still being compiled): ours/bare "
                "cpu %.3f, wall %.3f (median call %.3f); ours/SDK cpu %.3f\n",
                calls, run.firstCalls.cpuRatio(), run.firstCalls.wallRatio(), run.firstCalls.latencyRatio(),
                run.firstCalls.sdkCpuRatio());
    std::printf("warm calls, medians over %d rounds of %d calls per client after %d calls (load %.1f to %.1f):\n",
                rounds, calls, std::max(warmup, calls), *lowLoad, *highLoad);
    std::printf("  client CPU per call: ours %.1f us, bare %.1f us, SDK %.1f us; ours/bare per round %.3f "
                "(target <= 1.5), ours/SDK %.3f\n",
                median(oursCpu), median(bareCpu), median(sdkCpu), median(cpuRatio), median(sdkCpuRatio));
    std::printf("  wall per call: ours %.1f us, bare %.1f us, SDK %.1f us; ours/bare per round %.3f (quartiles %.3f to "
                "%.3f; target <= 1.1)\n",
                median(oursWall), median(bareWall), median(sdkWall), median(wallRatio), quantile(wallRatio, 0.25),
                quantile(wallRatio, 0.75));
    std::printf("  median call: ours %.1f us, bare %.1f us; ours/bare per round %.3f\n", median(oursLatency),
                median(bareLatency), median(latencyRatio));
    std::printf("  server CPU per call: serving ours %.1f us, serving bare %.1f us\n", median(oursServer),
                median(bareServer));
    const auto [lowControl, highControl] = std::minmax_element(controlWallRatio.begin(), controlWallRatio.end());
    std::printf("  the servers' own spread: server CPU ours/bare per round %.3f; the control, a second bare client "
                "with its own server: wall control/bare per round %.3f (%.3f to %.3f), its server/bare's %.3f; ours/bare "
                "wall with the servers' difference taken out %.3f\n",
                median(serverRatio), median(controlWallRatio), *lowControl, *highControl, median(controlServerRatio),
                median(wallLessServer));
    std::printf("  heap allocations per call, ours: %.1f\n", run.allocationsPerCall);
    std::printf("  connect (start, initialize, list tools): ours %.1f ms, bare %.1f ms, SDK %.1f ms "
                "(ours - bare per round %.1f ms, quartiles %.1f to %.1f, over %zu rounds; target <= 10); ours' first, "
                "which also asks the login shell for its PATH, %.1f ms\n",
                median(oursConnect), median(bareConnect), median(sdkConnect), median(connectDifference),
                quantile(connectDifference, 0.25), quantile(connectDifference, 0.75), connectDifference.size(),
                run.connects.empty() ? 0.0 : run.connects.front().ours);
    std::printf("    this process's CPU over a connect: ours %.2f ms, bare %.2f ms, put on it %.0f and %.0f times; the "
                "server's CPU to the end of its listing: serving ours %.1f ms, serving bare %.1f ms; ours - bare with the "
                "servers' CPU taken out, per round %.1f ms\n",
                median(oursConnectCpu), median(bareConnectCpu), median(oursConnectRuns), median(bareConnectRuns),
                median(oursConnectServer), median(bareConnectServer), median(connectLessServer));
    return 0;
}
