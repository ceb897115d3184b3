// The chat-completions engine's cost per streamed delta, and the delay it
// adds to each, against the vendor's npm SDK (bench/sse_sdk_client.mjs, the
// `openai` package pinned in package.json) and against the floor, a bare epoll
// and recv loop in C (bench/sse_floor_client.c), on the same stream in the
// same run, interleaved stream by stream.
//
// BM_EngineVsSdk/regime/consumer: a local server in a process of its own (this
// program with --serve) streams OpenAI-style deltas on a chunked response:
//   regime batched  (0)  32 events per send(), as fast as the socket takes them;
//          every_2ms (1) one event per send(), 2 ms apart, and
//          every_10ms (2) 10 ms apart: a provider's rate, where every event
//                        arrives alone and the client sleeps between them;
//          every_50ms (3) 50 ms apart, a slow model, into a window only:
//                        most frames then come with nothing new;
// each delta says when the server made it, just before its send. The engine
// runs the whole road a chat takes on this process's main thread: HttpClient,
// line splitting, chunk parsing, events, the reducer, and a consumer that
// reads every StreamEvent, which is
//   consumer terminal (0) `velmora chat` printing to a terminal: nothing else
//                         happens, and no frames are drawn; the reply is
//                         read as the command reads it, by the thread itself
//                         (LLMClient::streamTextHere: DirectHttpExchange, the
//                         lines, the parser and the reply's text, no event
//                         loop), what the text gained taken at each event;
//            window   (1) a window the reply streams into: a 60 Hz clock
//                         ticks the thread's FrameClock as a window does when
//                         it draws (and a window draws every frame while a
//                         reply streams in), and a step after each tick takes
//                         what came for the next frame.
// Counters (medians over the rounds): velmora_cpu_ns_per_delta, sdk_… and
// floor_cpu_ns_per_delta (the whole client process's CPU, user and kernel,
// all threads, from the request to the last delta; for a window less what
// its frames cost alone over the same time, frames_alone_cpu_ns_per_delta,
// which the window spends whatever the engine does), sdk_over_velmora,
// velmora_over_floor, loop_floor_cpu_ns_per_delta and loop_floor_over_floor
// (the floor's own loop waiting in Qt's event loop instead of epoll_wait(),
// bench/sse_loop_floor_client.cpp: what the loop alone costs per event, which
// any transport that the loop wakes pays before its own work),
// allocs_per_delta (heap allocations of the client thread per delta over the
// second half of the stream); read_delay_p50/p99_ms
// (from the server's send to the consumer's read, all deltas of all rounds)
// and floor_read_delay_…; added_delay_p50/p99_ms, what the engine adds: for a
// terminal the read delay, for a window how much later the frame that shows a
// delta comes than the one that would have shown it had it been read the
// moment it was sent.
// Targets: batched under 1,500 ns and at most 2 allocations per delta; one
// event every 2 ms and every 10 ms within 1.5 times the floor with at most
// 8 ms added at p99, and at least 8 times cheaper than the SDK.
//
// BM_EnginePeakRss: the same stream of 10,000, 100,000 and 200,000 deltas, each
// in a fresh process of this program, and that process's peak resident size.
// Target: the peak at 200,000 deltas under twice the peak at 10,000 (memory
// tracks the reply's text, a few megabytes, not the number of events).
//
// BM_EngineParseAndReduce: the same lines without the network, parsed and
// reduced on one thread: the engine's own share.
//
//     build/bench/bench_sse_engine    (node and the npm packages installed)
#include "Median.h"
#include "Foundation/LineSplitter.h"
#include "LLMClients/ChatCompletions/ChatCompletionsStreamParser.h"
#include "LLMClients/StreamEventReducer.h"
#include "LLMClients/VendorClients/OpenAICompatibleClient.h"
#include "Foundation/FrameClock.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include "CacheCooling.h"
#include "CountingAllocator.h"
#include "LoopbackStreamServer.h"

#include <valgrind/callgrind.h>

using namespace velmora;
using bench::median;

namespace {

// clock_gettime() itself, as the floor reads it (no call through the C++ library).
qint64 monotonicNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Each delta says when the server made it (the monotonic clock, the same in
// every process): "tok<i>@<ns>", made just before it is sent.
std::string eventPayload(int i)
{
    return R"(data: {"id":"chatcmpl-1","object":"chat.completion.chunk","created":1710000000,"model":"gpt-4o","choices":[{"index":0,"delta":{"content":"tok)"
        + std::to_string(i) + "@" + std::to_string(monotonicNs()) + R"("},"finish_reason":null}]})" "\n\n";
}

// When the server sent a delta, from its text; 0 when it does not say. The
// digits are read as the floor reads them (bench/sse_floor_client.c), so
// that the consumer's own bookkeeping costs what the floor's does.
qint64 sentAt(QStringView text)
{
    qsizetype at = text.size();
    while (at > 0 && text[at - 1] != u'@')
        --at;
    if (at == 0 || text.size() - at > 18)
        return 0;
    qint64 sent = 0;
    for (const QChar c : text.sliced(at)) {
        if (c < u'0' || c > u'9')
            return 0;
        sent = sent * 10 + (c.unicode() - u'0');
    }
    return sent;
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

double processCpuNs()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return (double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec))
        * 1e3;
}

enum class Regime { Batched, Every2ms, Every10ms, Every50ms };
constexpr int EventsPerBatch = 32;

std::chrono::microseconds gapOf(Regime regime)
{
    switch (regime) {
    case Regime::Every2ms:
        return std::chrono::microseconds(2000);
    case Regime::Every50ms:
        return std::chrono::microseconds(50000);
    default:
        return std::chrono::microseconds(10000);
    }
}

// About five seconds a stream at a provider's rate.
int deltasFor(Regime regime)
{
    switch (regime) {
    case Regime::Batched:
        return 100000;
    case Regime::Every2ms:
        return 2500;
    case Regime::Every10ms:
        return 500;
    case Regime::Every50ms:
        return 100;
    }
    return 0;
}

// The pieces of one response in a regime: batched groups events into one
// chunk per send(), the others send each alone and wait before the next.
bench::StreamServer::Pieces regimeStream(Regime regime, int deltas)
{
    if (regime != Regime::Batched) {
        return [inner = eventStream(deltas), first = true, gap = gapOf(regime)](std::string &piece) mutable {
            if (!std::exchange(first, false))
                std::this_thread::sleep_for(gap);
            return inner(piece);
        };
    }
    return [inner = eventStream(deltas)](std::string &piece) mutable {
        piece.clear();
        std::string event;
        for (int i = 0; i < EventsPerBatch && inner(event); ++i)
            piece += event;
        return !piece.empty();
    };
}

// The server's process: serves the regime's stream until its stdin closes.
int serveChild(Regime regime, int deltas)
{
    ::prctl(PR_SET_TIMERSLACK, 1UL); // the gaps stay as given, not 50 us longer
    bench::StreamServer server([regime, deltas] { return regimeStream(regime, deltas); });
    std::printf("%d\n", server.port());
    std::fflush(stdout);
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    return 0;
}

struct Run {
    int expected = 0;
    qint64 deltas = 0;
    qint64 allocationsAtHalf = -1;
    qint64 allocationsAtEnd = 0;
    bool finished = false;
    bool failed = false;
    // Under callgrind (--footprint): the caches cooled after each delta.
    bool cooling = false;
    // Per delta: when the server sent it and when the consumer had it.
    std::vector<qint64> sent, delivered;
};

// The frames of a window that shows the reply: a 60 Hz clock that ticks the
// thread's FrameClock, as a window does when its frame is drawn, then takes
// what has come for the next frame in a step after the tick's own work (as
// the message view takes its text after each frame). The steps' times are
// kept: a delta is shown by the first step after the consumer had it.
class Frames {
public:
    Frames()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { frame(); });
    }
    void start()
    {
        m_steps.clear();
        m_first = monotonicNs();
        m_count = 0;
        schedule();
    }
    void stop() { m_timer.stop(); }
    const std::vector<qint64> &steps() const { return m_steps; }

    // The time of the first step at or after t; the last step after all of them.
    qint64 stepAfter(qint64 t) const
    {
        const auto found = std::lower_bound(m_steps.begin(), m_steps.end(), t);
        return found == m_steps.end() ? (m_steps.empty() ? t : m_steps.back()) : *found;
    }

private:
    static constexpr qint64 periodNs = 16'666'667;

    void schedule()
    {
        const qint64 due = m_first + (m_count + 1) * periodNs;
        m_timer.start(int(std::max<qint64>(0, (due - monotonicNs()) / 1'000'000)));
    }
    void frame()
    {
        ++m_count;
        FrameClock::forCurrentThread().tick();
        QMetaObject::invokeMethod(&m_timer, [this] { m_steps.push_back(monotonicNs()); }, Qt::QueuedConnection);
        schedule();
    }

    QTimer m_timer;
    std::vector<qint64> m_steps;
    qint64 m_first = 0;
    qint64 m_count = 0;
};

// A delta's text, as the consumer has it.
void take(QStringView delta, Run *run)
{
    run->delivered.push_back(monotonicNs());
    run->sent.push_back(sentAt(delta));
    if (++run->deltas == run->expected / 2)
        run->allocationsAtHalf = bench::CountAllocations::count();
    if (run->cooling) {
        CALLGRIND_TOGGLE_COLLECT;
        bench::cool();
        CALLGRIND_TOGGLE_COLLECT;
    }
}

QCoro::Task<> consume(QCoro::Task<EventChannel<StreamEvent>> call, Run *run)
{
    try {
        EventChannel<StreamEvent> events = co_await std::move(call);
        while (std::optional<StreamEvent> event = co_await events.next()) {
            if (event->event.kind() == StreamingEventType::Case::textDelta)
                take(event->event.as<StreamingEventType::TextDelta>()->delta, run);
        }
    } catch (...) {
        run->failed = true;
    }
    run->allocationsAtEnd = bench::CountAllocations::count();
    run->finished = true;
}

// A terminal's road: the reply read by this thread itself as `velmora chat`
// reads it (LLMClient::streamTextHere), and what its text gained at each
// event taken as the command prints it.
void consumeHere(OpenAICompatibleClient &client, const ChatCompletionsRequest &request, Run *run)
{
    try {
        qsizetype printed = 0;
        const auto onText = [run, &printed](const SharedText &reply) {
            if (reply.size() > printed) {
                take(reply.view().sliced(printed), run);
                printed = reply.size();
            }
        };
        if (!client.streamTextHere(request, onText))
            run->failed = true;
    } catch (...) {
        run->failed = true;
    }
    run->allocationsAtEnd = bench::CountAllocations::count();
    run->finished = true;
}

// One whole stream on this thread; false when it failed or lost deltas.
// frames: the window the reply streams into, or none (a terminal).
bool streamOnce(OpenAICompatibleClient &client, int deltas, Run &run, Frames *frames = nullptr)
{
    const ChatCompletionsRequest request(QStringLiteral("gpt-4o"), {ChatMessage::user(QStringLiteral("hi"))}, true, 1.0);
    run.expected = deltas;
    run.sent.reserve(size_t(deltas));
    run.delivered.reserve(size_t(deltas));
    if (frames) {
        frames->start();
        consume(client.stream(request), &run);
    } else {
        consumeHere(client, request, &run);
    }
    while (!run.finished)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // The frame that shows the last delta.
    if (frames) {
        const qint64 last = run.delivered.empty() ? monotonicNs() : run.delivered.back();
        while (frames->steps().empty() || frames->steps().back() < last)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        frames->stop();
    }
    return !run.failed && run.deltas == deltas;
}

// The process's CPU over that long with the frames alone and no stream: what
// the window's frames cost by themselves.
double framesAloneCpuNs(Frames &frames, std::chrono::nanoseconds duration)
{
    QEventLoop idle;
    QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(duration), Qt::PreciseTimer, &idle,
                       &QEventLoop::quit);
    const double before = processCpuNs();
    frames.start();
    idle.exec();
    frames.stop();
    return processCpuNs() - before;
}

// The engine as a client process of its own, for profiling it alone against
// a server started with --serve: two streams, the second measured, printed
// as the other clients print theirs (with its user and kernel parts); into a
// window's frames when asked.
int clientChild(int port, int deltas, bool window)
{
    OpenAICompatibleClient client(QStringLiteral("http://127.0.0.1:%1/v1").arg(port), QStringLiteral("k"));
    Frames frames;
    Run warm, run;
    if (!streamOnce(client, deltas, warm, window ? &frames : nullptr))
        return 1;
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    const bool ok = streamOnce(client, deltas, run, window ? &frames : nullptr);
    ::getrusage(RUSAGE_SELF, &after);
    const auto ns = [](const timeval &a, const timeval &b) {
        return (double(b.tv_sec - a.tv_sec) * 1e6 + double(b.tv_usec - a.tv_usec)) * 1e3;
    };
    const double user = ns(before.ru_utime, after.ru_utime);
    const double system = ns(before.ru_stime, after.ru_stime);
    std::printf("{\"deltas\":%lld,\"cpuNs\":%.0f,\"userNs\":%.0f,\"systemNs\":%.0f,\"minorFaults\":%ld,"
                "\"switches\":%ld,\"ok\":%s}\n",
                run.deltas, user + system, user, system, after.ru_minflt - before.ru_minflt,
                (after.ru_nvcsw + after.ru_nivcsw) - (before.ru_nvcsw + before.ru_nivcsw), ok ? "true" : "false");
    return 0;
}

// The server in a process of its own, so that its CPU is neither ours nor the SDK's.
class ServerProcess {
public:
    ServerProcess(Regime regime, int deltas)
    {
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--serve"), QString::number(int(regime)), QString::number(deltas)});
        m_process.waitForReadyRead(30000);
        m_port = m_process.readLine().trimmed().toInt();
    }
    ~ServerProcess()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }
    int port() const { return m_port; }

private:
    QProcess m_process;
    int m_port = 0;
};

// Not a timing: a driver for callgrind's cache simulation of the terminal's
// road (the footprint of one delta): a stream of one event every 10 ms, as a
// terminal reads it, with the caches cooled after each delta as the sleep
// until the next one cools them (other processes run), so that the misses of
// a delta are the code and data lines its road touches: the poll's return,
// the read, the framing, the lines, the chunk reader, the think-tag split,
// the reducer and the consumer. Only the second stream is counted.
//   valgrind --tool=callgrind --collect-atstart=no --cache-sim=yes --I1=32768,8,64 --D1=32768,8,64
//       --LL=524288,8,64 build/bench/bench_sse_engine --footprint [DELTAS]
//   callgrind_annotate callgrind.out.N      (the totals are DELTAS deltas)
int footprintChild(int deltas)
{
    ServerProcess server(Regime::Every10ms, deltas);
    OpenAICompatibleClient client(QStringLiteral("http://127.0.0.1:%1/v1").arg(server.port()), QStringLiteral("k"));
    Run warm, run;
    if (!streamOnce(client, deltas, warm))
        return 1;
    run.cooling = true;
    bench::cool();
    CALLGRIND_TOGGLE_COLLECT;
    const bool ok = streamOnce(client, deltas, run);
    CALLGRIND_TOGGLE_COLLECT;
    std::printf("%lld deltas counted%s\n", run.deltas, ok ? "" : " (the stream failed)");
    return ok ? 0 : 1;
}

struct ClientStream {
    double cpuNs = 0;
    double delayP50Ms = 0, delayP99Ms = 0; // from the server's send to the client's read
    bool ok = false;
};

// A client in a process of its own that prints {"cpuNs":…,"ok":…} for its second stream.
ClientStream clientStream(const QString &program, const QStringList &arguments)
{
    QProcess client;
    client.start(program, arguments);
    if (!client.waitForFinished(600000))
        return {};
    const QJsonObject result = QJsonDocument::fromJson(client.readAllStandardOutput().trimmed()).object();
    return {result.value(QLatin1String("cpuNs")).toDouble(), result.value(QLatin1String("delayP50Ms")).toDouble(),
            result.value(QLatin1String("delayP99Ms")).toDouble(), result.value(QLatin1String("ok")).toBool()};
}

ClientStream sdkStream(int port, int deltas)
{
    return clientStream(QStringLiteral("node"), {QStringLiteral(VELMORA_SOURCE_DIR "/bench/sse_sdk_client.mjs"),
                                                 QStringLiteral("http://127.0.0.1:%1/v1").arg(port), QString::number(deltas)});
}

ClientStream floorStream(int port, int deltas)
{
    return clientStream(QStringLiteral(VELMORA_FLOOR_CLIENT), {QString::number(port), QString::number(deltas)});
}

// The floor waiting in Qt's event loop instead of epoll_wait().
ClientStream loopFloorStream(int port, int deltas)
{
    return clientStream(QStringLiteral(VELMORA_LOOP_FLOOR_CLIENT), {QString::number(port), QString::number(deltas)});
}

enum class Consumer { Terminal, Window };

// The delays of a stream's deltas, in ms: from the server's send to the
// consumer's read; and for a window, what the engine adds to when each is
// shown: the frame that shows it against the frame that would have shown it
// had it been read the moment it was sent.
struct Delays {
    std::vector<double> read, shown;
};

void addDelays(const Run &run, const Frames *frames, Delays &delays)
{
    for (size_t i = 0; i < run.sent.size(); ++i) {
        if (!run.sent[i])
            continue;
        delays.read.push_back(double(run.delivered[i] - run.sent[i]) / 1e6);
        if (frames)
            delays.shown.push_back(double(frames->stepAfter(run.delivered[i]) - frames->stepAfter(run.sent[i])) / 1e6);
    }
}

void BM_EngineVsSdk(benchmark::State &state)
{
    const Regime regime = Regime(state.range(0));
    const Consumer consumer = Consumer(state.range(1));
    const int deltas = deltasFor(regime);
    ServerProcess server(regime, deltas);
    if (!server.port()) {
        state.SkipWithError("the server process did not start");
        return;
    }
    OpenAICompatibleClient client(QStringLiteral("http://127.0.0.1:%1/v1").arg(server.port()), QStringLiteral("k"));
    Frames frames;
    Frames *window = consumer == Consumer::Window ? &frames : nullptr;
    // The first stream pays for the connection and for faulting in the pages it touches.
    Run warm;
    if (!streamOnce(client, deltas, warm, window)) {
        state.SkipWithError("the stream failed or lost deltas");
        return;
    }

    bench::CountAllocations counting;
    std::vector<double> ours, framesOwn, sdk, floor, floorP50, floorP99, loopFloor;
    Delays delays;
    qint64 steadyAllocations = 0;
    qint64 steadyDeltas = 0;
    for (auto _ : state) {
        Run run;
        QElapsedTimer elapsed;
        elapsed.start();
        const double before = processCpuNs();
        if (!streamOnce(client, deltas, run, window)) {
            state.SkipWithError("the stream failed or lost deltas");
            return;
        }
        double cpu = processCpuNs() - before;
        if (window) {
            // The frames a window draws while a reply streams in are drawn
            // whatever the engine does: what they cost alone is not the engine's.
            const double alone = framesAloneCpuNs(frames, std::chrono::nanoseconds(elapsed.nsecsElapsed()));
            framesOwn.push_back(alone / deltas);
            cpu -= alone;
        }
        ours.push_back(cpu / deltas);
        addDelays(run, window, delays);
        steadyAllocations += run.allocationsAtEnd - run.allocationsAtHalf;
        steadyDeltas += run.deltas - deltas / 2;
        const ClientStream theirs = sdkStream(server.port(), deltas);
        if (!theirs.ok) {
            state.SkipWithError("the SDK's stream failed or lost deltas (node and npm packages installed?)");
            return;
        }
        sdk.push_back(theirs.cpuNs / deltas);
        const ClientStream bare = floorStream(server.port(), deltas);
        if (!bare.ok) {
            state.SkipWithError("the floor's stream failed or lost deltas");
            return;
        }
        floor.push_back(bare.cpuNs / deltas);
        floorP50.push_back(bare.delayP50Ms);
        floorP99.push_back(bare.delayP99Ms);
        const ClientStream looped = loopFloorStream(server.port(), deltas);
        if (!looped.ok) {
            state.SkipWithError("the floor's stream in Qt's event loop failed or lost deltas");
            return;
        }
        loopFloor.push_back(looped.cpuNs / deltas);
    }
    state.counters["velmora_cpu_ns_per_delta"] = median(ours);
    if (window)
        state.counters["frames_alone_cpu_ns_per_delta"] = median(framesOwn);
    state.counters["sdk_cpu_ns_per_delta"] = median(sdk);
    state.counters["floor_cpu_ns_per_delta"] = median(floor);
    state.counters["sdk_over_velmora"] = median(sdk) / median(ours);
    state.counters["velmora_over_floor"] = median(ours) / median(floor);
    state.counters["loop_floor_cpu_ns_per_delta"] = median(loopFloor);
    state.counters["loop_floor_over_floor"] = median(loopFloor) / median(floor);
    state.counters["allocs_per_delta"] = double(steadyAllocations) / double(steadyDeltas);
    state.counters["read_delay_p50_ms"] = bench::quantile(delays.read, 0.5);
    state.counters["read_delay_p99_ms"] = bench::quantile(delays.read, 0.99);
    // What the engine adds: to the read for a terminal, to the frame that shows it for a window.
    const std::vector<double> &added = window ? delays.shown : delays.read;
    state.counters["added_delay_p50_ms"] = bench::quantile(added, 0.5);
    state.counters["added_delay_p99_ms"] = bench::quantile(added, 0.99);
    state.counters["floor_read_delay_p50_ms"] = median(floorP50);
    state.counters["floor_read_delay_p99_ms"] = median(floorP99);
}
BENCHMARK(BM_EngineVsSdk)
    ->ArgNames({"regime", "consumer"})
    ->ArgsProduct({{int(Regime::Batched), int(Regime::Every2ms), int(Regime::Every10ms)},
                   {int(Consumer::Terminal), int(Consumer::Window)}})
    ->Args({int(Regime::Every50ms), int(Consumer::Window)})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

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
    if (argc == 4 && std::strcmp(argv[1], "--serve") == 0)
        return serveChild(Regime(std::atoi(argv[2])), std::atoi(argv[3]));
    if ((argc == 2 || argc == 3) && std::strcmp(argv[1], "--footprint") == 0)
        return footprintChild(argc == 3 ? std::atoi(argv[2]) : deltasFor(Regime::Every10ms));
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--client") == 0)
        return clientChild(std::atoi(argv[2]), std::atoi(argv[3]), argc == 5 && std::strcmp(argv[4], "window") == 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
