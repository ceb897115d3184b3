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
// Run inside a D-Bus session with a keyring for the figure users see:
//   dbus-run-session -- scripts/with-keyring.sh build/bench/bench_velmora_chat
#include "Foundation/Json.h"
#include "support/ScriptedHttpServer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchHome.h"
#include "LoopbackStreamServer.h"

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

// One `velmora chat`; its CPU time in µs, or -1 when it failed.
double chatCpuMicroseconds(const QProcessEnvironment &env)
{
    std::vector<std::string> vars;
    for (const QString &v : env.toStringList())
        vars.push_back(v.toStdString());
    std::vector<char *> envp;
    for (std::string &v : vars)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string program = VELMORA_EXECUTABLE, chat = "chat", text = "hi";
    char *argv[] = {program.data(), chat.data(), text.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data());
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
