// One MCP tool call, side by side against server-everything over stdio:
//   ours  — MCPStdioClient (our session and stdio transport)
//   sdk   — the official TypeScript SDK client (bench/mcp_sdk_client.mjs)
//   bare  — a bare JSON-RPC client: blocking reads and writes on the pipes,
//           the server's own floor
// For each: the connect time (start the server, initialize, list the tools),
// and per warm "echo" call the client's own CPU time and the wall time.
// Usage: bench_mcp [CALLS]   (run from the source tree's build folder)

#include "MCPClients/MCPStdioClient.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace velmora;

namespace {

struct Figures {
    double connectMs = 0;
    double cpuUsPerCall = 0;
    double wallUsPerCall = 0;
};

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

QCoro::Task<Figures> ours(int calls)
{
    Figures figures;
    QElapsedTimer timer;
    timer.start();
    MCPStdioClient client(QStringLiteral("node"), {everything(), QStringLiteral("stdio")}, {});
    QCoro::Task<QList<ToolDefinition>> listing = client.listTools();
    co_await listing;
    figures.connectMs = timer.nsecsElapsed() / 1e6;
    const QString arguments = QStringLiteral(R"({"message":"hi"})");
    for (int i = 0; i < 200; ++i) {
        QCoro::Task<QString> warm = client.callTool(QStringLiteral("echo"), arguments);
        co_await warm;
    }
    const double cpu0 = cpuMicroseconds();
    timer.restart();
    for (int i = 0; i < calls; ++i) {
        QCoro::Task<QString> call = client.callTool(QStringLiteral("echo"), arguments);
        co_await call;
    }
    figures.wallUsPerCall = timer.nsecsElapsed() / 1e3 / calls;
    figures.cpuUsPerCall = (cpuMicroseconds() - cpu0) / calls;
    co_return figures;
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

Figures bare(int calls)
{
    Figures figures;
    QElapsedTimer timer;
    timer.start();
    BareClient client;
    client.request(1, "initialize",
                   R"({"protocolVersion":"2025-11-25","capabilities":{},"clientInfo":{"name":"bare","version":"1"}})");
    client.send("{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n");
    client.request(2, "tools/list", "{}");
    figures.connectMs = timer.nsecsElapsed() / 1e6;
    int id = 3;
    const std::string echo = R"({"name":"echo","arguments":{"message":"hi"}})";
    for (int i = 0; i < 200; ++i)
        client.request(id++, "tools/call", echo);
    const double cpu0 = cpuMicroseconds();
    timer.restart();
    for (int i = 0; i < calls; ++i)
        client.request(id++, "tools/call", echo);
    figures.wallUsPerCall = timer.nsecsElapsed() / 1e3 / calls;
    figures.cpuUsPerCall = (cpuMicroseconds() - cpu0) / calls;
    return figures;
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

// Runs the coroutine in a real event loop: the loop sleeps while nothing is
// due, so only the client's own work counts as CPU time.
Figures runInLoop(QCoro::Task<Figures> (*body)(int), int calls)
{
    QEventLoop loop;
    Figures figures;
    auto driver = [&]() -> QCoro::Task<> {
        QCoro::Task<Figures> running = body(calls);
        figures = co_await running;
        loop.quit();
    };
    QCoro::Task<> task = driver();
    loop.exec();
    return figures;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int calls = argc > 1 ? std::atoi(argv[1]) : 2000;
    // "ours" alone: for profiling our side.
    if (argc > 2 && std::string(argv[2]) == "ours") {
        const Figures o = runInLoop(&ours, calls);
        std::printf("ours: connect %.1f ms, wall %.1f us/call, cpu %.1f us/call\n", o.connectMs, o.wallUsPerCall, o.cpuUsPerCall);
        return 0;
    }
    const int rounds = 5;
    std::vector<double> oursConnect, bareConnect, sdkConnect, oursCpu, bareCpu, bareWall, oursWall, sdkCpu, sdkWall;
    // Interleaved rounds, so that a busy moment of the machine hits all three alike.
    for (int round = 0; round < rounds; ++round) {
        const Figures b = bare(calls);
        const Figures o = runInLoop(&ours, calls);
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
        std::printf("round %d: connect ms bare %.1f ours %.1f sdk %.1f | wall us/call bare %.1f ours %.1f sdk %.1f | "
                    "cpu us/call ours %.1f sdk %.1f\n",
                    round + 1, b.connectMs, o.connectMs, s.connectMs, b.wallUsPerCall, o.wallUsPerCall,
                    s.wallUsPerCall, o.cpuUsPerCall, s.cpuUsPerCall);
    }
    std::printf("\nmedians over %d rounds of %d warm echo calls:\n", rounds, calls);
    std::printf("  client CPU per call: ours %.1f us, SDK %.1f us, bare %.1f us (ours/SDK %.3f; target <= 0.1)\n",
                median(oursCpu), median(sdkCpu), median(bareCpu), median(oursCpu) / median(sdkCpu));
    std::printf("  wall per call: ours %.1f us, bare %.1f us, SDK %.1f us (ours/bare %.3f; target <= 1.05)\n",
                median(oursWall), median(bareWall), median(sdkWall), median(oursWall) / median(bareWall));
    std::printf("  connect (start, initialize, list tools): ours %.1f ms, bare %.1f ms, SDK %.1f ms "
                "(ours - bare %.1f ms; target < 10)\n",
                median(oursConnect), median(bareConnect), median(sdkConnect), median(oursConnect) - median(bareConnect));
    return 0;
}
