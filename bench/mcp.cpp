// One MCP tool call, side by side against server-everything over stdio:
//   ours  — MCPStdioClient (our session and stdio transport)
//   sdk   — the official TypeScript SDK client (bench/mcp_sdk_client.mjs)
//   bare  — a bare JSON-RPC client: blocking reads and writes on the pipes,
//           the server's own floor
// For each: the connect time (start the server, initialize, list the tools),
// and per warm "echo" call the client's own CPU time and the wall time.
//
// A call is a ping-pong between the client and the server, so the program and
// every server it starts run on one CPU (BENCH_CPU, else the last one this
// process may use): each side then runs as soon as the other waits, instead of
// each call paying for waking an idle CPU, which on a shared machine costs more
// than the client's own work and changes from moment to moment. Ours and the
// bare client are connected side by side and take turns in batches of 100
// calls, so a busy moment weighs on both alike; the SDK runs between rounds.
// Usage: bench_mcp [CALLS]   (run from the source tree's build folder)

#include "Median.h"
#include "MCPClients/MCPStdioClient.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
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

extern char **environ;

using namespace velmora;
using bench::median;

namespace {

struct Figures {
    double connectMs = 0;
    double cpuUsPerCall = 0;
    double wallUsPerCall = 0;
    double serverCpuUsPerCall = 0;
};

// A child's CPU time, user and kernel, from /proc.
double processCpuMicroseconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? (fields[11].toDouble() + fields[12].toDouble()) * 1e6 / double(::sysconf(_SC_CLK_TCK)) : 0;
}

double cpuMicroseconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec * 1e6 + usage.ru_utime.tv_usec + usage.ru_stime.tv_sec * 1e6 + usage.ru_stime.tv_usec;
}

QString everything()
{
    return QStringLiteral(VELMORA_SOURCE_DIR "/node_modules/@modelcontextprotocol/server-everything/dist/index.js");
}

// The bare client: posix_spawn, one line out, read lines until the answer.
class BareClient {
public:
    BareClient()
    {
        int in[2], out[2];
        ::pipe(in);
        ::pipe(out);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string script = everything().toStdString();
        const std::string node = QStandardPaths::findExecutable(QStringLiteral("node")).toStdString();
        char *argv[] = {const_cast<char *>(node.c_str()), const_cast<char *>(script.c_str()), const_cast<char *>("stdio"), nullptr};
        ::posix_spawn(&m_pid, node.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_write = in[1];
        m_read = out[0];
    }
    ~BareClient()
    {
        ::close(m_write);
        ::close(m_read);
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }

    void request(int id, const std::string &method, const std::string &params)
    {
        send("{\"jsonrpc\":\"2.0\",\"id\":" + std::to_string(id) + ",\"method\":\"" + method + "\",\"params\":" + params + "}\n");
        const std::string a = "\"id\":" + std::to_string(id) + "}", b = "\"id\":" + std::to_string(id) + ",";
        while (true) {
            const std::string line = readLine();
            if (line.find(a) != std::string::npos || line.find(b) != std::string::npos)
                return;
        }
    }
    void send(const std::string &text) { ::write(m_write, text.data(), text.size()); }
    pid_t pid() const { return m_pid; }

private:
    std::string readLine()
    {
        while (true) {
            const auto end = m_buffer.find('\n');
            if (end != std::string::npos) {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                return line;
            }
            char chunk[65536];
            const ssize_t n = ::read(m_read, chunk, sizeof chunk);
            if (n <= 0)
                return {};
            m_buffer.append(chunk, size_t(n));
        }
    }

    pid_t m_pid = 0;
    int m_write = -1;
    int m_read = -1;
    std::string m_buffer;
};

// Ours and the bare client side by side: both connected, then warm calls in
// turns of a batch each.
struct SideBySide {
    Figures ours;
    Figures bare;
};

QCoro::Task<SideBySide> sideBySide(int calls)
{
    constexpr int batch = 100;
    SideBySide result;
    QElapsedTimer timer;
    timer.start();
    BareClient bare;
    bare.request(1, "initialize",
                 R"({"protocolVersion":"2025-11-25","capabilities":{},"clientInfo":{"name":"bare","version":"1"}})");
    bare.send("{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n");
    bare.request(2, "tools/list", "{}");
    result.bare.connectMs = timer.nsecsElapsed() / 1e6;

    timer.restart();
    MCPStdioClient ours(QStringLiteral("node"), {everything(), QStringLiteral("stdio")}, {});
    QCoro::Task<QList<ToolDefinition>> listing = ours.listTools();
    co_await listing;
    result.ours.connectMs = timer.nsecsElapsed() / 1e6;

    const QString arguments = QStringLiteral(R"({"message":"hi"})");
    const std::string echo = R"({"name":"echo","arguments":{"message":"hi"}})";
    int id = 3;
    const auto oursBatch = [&](int count) -> QCoro::Task<> {
        for (int i = 0; i < count; ++i) {
            QCoro::Task<QString> call = ours.callTool(QStringLiteral("echo"), arguments);
            co_await call;
        }
    };
    // Warm both: the server's JIT and each client's first allocations.
    for (int i = 0; i < 200; ++i)
        bare.request(id++, "tools/call", echo);
    co_await oursBatch(200);

    double oursCpu = 0, oursWall = 0, bareCpu = 0, bareWall = 0;
    const double bareServer0 = processCpuMicroseconds(bare.pid()), oursServer0 = processCpuMicroseconds(ours.processId());
    for (int done = 0; done < calls; done += batch) {
        const int count = std::min(batch, calls - done);
        double cpu0 = cpuMicroseconds();
        timer.restart();
        for (int i = 0; i < count; ++i)
            bare.request(id++, "tools/call", echo);
        bareWall += timer.nsecsElapsed() / 1e3;
        bareCpu += cpuMicroseconds() - cpu0;

        cpu0 = cpuMicroseconds();
        timer.restart();
        co_await oursBatch(count);
        oursWall += timer.nsecsElapsed() / 1e3;
        oursCpu += cpuMicroseconds() - cpu0;
    }
    result.bare.serverCpuUsPerCall = (processCpuMicroseconds(bare.pid()) - bareServer0) / calls;
    result.ours.serverCpuUsPerCall = (processCpuMicroseconds(ours.processId()) - oursServer0) / calls;
    result.bare.cpuUsPerCall = bareCpu / calls;
    result.bare.wallUsPerCall = bareWall / calls;
    result.ours.cpuUsPerCall = oursCpu / calls;
    result.ours.wallUsPerCall = oursWall / calls;
    co_return result;
}

Figures sdk(int calls)
{
    QProcess node;
    node.start(QStringLiteral("node"), {QStringLiteral(VELMORA_SOURCE_DIR "/bench/mcp_sdk_client.mjs"), everything(),
                                        QString::number(calls)});
    node.waitForFinished(600000);
    const QByteArray line = node.readAllStandardOutput().trimmed();
    Figures figures;
    std::sscanf(line.constData(), "{\"connectMs\":%lf,\"cpuUsPerCall\":%lf,\"wallUsPerCall\":%lf}", &figures.connectMs,
                &figures.cpuUsPerCall, &figures.wallUsPerCall);
    return figures;
}

// Runs a coroutine in a real event loop: the loop sleeps while nothing is
// due, so only the client's own work counts as CPU time.
template<typename T>
T runInLoop(QCoro::Task<T> (*body)(int), int calls)
{
    QEventLoop loop;
    T result;
    auto driver = [&]() -> QCoro::Task<> {
        QCoro::Task<T> running = body(calls);
        result = co_await running;
        loop.quit();
    };
    QCoro::Task<> task = driver();
    loop.exec();
    return result;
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
    const int calls = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int cpu = pinToOneCpu();
    std::printf("pinned to CPU %d\n", cpu);
    // "ours" alone: for profiling our side.
    if (argc > 2 && std::string(argv[2]) == "ours") {
        const SideBySide o = runInLoop(&sideBySide, calls);
        std::printf("ours: connect %.1f ms, wall %.1f us/call, cpu %.1f us/call, its server's cpu %.1f us/call\n",
                    o.ours.connectMs, o.ours.wallUsPerCall, o.ours.cpuUsPerCall, o.ours.serverCpuUsPerCall);
        return 0;
    }
    const int rounds = 7;
    std::vector<double> oursConnect, bareConnect, sdkConnect, oursCpu, bareCpu, bareWall, oursWall, sdkCpu, sdkWall,
        wallRatio, cpuRatio;
    for (int round = 0; round < rounds; ++round) {
        const SideBySide pair = runInLoop(&sideBySide, calls);
        const Figures &b = pair.bare, &o = pair.ours;
        const Figures s = sdk(calls);
        bareConnect.push_back(b.connectMs);
        oursConnect.push_back(o.connectMs);
        sdkConnect.push_back(s.connectMs);
        bareWall.push_back(b.wallUsPerCall);
        bareCpu.push_back(b.cpuUsPerCall);
        oursWall.push_back(o.wallUsPerCall);
        oursCpu.push_back(o.cpuUsPerCall);
        sdkCpu.push_back(s.cpuUsPerCall);
        sdkWall.push_back(s.wallUsPerCall);
        wallRatio.push_back(o.wallUsPerCall / b.wallUsPerCall);
        cpuRatio.push_back(o.cpuUsPerCall / s.cpuUsPerCall);
        std::printf("round %d: connect ms bare %.1f ours %.1f sdk %.1f | wall us/call bare %.1f ours %.1f sdk %.1f | "
                    "cpu us/call bare %.1f ours %.1f sdk %.1f | server cpu us/call with bare %.1f with ours %.1f\n",
                    round + 1, b.connectMs, o.connectMs, s.connectMs, b.wallUsPerCall, o.wallUsPerCall,
                    s.wallUsPerCall, b.cpuUsPerCall, o.cpuUsPerCall, s.cpuUsPerCall, b.serverCpuUsPerCall,
                    o.serverCpuUsPerCall);
        std::fflush(stdout);
    }
    std::printf("\nmedians over %d rounds of %d warm echo calls:\n", rounds, calls);
    std::printf("  client CPU per call: ours %.1f us, SDK %.1f us, bare %.1f us (ours/SDK %.3f; target <= 0.1)\n",
                median(oursCpu), median(sdkCpu), median(bareCpu), median(cpuRatio));
    std::printf("  wall per call: ours %.1f us, bare %.1f us, SDK %.1f us (ours/bare %.3f; target <= 1.05)\n",
                median(oursWall), median(bareWall), median(sdkWall), median(wallRatio));
    std::printf("  connect (start, initialize, list tools): ours %.1f ms, bare %.1f ms, SDK %.1f ms "
                "(ours - bare %.1f ms; target < 10)\n",
                median(oursConnect), median(bareConnect), median(sdkConnect), median(oursConnect) - median(bareConnect));
    return 0;
}
