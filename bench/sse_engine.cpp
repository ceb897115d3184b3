// The chat-completions engine's cost per streamed delta.
//
// BM_EngineOverLoopback: a local server (its own thread) streams 100,000
// OpenAI-style deltas; the client thread runs the whole road a chat takes:
// HttpClient, line splitting, chunk parsing, events, the reducer, and a
// consumer that reads every StreamEvent. Counters: cpu_ns_per_delta (CPU time
// of the client thread only, CLOCK_THREAD_CPUTIME_ID), the peak heap in use
// over the first and over the second half of the stream (sampled at every
// tenth), and reply_kb (the reply text the reducer keeps, which has to grow).
// Target: under 2,000 ns per delta, and a second-half peak no higher than the
// first-half peak plus the reply's growth: what is buffered on the way (bounded
// by the HTTP client's pause threshold of unread bytes) does not grow with the
// length of the stream.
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

#include <malloc.h>

#include <ctime>
#include <string>
#include <vector>

#include "LoopbackStreamServer.h"

using namespace velmora;

namespace {

constexpr int deltaCount = 100000;

QByteArray sseBody(int deltas)
{
    QByteArray body;
    body.reserve(deltas * 170);
    for (int i = 0; i < deltas; ++i) {
        body += R"(data: {"id":"chatcmpl-1","object":"chat.completion.chunk","created":1710000000,"model":"gpt-4o","choices":[{"index":0,"delta":{"content":"tok)";
        body += QByteArray::number(i);
        body += "\"},\"finish_reason\":null}]}\n\n";
    }
    body += R"(data: {"id":"chatcmpl-1","object":"chat.completion.chunk","created":1710000000,"model":"gpt-4o","choices":[{"index":0,"delta":{},"finish_reason":"stop"}],"usage":{"prompt_tokens":9,"completion_tokens":100000,"total_tokens":100009}})";
    body += "\n\ndata: [DONE]\n\n";
    return body;
}

double threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd); // small blocks and mapped ones

}

struct Run {
    qint64 deltas = 0;
    qint64 firstHalfPeak = 0;
    qint64 secondHalfPeak = 0;
    qint64 replyChars = 0;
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
            if (++run->deltas % (deltaCount / 10) == 0) {
                qint64 &peak = run->deltas <= deltaCount / 2 ? run->firstHalfPeak : run->secondHalfPeak;
                peak = std::max(peak, heapInUse());
            }
            run->replyChars = event->result.completed.size();
        }
    } catch (...) {
        run->failed = true;
    }
    run->finished = true;
}

void BM_EngineOverLoopback(benchmark::State &state)
{
    const QByteArray body = sseBody(deltaCount);
    // Framed by length and handed to the kernel as fast as it takes it: the
    // server holds the same bytes all along, so the heap figure is the client's.
    bench::StreamServer server({"HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nContent-Length: "
                                    + std::to_string(body.size()) + "\r\n\r\n",
                                body.toStdString()});
    OpenAICompatibleClient client(QStringLiteral("http://127.0.0.1:%1/v1").arg(server.port()), QStringLiteral("k"));
    const ChatCompletionsRequest request(QStringLiteral("gpt-4o"), {ChatMessage::user(QStringLiteral("hi"))}, true, 1.0);

    double cpuNs = 0;
    qint64 deltas = 0;
    qint64 firstHalfPeak = 0;
    qint64 secondHalfPeak = 0;
    qint64 replyChars = 0;
    for (auto _ : state) {
        Run run;
        const double before = threadCpuNs();
        consume(client.stream(request), &run);
        while (!run.finished)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        cpuNs += threadCpuNs() - before;
        if (run.failed || run.deltas != deltaCount) {
            state.SkipWithError("the stream failed or lost deltas");
            return;
        }
        deltas += run.deltas;
        firstHalfPeak = std::max(firstHalfPeak, run.firstHalfPeak);
        secondHalfPeak = std::max(secondHalfPeak, run.secondHalfPeak);
        replyChars = run.replyChars;
    }
    state.counters["cpu_ns_per_delta"] = cpuNs / double(deltas);
    state.counters["heap_peak_first_half_kb"] = double(firstHalfPeak) / 1024;
    state.counters["heap_peak_second_half_kb"] = double(secondHalfPeak) / 1024;
    state.counters["reply_kb"] = double(replyChars * 2) / 1024;
    state.SetItemsProcessed(deltas);
}
// The first stream pays for the connection and for faulting in the pages it touches.
BENCHMARK(BM_EngineOverLoopback)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.5)->MinTime(1.0);

void BM_EngineParseAndReduce(benchmark::State &state)
{
    const QByteArray body = sseBody(deltaCount);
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
            lines.feed(QByteArrayView(body).sliced(at, std::min<qsizetype>(16384, body.size() - at)), [&](QByteArrayView line) { parser.consumeLine(line); });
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
