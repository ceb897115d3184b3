// Folding a long streamed reply: every event hands out a whole snapshot, so
// the cost of one event must not grow with the reply. Compare the per-event
// time across the reply lengths; the 20,000 run is a long answer.
#include "LLMClients/StreamEventReducer.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace velmora;
using E = StreamingEventType;

namespace {

// A reply as a reasoning model streams it: a reasoning block, then the answer.
// Deltas end in white space, so the trimmed texts differ from the raw ones.
std::vector<E> reply(int textDeltas, int reasoningDeltas)
{
    std::vector<E> events;
    events.reserve(size_t(textDeltas + reasoningDeltas + 6));
    events.push_back(E::thinkingStart(0));
    for (int i = 0; i < reasoningDeltas; ++i)
        events.push_back(E::thinkingDelta(QStringLiteral("hmm\n"), 0));
    events.push_back(E::thinkingEnd(0));
    events.push_back(E::textStart(1));
    for (int i = 0; i < textDeltas; ++i)
        events.push_back(E::textDelta(QStringLiteral("word "), 1));
    events.push_back(E::textEnd(1));
    events.push_back(E::usage(StreamUsage{10, textDeltas, 10 + textDeltas, std::nullopt, std::nullopt}));
    events.push_back(E::done(QStringLiteral("stop")));
    return events;
}

void BM_ReduceReply(benchmark::State &state)
{
    const int textDeltas = int(state.range(0));
    const auto events = reply(textDeltas, textDeltas / 10);
    for (auto _ : state) {
        StreamEventReducer reducer(QStringLiteral("model"));
        for (const auto &event : events) {
            StreamChunk chunk = reducer.reduce(event);
            benchmark::DoNotOptimize(chunk);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(events.size()));
    // Seconds per event (printed with an SI prefix, e.g. "150n").
    state.counters["per_event"] = benchmark::Counter(double(events.size()) * double(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

// 1,000 to 20,000 text deltas, each with a tenth as many reasoning deltas.
BENCHMARK(BM_ReduceReply)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
