// `velmora chat` end to end, as a separate process against a local server.
//
// BM_VelmoraChat: wall time of one short question answered at once (process
// start, store and settings open, router, request, reply). Target: 150 ms.
//
// BM_VelmoraChatLongReply/<deltas>: a reply of that many deltas, one event per
// send; the command prints every piece as it arrives (to /dev/null here).
// Counter: cpu_us_per_delta, the process's CPU time (user and system) less
// that of a one-delta reply, per delta. Target: the figure at 200,000 within
// 1.2 times the figure at 10,000 (the cost of a delta does not grow with the
// reply).
//
// BM_VelmoraChatTokenDelay/<ms between events>: a reply whose tokens come one
// event per packet, 2 and 10 ms apart, printed by the command to a terminal (a
// pseudo-terminal this program reads, as a terminal emulator does): for each
// token, the time from the server's send to its arrival at the terminal; in
// turns with the floor, a bare epoll and recv loop in C that writes each
// delta's text to the same kind of terminal as it reads it
// (bench/sse_floor_client.c). Counters over all tokens of all rounds:
// delay_p50_ms, delay_p99_ms and delay_max_ms, and floor_delay_p50/p99/max_ms.
// Target: p99 within 2 ms.
//
// Run inside a D-Bus session with a keyring for the figure users see:
//   dbus-run-session -- scripts/with-keyring.sh build/bench/bench_velmora_chat
#include "Foundation/Json.h"
#include "support/ScriptedHttpServer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <stdlib.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "BenchHome.h"
#include "LoopbackStreamServer.h"
#include "Median.h"

using namespace velmora;
using bench::homeIn;
using bench::prepareHome;

namespace {

void BM_VelmoraChat(benchmark::State &state)
{
    QTemporaryDir home;
    const QProcessEnvironment env = homeIn(home);
    test::ScriptedHttpServer server;
    server.setHandler([](const test::RecordedRequest &) {
        return test::HttpScript::sse(
            {R"({"id":"c","object":"chat.completion.chunk","created":1,"model":"m","choices":[{"index":0,"delta":{"content":"Hello!"},"finish_reason":"stop"}]})",
             "[DONE]"});
    });
    prepareHome(env, server.url("/v1").toString());

    for (auto _ : state) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VELMORA_EXECUTABLE), {QStringLiteral("chat"), QStringLiteral("hi")});
        p.waitForFinished(30000);
        if (p.exitCode() != 0 || p.readAllStandardOutput() != "Hello!\n") {
            state.SkipWithError(("velmora chat failed: " + p.readAllStandardError()).constData());
            break;
        }
    }
}
BENCHMARK(BM_VelmoraChat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

// Chunked, one event per send, made while it is sent.
bench::StreamServer::Pieces reply(int deltas)
{
    return bench::chunkedEventStream(
        deltas,
        [](int i) {
            return R"(data: {"id":"c","object":"chat.completion.chunk","created":1,"model":"m","choices":[{"index":0,"delta":{"content":"tok)"
                + std::to_string(i) + R"( "},"finish_reason":null}]})" "\n\n";
        },
        R"(data: {"id":"c","object":"chat.completion.chunk","created":1,"model":"m","choices":[{"index":0,"delta":{},"finish_reason":"stop"}]})" "\n\ndata: [DONE]\n\n");
}

// A process environment as posix_spawn takes it.
class Environment {
public:
    explicit Environment(const QProcessEnvironment &env)
    {
        for (const QString &v : env.toStringList())
            m_vars.push_back(v.toStdString());
        for (std::string &v : m_vars)
            m_pointers.push_back(v.data());
        m_pointers.push_back(nullptr);
    }
    char **pointers() { return m_pointers.data(); }

private:
    std::vector<std::string> m_vars;
    std::vector<char *> m_pointers;
};

// One `velmora chat`; its CPU time in µs, or -1 when it failed.
double chatCpuMicroseconds(const QProcessEnvironment &env)
{
    Environment envp(env);
    std::string program = VELMORA_EXECUTABLE, chat = "chat", text = "hi";
    char *argv[] = {program.data(), chat.data(), text.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.pointers());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

void BM_VelmoraChatLongReply(benchmark::State &state)
{
    const int deltas = int(state.range(0));
    QTemporaryDir home;
    const QProcessEnvironment env = homeIn(home);
    std::atomic<int> replyDeltas{1};
    bench::StreamServer server([&replyDeltas] { return reply(replyDeltas.load()); });
    prepareHome(env, QStringLiteral("http://127.0.0.1:%1/v1").arg(server.port()));

    double baseline = 0, total = 0;
    int runs = 0;
    for (auto _ : state) {
        replyDeltas = 1;
        const double one = chatCpuMicroseconds(env);
        replyDeltas = deltas;
        const double many = chatCpuMicroseconds(env);
        if (one < 0 || many < 0) {
            state.SkipWithError("velmora chat failed");
            return;
        }
        baseline += one;
        total += many;
        ++runs;
    }
    state.counters["cpu_us_per_delta"] = (total - baseline) / runs / deltas;
    state.counters["cpu_ms_one_delta"] = baseline / runs / 1000;
}
BENCHMARK(BM_VelmoraChatLongReply)->Arg(10000)->Arg(100000)->Arg(200000)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

qint64 monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One run of a program on a pseudo-terminal: when each of the tokens "t<i>;"
// arrived there, in monotonic ns (0 for one that never did); false when the
// program failed or a token never came.
bool onTerminal(std::vector<std::string> arguments, const QProcessEnvironment &env, int tokens,
                std::vector<qint64> &arrived)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return false;
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    if (terminal < 0) {
        ::close(master);
        return false;
    }
    Environment envp(env);
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, terminal, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.pointers());
    posix_spawn_file_actions_destroy(&actions);
    ::close(terminal);
    if (spawned != 0) {
        ::close(master);
        return false;
    }
    // Read as a terminal emulator does, noting when each token shows up.
    arrived.assign(size_t(tokens), 0);
    std::string seen;
    int next = 0;
    char buffer[4096];
    while (true) {
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0)
            break; // EIO once the command has ended
        const qint64 now = monotonicNs();
        seen.append(buffer, size_t(n));
        for (size_t at; next < tokens && (at = seen.find("t" + std::to_string(next) + ";")) != std::string::npos;) {
            arrived[size_t(next++)] = now;
            seen.erase(0, at);
        }
    }
    ::close(master);
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && next == tokens;
}

void BM_VelmoraChatTokenDelay(benchmark::State &state)
{
    const auto gap = std::chrono::milliseconds(state.range(0));
    const int tokens = int(std::chrono::seconds(3) / gap);
    QTemporaryDir home;
    const QProcessEnvironment env = homeIn(home);
    // When the server sent each token, just before its send.
    auto sent = std::vector<std::atomic<qint64>>(size_t(tokens));
    bench::StreamServer server([&sent, tokens, gap] {
        return bench::StreamServer::Pieces(
            [&sent, tokens, gap, inner = bench::chunkedEventStream(
                                     tokens,
                                     [](int i) {
                                         return R"(data: {"id":"c","object":"chat.completion.chunk","created":1,"model":"m","choices":[{"index":0,"delta":{"content":"t)"
                                             + std::to_string(i) + R"(; "},"finish_reason":null}]})" "\n\n";
                                     },
                                     R"(data: {"id":"c","object":"chat.completion.chunk","created":1,"model":"m","choices":[{"index":0,"delta":{},"finish_reason":"stop"}]})" "\n\ndata: [DONE]\n\n"),
             next = -1](std::string &piece) mutable {
                if (next >= 0)
                    std::this_thread::sleep_for(gap);
                if (next >= 0 && next < tokens)
                    sent[size_t(next)] = monotonicNs();
                ++next;
                return inner(piece);
            });
    });
    prepareHome(env, QStringLiteral("http://127.0.0.1:%1/v1").arg(server.port()));
    std::vector<double> delays, floorDelays;
    const auto addDelays = [&](const std::vector<qint64> &arrived, std::vector<double> &to) {
        for (int i = 0; i < tokens; ++i)
            to.push_back(double(arrived[size_t(i)] - sent[size_t(i)].load()) / 1e6);
    };
    for (auto _ : state) {
        std::vector<qint64> arrived;
        if (!onTerminal({VELMORA_EXECUTABLE, "chat", "hi"}, env, tokens, arrived)) {
            state.SkipWithError("velmora chat failed or lost tokens");
            return;
        }
        addDelays(arrived, delays);
        // The floor streams twice, and prints the second.
        if (!onTerminal({VELMORA_FLOOR_CLIENT, std::to_string(server.port()), std::to_string(tokens), "print"}, env,
                        tokens, arrived)) {
            state.SkipWithError("the floor failed or lost tokens");
            return;
        }
        addDelays(arrived, floorDelays);
    }
    state.counters["delay_p50_ms"] = bench::quantile(delays, 0.5);
    state.counters["delay_p99_ms"] = bench::quantile(delays, 0.99);
    state.counters["delay_max_ms"] = bench::quantile(delays, 1.0);
    state.counters["floor_delay_p50_ms"] = bench::quantile(floorDelays, 0.5);
    state.counters["floor_delay_p99_ms"] = bench::quantile(floorDelays, 0.99);
    state.counters["floor_delay_max_ms"] = bench::quantile(floorDelays, 1.0);
}
BENCHMARK(BM_VelmoraChatTokenDelay)->Arg(2)->Arg(10)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
