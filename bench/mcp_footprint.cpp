// Not a timing: a driver for callgrind's cache simulation. Warm "echo" calls
// of our client and of a bare client against server-everything, each call
// after the caches are cooled as a server's turn cools them (a sweep over
// 4 MB of data and 64 KB of code), so that the misses inside a call are the
// code and data the call touches: its footprint, which the server's turn
// evicts and which evicts the server's.
//   [FOOTPRINT=bare] valgrind --tool=callgrind --collect-atstart=no --cache-sim=yes --I1=32768,8,64 --D1=32768,8,64 --LL=524288,8,64 \
//       build/bench/bench_mcp_footprint [CALLS]
//   callgrind_annotate callgrind.out.N      (the totals are CALLS calls of one client)
#include "MCPClients/MCPStdioClient.h"

#include <QCoreApplication>
#include <valgrind/callgrind.h>
#include <QEventLoop>

#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velmora;

extern "C" void velmoraBenchCodeSweep();
asm(R"(
    .pushsection .text.velmoraBenchCodeSweep,"ax",@progbits
    .globl velmoraBenchCodeSweep
    .type velmoraBenchCodeSweep,@function
velmoraBenchCodeSweep:
    .rept 16384
    nopl 0(%rax)
    .endr
    ret
    .size velmoraBenchCodeSweep, .-velmoraBenchCodeSweep
    .popsection
)");

namespace {

QString everything()
{
    return QStringLiteral(VELMORA_SOURCE_DIR "/node_modules/@modelcontextprotocol/server-everything/dist/index.js");
}

std::vector<char> sweepData(4 << 20);

__attribute__((noinline)) void cool()
{
    for (size_t i = 0; i < sweepData.size(); i += 64)
        sweepData[i]++;
    velmoraBenchCodeSweep();
}

class Bare {
public:
    Bare()
    {
        int in[2], out[2];
        ::pipe2(in, O_CLOEXEC);
        ::pipe2(out, O_CLOEXEC);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const std::string script = everything().toStdString();
        char *argv[] = {const_cast<char *>("node"), const_cast<char *>(script.c_str()), const_cast<char *>("stdio"), nullptr};
        ::posix_spawnp(&m_pid, "node", &actions, nullptr, argv, environ);
        ::close(in[0]);
        ::close(out[1]);
        m_write = in[1];
        m_read = out[0];
        request(1, "initialize", R"({"protocolVersion":"2025-11-25","capabilities":{},"clientInfo":{"name":"bare","version":"1"}})");
        send("{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n");
        request(2, "tools/list", "{}");
    }
    ~Bare()
    {
        ::close(m_write);
        ::close(m_read);
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    void send(const std::string &text) { [[maybe_unused]] auto n = ::write(m_write, text.data(), text.size()); }
    void request(int id, const std::string &method, const std::string &params)
    {
        send("{\"jsonrpc\":\"2.0\",\"id\":" + std::to_string(id) + ",\"method\":\"" + method + "\",\"params\":" + params + "}\n");
        const std::string a = "\"id\":" + std::to_string(id) + "}", b = "\"id\":" + std::to_string(id) + ",";
        while (true) {
            const auto end = m_buffer.find('\n');
            if (end != std::string::npos) {
                const std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                if (line.find(a) != std::string::npos || line.find(b) != std::string::npos)
                    return;
                continue;
            }
            char chunk[65536];
            const ssize_t n = ::read(m_read, chunk, sizeof chunk);
            if (n <= 0)
                return;
            m_buffer.append(chunk, size_t(n));
        }
    }

private:
    pid_t m_pid = 0;
    int m_write = -1, m_read = -1;
    std::string m_buffer;
};

int bareId = 3;
const std::string echo = R"({"name":"echo","arguments":{"message":"hi"}})";

__attribute__((noinline)) void bareCall(Bare &bare)
{
    bare.request(bareId++, "tools/call", echo);
}

__attribute__((noinline)) QCoro::Task<QString> oursCall(MCPStdioClient &ours, const QString &arguments)
{
    return ours.callTool(QStringLiteral("echo"), arguments);
}

QCoro::Task<> drive(int calls, int warmup)
{
    MCPStdioClient ours(QStringLiteral("node"), {everything(), QStringLiteral("stdio")}, {});
    QCoro::Task<QList<ToolDefinition>> listing = ours.listTools();
    co_await listing;
    Bare bare;
    const QString arguments = QStringLiteral(R"({"message":"hi"})");
    // Which client's calls are counted (FOOTPRINT=bare for the bare one's);
    // both make their calls in turns either way.
    const bool countBare = qgetenv("FOOTPRINT") == "bare";
    for (int i = 0; i < warmup + calls; ++i) {
        const bool measured = i >= warmup;
        if (measured)
            cool();
        if (measured && !countBare)
            CALLGRIND_TOGGLE_COLLECT;
        {
            QCoro::Task<QString> call = oursCall(ours, arguments);
            (void)co_await call;
        }
        if (measured && !countBare)
            CALLGRIND_TOGGLE_COLLECT;
        if (measured)
            cool();
        if (measured && countBare)
            CALLGRIND_TOGGLE_COLLECT;
        bareCall(bare);
        if (measured && countBare)
            CALLGRIND_TOGGLE_COLLECT;
    }
    std::printf("%d calls of each measured after %d\n", calls, warmup);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int calls = argc > 1 ? std::atoi(argv[1]) : 200;
    const int warmup = argc > 2 ? std::atoi(argv[2]) : 300;
    QEventLoop loop;
    auto driver = [&]() -> QCoro::Task<> {
        QCoro::Task<> driving = drive(calls, warmup);
        co_await driving;
        loop.quit();
    };
    QCoro::Task<> task = driver();
    loop.exec();
    return 0;
}
