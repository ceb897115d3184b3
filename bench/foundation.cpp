// Line splitter throughput and channel hop cost.
#include "Foundation/LineSplitter.h"
#include "Threading/EventChannel.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>

using namespace velmora;

static void BM_LineSplitterSSE(benchmark::State &state)
{
    // SSE-shaped lines of about 120 bytes, fed in 16 KiB chunks.
    QByteArray body;
    while (body.size() < 4 * 1024 * 1024)
        body += "data: {\"id\":\"x\",\"choices\":[{\"delta\":{\"content\":\"hello world, this is a token\"}}]}\n\n";
    const qsizetype chunk = state.range(0);
    size_t lines = 0;
    for (auto _ : state) {
        LineSplitter splitter;
        for (qsizetype at = 0; at < body.size(); at += chunk)
            splitter.feed(QByteArrayView(body).sliced(at, std::min(chunk, body.size() - at)),
                          [&](QByteArrayView l) { lines += size_t(l.size() > 0); });
        splitter.finish([&](QByteArrayView) { ++lines; });
    }
    benchmark::DoNotOptimize(lines);
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
}
BENCHMARK(BM_LineSplitterSSE)->Arg(16 * 1024)->Arg(1500)->Arg(7);

static QCoro::Task<> consumeAll(EventChannel<int> &channel, int64_t &sum)
{
    while (auto v = co_await channel.next())
        sum += *v;
}

// One producer yields a burst, the consumer coroutine drains it on the event loop.
static void BM_ChannelHop(benchmark::State &state)
{
    const int burst = int(state.range(0));
    int64_t sum = 0;
    for (auto _ : state) {
        auto [channel, producer] = EventChannel<int>::create();
        bool done = false;
        // A named lambda: a coroutine lambda's captures live in the lambda object.
        auto consumer = [&]() -> QCoro::Task<> {
            co_await consumeAll(channel, sum);
            done = true;
        };
        auto task = consumer();
        for (int i = 0; i < burst; ++i)
            producer.yield(i);
        producer.finish();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * burst);
}
BENCHMARK(BM_ChannelHop)->Arg(1)->Arg(64)->Arg(10000);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
