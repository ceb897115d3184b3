// The chat-completions engine's cost per streamed delta.
//
// BM_EngineOverLoopback/<deltas>: a local server (its own thread) streams
// OpenAI-style deltas, one event per send() on a chunked response, the way a
// provider writes them; the client thread runs the whole road a chat takes:
// HttpClient, line splitting, chunk parsing, events, the reducer, and a
// consumer that reads every StreamEvent. Counters: cpu_ns_per_delta (CPU time
// of the client thread only; _best: of the least disturbed stream),
// allocs_per_delta (heap allocations of the client thread per delta over the
// second half of the stream, the steady state).
// Targets: under 1,500 ns and at most 2 allocations per delta.
//
// BM_EnginePeakRss: the same stream of 10,000, 100,000 and 200,000 deltas, each
// in a fresh process of this program, and that process's peak resident size.
// Target: the peak at 200,000 deltas under twice the peak at 10,000 (memory
// tracks the reply's text, a few megabytes, not the number of events).
//
// BM_EngineParseAndReduce: the same lines without the network, parsed and
// reduced on one thread: the engine's own share.
//
//     build/bench/bench_sse_engine
#include "Foundation/LineSplitter.h"
#include "LLMClients/ChatCompletions/ChatCompletionsStreamParser.h"
#include "LLMClients/StreamEventReducer.h"
#include "LLMClients/VendorClients/OpenAICompatibleClient.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "CountingAllocator.h"
#include "LoopbackStreamServer.h"

using namespace velmora;

namespace {

std::string eventPayload(int i)
{
    return R"(data: {"id":"chatcmpl-1","object":"chat.completion.chunk","created":1710000000,"model":"gpt-4o","choices":[{"index":0,"delta":{"content":"tok)"
        + std::to_string(i) + R"("},"finish_reason":null}]})" "\n\n";
}

std::string closingPayload(int deltas)
{
    return R"(data: {"id":"chatcmpl-1","object":"chat.completion.chunk","created":1710000000,"model":"gpt-4o","choices":[{"index":0,"delta":{},"finish_reason":"stop"}],"usage":{"prompt_tokens":9,"completion_tokens":)"
        + std::to_string(deltas) + R"(,"total_tokens":)" + std::to_string(deltas + 9) + "}}\n\ndata: [DONE]\n\n";
}

bench::StreamServer::Pieces eventStream(int deltas)
{
    return bench::chunkedEventStream(deltas, eventPayload, closingPayload(deltas));
}

double threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

struct Run {
    int expected = 0;
    qint64 deltas = 0;
    qint64 allocationsAtHalf = -1;
    qint64 allocationsAtEnd = 0;
    bool finished = false;
    bool failed = false;
};

QCoro::Task<> consume(QCoro::Task<EventChannel<StreamEvent>> call, Run *run)
{
    try {
        EventChannel<StreamEvent> events = co_await std::move(call);
        while (true) {
            std::optional<StreamEvent> event = co_await events.next();
            if (!event)
                break;
            if (event->event.kind() != StreamingEventType::Case::textDelta)
                continue;
            if (++run->deltas == run->expected / 2)
                run->allocationsAtHalf = bench::CountAllocations::count();
        }
    } catch (...) {
        run->failed = true;
    }
    run->allocationsAtEnd = bench::CountAllocations::count();
    run->finished = true;
}

// One whole stream on this thread; false when it failed or lost deltas.
bool streamOnce(OpenAICompatibleClient &client, int deltas, Run &run)
{
    const ChatCompletionsRequest request(QStringLiteral("gpt-4o"), {ChatMessage::user(QStringLiteral("hi"))}, true, 1.0);
    run.expected = deltas;
    consume(client.stream(request), &run);
    while (!run.finished)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return !run.failed && run.deltas == deltas;
}

void BM_EngineOverLoopback(benchmark::State &state)
{
    const int deltas = int(state.range(0));
    bench::StreamServer server([deltas] { return eventStream(deltas); });
    OpenAICompatibleClient client(QStringLiteral("http://127.0.0.1:%1/v1").arg(server.port()), QStringLiteral("k"));

    bench::CountAllocations counting;
    double cpuNs = 0;
    double bestNsPerDelta = 1e12;
    qint64 total = 0;
    qint64 steadyAllocations = 0;
    qint64 steadyDeltas = 0;
    for (auto _ : state) {
        Run run;
        const double before = threadCpuNs();
        if (!streamOnce(client, deltas, run)) {
            state.SkipWithError("the stream failed or lost deltas");
            return;
        }
        const double spent = threadCpuNs() - before;
        cpuNs += spent;
        bestNsPerDelta = std::min(bestNsPerDelta, spent / double(run.deltas));
        total += run.deltas;
        steadyAllocations += run.allocationsAtEnd - run.allocationsAtHalf;
        steadyDeltas += run.deltas - deltas / 2;
    }
    state.counters["cpu_ns_per_delta"] = cpuNs / double(total);
    // The least disturbed stream: on a shared machine the others pay for contention.
    state.counters["cpu_ns_per_delta_best"] = bestNsPerDelta;
    state.counters["allocs_per_delta"] = double(steadyAllocations) / double(steadyDeltas);
    state.SetItemsProcessed(total);
}
// The first stream pays for the connection and for faulting in the pages it touches.
BENCHMARK(BM_EngineOverLoopback)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.5)->MinTime(2.0);

// The child's part: one stream of that many deltas, then its peak resident size in kB on stdout.
int peakRssChild(int deltas)
{
    bench::StreamServer server([deltas] { return eventStream(deltas); });
    OpenAICompatibleClient client(QStringLiteral("http://127.0.0.1:%1/v1").arg(server.port()), QStringLiteral("k"));
    Run run;
    if (!streamOnce(client, deltas, run))
        return 1;
    // VmHWM, not getrusage(): a process started by fork and exec reports the
    // peak of its parent there.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            std::printf("%s\n", line.mid(6).trimmed().split(' ').value(0).constData());
    }
    return 0;
}

void BM_EnginePeakRss(benchmark::State &state)
{
    const int sizes[] = {10000, 100000, 200000};
    double peakMb[3] = {};
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--peak-rss"), QString::number(sizes[i])});
            if (!child.waitForFinished(300000) || child.exitCode() != 0) {
                state.SkipWithError("the measuring process failed");
                return;
            }
            peakMb[i] = std::max(peakMb[i], child.readAllStandardOutput().trimmed().toDouble() / 1024);
        }
    }
    state.counters["peak_rss_mb_10k"] = peakMb[0];
    state.counters["peak_rss_mb_100k"] = peakMb[1];
    state.counters["peak_rss_mb_200k"] = peakMb[2];
    state.counters["ratio_200k_to_10k"] = peakMb[2] / peakMb[0];
}
BENCHMARK(BM_EnginePeakRss)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_EngineParseAndReduce(benchmark::State &state)
{
    constexpr int deltaCount = 100000;
    QByteArray body;
    for (int i = 0; i < deltaCount; ++i)
        body += QByteArray::fromStdString(eventPayload(i));
    body += QByteArray::fromStdString(closingPayload(deltaCount));
    qint64 events = 0;
    for (auto _ : state) {
        StreamEventReducer reducer(QStringLiteral("gpt-4o"));
        ChatCompletionsStreamParser parser([&](StreamingEventType &&event) {
            StreamChunk chunk = reducer.reduce(event);
            benchmark::DoNotOptimize(chunk);
            ++events;
        });
        LineSplitter lines;
        // Network-sized pieces.
        for (qsizetype at = 0; at < body.size(); at += 16384)
            lines.feed(QByteArrayView(body).sliced(at, std::min<qsizetype>(16384, body.size() - at)),
                       [&](QByteArrayView line) { parser.consumeLine(line); });
        parser.finish();
    }
    state.counters["ns_per_delta"] = benchmark::Counter(double(deltaCount) * double(state.iterations()),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(events);
}
BENCHMARK(BM_EngineParseAndReduce)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--peak-rss") == 0)
        return peakRssChild(std::atoi(argv[2]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
