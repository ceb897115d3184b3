// CPU per streamed delta of the native protocols next to the chat-completions
// engine, each over the whole road a chat takes: a local server (its own
// thread) writes one event per send() on a chunked response; the client
// thread runs HttpClient, line splitting, the protocol's event decoding and
// mapping, the reducer, and a consumer that reads every StreamEvent.
//
// BM_StreamOverLoopback/<protocol>: 0 chat completions, 1 Claude Messages,
// 2 Gemini generateContent. Counter: cpu_ns_per_delta (client thread only).
// Target: Claude and Gemini within 1.5 times the chat-completions figure.
//
//     build/bench/bench_native_streams
#include "LLMClients/NativeClients/ClaudeLLMClient.h"
#include "LLMClients/NativeClients/GeminiChatClient.h"
#include "LLMClients/VendorClients/OpenAICompatibleClient.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <ctime>
#include <memory>
#include <string>

#include "LoopbackStreamServer.h"

using namespace velmora;

namespace {

// One response carries this many text events, so the cost of opening the request is spread thin.
// It is also the least number of deltas a run must count to be accepted.
constexpr int deltaCount = 100000;

// The order is fixed by the benchmark's arguments: state.range(0) is cast straight to this type,
// so 1 must stay claude.
enum Protocol { chatCompletions, claude, gemini };

std::string chatDelta(int i)
{
    return R"(data: {"id":"chatcmpl-1","object":"chat.completion.chunk","created":1710000000,"model":"gpt-4o","choices":[{"index":0,"delta":{"content":"tok)"
        + std::to_string(i) + R"("},"finish_reason":null}]})" "\n\n";
}

std::string claudeDelta(int i)
{
    std::string event;
    // Index 0 puts the two opening events in the same string, yet still holds a single text delta,
    // so counting one delta per index holds for it too.
    if (i == 0)
        event = "event: message_start\ndata: {\"type\":\"message_start\",\"message\":{\"id\":\"m\",\"type\":\"message\",\"role\":\"assistant\","
                "\"model\":\"claude-sonnet-4-5\",\"content\":[],\"usage\":{\"input_tokens\":9,\"output_tokens\":1}}}\n\n"
                "event: content_block_start\ndata: {\"type\":\"content_block_start\",\"index\":0,\"content_block\":{\"type\":\"text\",\"text\":\"\"}}\n\n";
    // The line break inside the raw string separates the event line from its data line; indenting
    // or joining the two would change what is sent.
    return event + R"(event: content_block_delta
data: {"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"tok)"
           + std::to_string(i) + "\"}}\n\n";
}

std::string geminiDelta(int i)
{
    return R"(data: {"candidates":[{"content":{"role":"model","parts":[{"text":"tok)" + std::to_string(i)
        + R"("}]},"index":0}],"modelVersion":"gemini-2.5-flash"})" "\r\n\r\n";
}

// Gemini's last event carries text of its own (".") beside the finish reason, so a Gemini run may
// count more deltas than deltaCount.
std::string closing(Protocol protocol)
{
    switch (protocol) {
    case chatCompletions:
        return R"(data: {"id":"chatcmpl-1","object":"chat.completion.chunk","created":1710000000,"model":"gpt-4o","choices":[{"index":0,"delta":{},"finish_reason":"stop"}]})"
               "\n\ndata: [DONE]\n\n";
    case claude:
        return "event: content_block_stop\ndata: {\"type\":\"content_block_stop\",\"index\":0}\n\n"
               "event: message_delta\ndata: {\"type\":\"message_delta\",\"delta\":{\"stop_reason\":\"end_turn\"},\"usage\":{\"output_tokens\":9}}\n\n"
               "event: message_stop\ndata: {\"type\":\"message_stop\"}\n\n";
    case gemini:
        return R"(data: {"candidates":[{"content":{"role":"model","parts":[{"text":"."}]},"finishReason":"STOP","index":0}],"usageMetadata":{"promptTokenCount":9,"candidatesTokenCount":9,"totalTokenCount":18}})"
               "\r\n\r\n";
    }
    return {};
}

// Time spent asleep or in other threads is not in this clock, so two readings must come from the
// same thread to be subtracted.
double threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

struct Run {
    qint64 deltas = 0;
    bool finished = false;
    bool failed = false;
};

// Fills *run, which must outlive the coroutine; the caller ensures this by looping until finished
// is set. The task is taken by value, so it lives in the coroutine's own frame while awaited.
QCoro::Task<> consume(QCoro::Task<EventChannel<StreamEvent>> call, Run *run)
{
    try {
        EventChannel<StreamEvent> events = co_await std::move(call);
        while (std::optional<StreamEvent> event = co_await events.next())
            if (event->event.kind() == StreamingEventType::Case::textDelta)
                ++run->deltas;
    } catch (...) {
        // Caught here because the caller drops the returned task and could not see the exception.
        run->failed = true;
    }
    // Set last and on both paths: the caller's event loop waits for nothing else, and would hang
    // if a failure skipped it.
    run->finished = true;
}

std::unique_ptr<LLMClient> clientFor(Protocol protocol, const QString &origin)
{
    switch (protocol) {
    case chatCompletions: return std::make_unique<OpenAICompatibleClient>(origin + QStringLiteral("/v1"), QStringLiteral("k"));
    case claude: return std::make_unique<ClaudeLLMClient>(QStringLiteral("k"), origin + QStringLiteral("/v1"));
    case gemini: return std::make_unique<GeminiChatClient>(GeminiClient(QStringLiteral("k"), origin));
    }
    return nullptr;
}

void BM_StreamOverLoopback(benchmark::State &state)
{
    const auto protocol = Protocol(state.range(0));
    const auto event = protocol == chatCompletions ? chatDelta : protocol == claude ? claudeDelta : geminiDelta;
    // Declared before the client, so it is destroyed after it; both serve all iterations.
    bench::StreamServer server([&] { return bench::chunkedEventStream(deltaCount, event, closing(protocol)); });
    const std::unique_ptr<LLMClient> client = clientFor(protocol, QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
    const QString model = protocol == claude ? QStringLiteral("claude-sonnet-4-5")
                          : protocol == gemini ? QStringLiteral("gemini-2.5-flash")
                                               : QStringLiteral("gpt-4o");
    double cpuNs = 0;
    qint64 total = 0;
    for (auto _ : state) {
        Run run;
        const ChatCompletionsRequest request(model, {ChatMessage::user(QStringLiteral("hi"))}, true, 1.0);
        // Read before stream() is called, so building and sending the request is counted as well.
        const double before = threadCpuNs();
        consume(client->stream(request), &run);
        // WaitForMoreEvents lets the thread sleep between arrivals; polling instead would add its
        // own CPU time to the figure.
        while (!run.finished)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // Less-than rather than unequal, since the closing event may add a delta. Returning also
        // keeps the division below from meeting a zero total.
        if (run.failed || run.deltas < deltaCount) {
            state.SkipWithError("the stream failed or lost deltas");
            return;
        }
        cpuNs += threadCpuNs() - before;
        total += run.deltas;
    }
    // Weighted over all iterations: 3e8 ns over two runs of 100000 deltas gives 1500 ns.
    state.counters["cpu_ns_per_delta"] = cpuNs / double(total);
    state.SetItemsProcessed(total);
}
// The range 0 to 2 covers the Protocol values. Real time decides how many iterations run, while
// the counter still reports CPU time.
BENCHMARK(BM_StreamOverLoopback)
    ->ArgName("protocol")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinWarmUpTime(0.5)
    ->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    // Must exist before the benchmarks run, as they process events on this thread.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
