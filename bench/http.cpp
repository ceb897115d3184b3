// The HTTP client's CPU cost per streamed event: a local server thread streams
// 100,000 small SSE events over loopback, the client thread reads them through
// HttpClient and splits them with LineSplitter. The figure that counts is the
// counter cpu_ns_per_event: CPU time of the client thread only
// (CLOCK_THREAD_CPUTIME_ID), divided by the events. Target: under 1500 ns.
//
//     build/bench/bench_http [--benchmark_filter=...]
//
// Measured on the 8-core development VM: 130-190 ns per event when the server
// writes the stream in bulk (the client reads 16 KB at a time); 3-8 us per event
// when the server makes one send() per event and the client wakes for nearly
// every one. That second figure is the kernel's: about three quarters of the
// client thread's CPU is in poll() and recv() on this VM.
#include "Foundation/HttpClient.h"
#include "Foundation/LineSplitter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "LoopbackStreamServer.h"

using namespace velmora;
using velmora::bench::StreamServer;

namespace {

// An OpenAI-style stream of `events` deltas, chunked. Bulk: one chunk per KB,
// written at once. Per event: one chunk and one send() per event, as a server
// that flushes every delta does (the client may still read several at once).
std::vector<std::string> sseResponse(int events, bool perEvent)
{
    std::vector<std::string> body;
    for (int i = 0; i <= events; ++i) {
        std::string event = i == events ? std::string("data: [DONE]\n\n")
                                        : "data: {\"id\":\"chatcmpl-1\",\"choices\":[{\"index\":0,\"delta\":{\"content\":\"tok"
                + std::to_string(i) + "\"}}]}\n\n";
        if (!perEvent && !body.empty() && body.back().size() < 1024)
            body.back() += event;
        else
            body.push_back(std::move(event));
    }
    std::vector<std::string> pieces{"HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n\r\n"};
    std::string bulk;
    char size[32];
    for (const std::string &chunk : body) {
        std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
        std::string framed = size + chunk + "\r\n";
        if (perEvent)
            pieces.push_back(std::move(framed));
        else
            bulk += framed;
    }
    if (perEvent)
        pieces.push_back("0\r\n\r\n");
    else
        pieces.push_back(bulk + "0\r\n\r\n");
    return pieces;
}

double threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

QCoro::Task<qint64> streamEvents(HttpClient &client, QUrl url)
{
    HttpRequest request;
    request.url = std::move(url);
    HttpResponse response = co_await client.send(std::move(request));
    LineSplitter splitter;
    qint64 events = 0;
    while (auto chunk = co_await response.body.next()) {
        splitter.feed(*chunk, [&](QByteArrayView line) {
            if (line.startsWith("data: "))
                ++events;
        });
    }
    co_return events;
}

void BM_HttpSseEvents(benchmark::State &state)
{
    const int events = int(state.range(0));
    StreamServer server(sseResponse(events, state.range(1) != 0));
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/v1/chat/completions").arg(server.port()));
    HttpClient &client = HttpClient::forCurrentThread();
    double cpuNs = 0;
    qint64 seen = 0;
    for (auto _ : state) {
        const double before = threadCpuNs();
        bool done = false;
        qint64 count = 0;
        auto run = [&]() -> QCoro::Task<> {
            count = co_await streamEvents(client, url);
            done = true;
        };
        auto task = run();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        cpuNs += threadCpuNs() - before;
        seen += count;
        if (count != events + 1)
            state.SkipWithError("events were lost");
    }
    const double perEvent = cpuNs / double(seen);
    state.counters["cpu_ns_per_event"] = perEvent;
    state.counters["events"] = double(events);
    state.SetItemsProcessed(seen);
}
// Arguments: events, and 0 = the server writes the stream in bulk, 1 = one send() per event.
BENCHMARK(BM_HttpSseEvents)
    ->ArgNames({"events", "send_per_event"})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
