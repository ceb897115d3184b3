// Local model throughput and latency, to be read beside llama.cpp's own
// llama-bench on the same GGUF file (scripts/bench-local-model.sh runs both).
//
//   bench_local_model MODEL.gguf [--threads N] [--prompt N] [--gen N] [--reps N]
//
// Engine: the prompt of about --prompt tokens, its template, tokens and
// evaluation timed apart, and generation tokens/s (sampling, evaluation and
// text of --gen tokens), as LocalModel measures them.
// Client: through LocalModelClient's stream, timed where a conversation reads it,
// with the model cached: time to the first reply text, and pieces/s after it.
// --threads sets the threads of both (default: LocalModel's default).

#include "Median.h"
#include "LocalLLMClient/LocalModel.h"
#include "LocalLLMClient/LocalModelCache.h"
#include "LocalLLMClient/LocalModelClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <numeric>
#include <thread>
#include <vector>

#include <sys/resource.h>

using namespace velmora;
using bench::median;

namespace {

struct Args {
    QString model;
    int threads = 0;
    int prompt = 512;
    int gen = 128;
    int reps = 5;
};

// Notes when the first reply text arrives.
class TimingSink : public LocalModel::Sink {
public:
    TimingSink() { m_clock.start(); }
    void prepared(bool) override {}
    void text(const QString &) override
    {
        if (firstTextMs < 0)
            firstTextMs = m_clock.nsecsElapsed() / 1e6;
    }
    double firstTextMs = -1;

private:
    QElapsedTimer m_clock;
};

// About n tokens of ordinary text.
QString promptOf(int n)
{
    return QStringLiteral("the quick brown fox jumps over the lazy dog ").repeated(std::max(1, n / 9));
}

struct EngineFigures {
    int promptTokens = 0;
    double templateMs = 0, tokenizeMs = 0, evaluationMs = 0, prefillMs = 0, firstTextMs = 0;
    double generation = 0; // tokens/s
    double samplingMicros = 0;
    // The best repetition: what the machine gives with the least interference.
    double bestEvaluationMs = 0, bestPrefillMs = 0, bestGeneration = 0;
};

EngineFigures engine(const Args &args, LocalModel &model)
{
    LocalModel::Request request;
    request.messages = {{QStringLiteral("user"), promptOf(args.prompt), {}}};
    request.maxTokens = args.gen;
    request.temperature = 0.8;
    request.seed = 42;
    std::vector<double> templ, tokenize, evaluation, prefill, firstText, tg, sampling;
    EngineFigures f;
    for (int i = -1; i < args.reps; ++i) { // the first run warms up
        LocalModel::Stats stats;
        std::stop_source stop;
        TimingSink sink;
        model.generate(request, stop.get_token(), sink, &stats);
        f.promptTokens = stats.promptTokens;
        if (i < 0)
            continue;
        templ.push_back(stats.templateMicros / 1e3);
        tokenize.push_back(stats.tokenizeMicros / 1e3);
        evaluation.push_back((stats.prefillMicros - stats.templateMicros - stats.tokenizeMicros) / 1e3);
        prefill.push_back(stats.prefillMicros / 1e3);
        firstText.push_back(sink.firstTextMs);
        // Tokens after the first: the first comes from the prompt's evaluation.
        if (stats.generatedTokens > 1)
            tg.push_back((stats.generatedTokens - 1) * 1e6 / double(stats.generationMicros));
        sampling.push_back(double(stats.samplingMicros) / std::max(1, stats.generatedTokens));
    }
    f.templateMs = median(templ);
    f.tokenizeMs = median(tokenize);
    f.evaluationMs = median(evaluation);
    f.prefillMs = median(prefill);
    f.firstTextMs = median(firstText);
    f.generation = median(tg);
    f.samplingMicros = median(sampling);
    f.bestEvaluationMs = *std::min_element(evaluation.begin(), evaluation.end());
    f.bestPrefillMs = *std::min_element(prefill.begin(), prefill.end());
    f.bestGeneration = tg.empty() ? 0 : *std::max_element(tg.begin(), tg.end());
    std::printf("engine  prompt %d tokens: template %.2f ms + tokens %.2f ms + evaluation %.2f ms (%.1f tokens/s)"
                " = %.2f ms (%.1f tokens/s)\n",
                f.promptTokens, f.templateMs, f.tokenizeMs, f.evaluationMs, f.promptTokens * 1e3 / f.evaluationMs,
                f.prefillMs, f.promptTokens * 1e3 / f.prefillMs);
    std::printf("engine  time to first text: %.2f ms\n", f.firstTextMs);
    std::printf("engine  generation %d tokens: %.2f tokens/s (sampling %.0f us/token)\n", args.gen, f.generation,
                f.samplingMicros);
    return f;
}

struct ClientFigures {
    double ttftMs = 0;
    double bestTtftMs = 0;
    double pieces = 0; // per second
};

// Time to the first reply text and pieces/s after it, through the client's
// stream as a conversation reads it, with the model already cached.
QCoro::Task<> client(const Args &args, QString modelsFolder, QString id, ClientFigures &figures)
{
    std::vector<double> ttft, tg;
    for (int i = -1; i < args.reps; ++i) { // the first run loads the model
        LocalModelClient client(modelsFolder); // a new client per request, as the provider layer makes them
        ChatCompletionsRequest request(id, {ChatMessage::user(promptOf(args.prompt))}, true, 0.8, args.gen);
        QElapsedTimer clock;
        clock.start();
        auto pending = client.streamingEvents(request);
        auto events = co_await std::move(pending);
        qint64 first = -1, last = 0;
        int deltas = 0;
        while (auto e = co_await events.next()) {
            if (e->kind() == StreamingEventType::Case::textDelta || e->kind() == StreamingEventType::Case::thinkingDelta) {
                if (first < 0)
                    first = clock.nsecsElapsed();
                last = clock.nsecsElapsed();
                ++deltas;
            }
        }
        if (i < 0)
            continue;
        ttft.push_back(first / 1e6);
        if (deltas > 1)
            tg.push_back((deltas - 1) * 1e9 / double(last - first));
    }
    figures.ttftMs = median(ttft);
    figures.bestTtftMs = *std::min_element(ttft.begin(), ttft.end());
    figures.pieces = median(tg);
    std::printf("client  time to first text: %.2f ms; reply: %.2f pieces/s (%d tokens asked); model loads: %d\n",
                figures.ttftMs, figures.pieces, args.gen, LocalModelCache::shared().loadCount());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Args args;
    const QStringList list = app.arguments();
    for (int i = 1; i < list.size(); ++i) {
        const QString &a = list[i];
        auto value = [&] { return i + 1 < list.size() ? list[++i].toInt() : 0; };
        if (a == u"--threads")
            args.threads = value();
        else if (a == u"--prompt")
            args.prompt = value();
        else if (a == u"--gen")
            args.gen = value();
        else if (a == u"--reps")
            args.reps = value();
        else
            args.model = a;
    }
    if (args.model.isEmpty() || !QFileInfo::exists(args.model)) {
        std::fprintf(stderr, "usage: bench_local_model MODEL.gguf [--threads N] [--prompt N] [--gen N] [--reps N]\n");
        return 2;
    }

    if (args.threads > 0)
        LocalModel::setDefaultThreads(args.threads);
    EngineFigures engineFigures;
    // On a thread of its own that ends before the client runs: llama.cpp's
    // compute threads belong to the thread that starts a computation and
    // live as long as it does, so the engine's run would otherwise leave a
    // second set of them beside the reply thread's, which the app never has.
    std::thread([&] {
        QElapsedTimer loading;
        loading.start();
        auto model = LocalModel::load({args.model, std::nullopt});
        std::printf("engine  load: %.0f ms, context %d tokens\n", loading.nsecsElapsed() / 1e6, model->contextLength());
        engineFigures = engine(args, *model);
    }).join();

    // The client loads through the process-wide cache, from a models folder
    // that links the file.
    QTemporaryDir folder;
    QDir(folder.path()).mkpath(QStringLiteral("bench"));
    QFile::link(QFileInfo(args.model).absoluteFilePath(), folder.filePath(QStringLiteral("bench/model.gguf")));
    ClientFigures clientFigures;
    bool done = false;
    auto run = [&]() -> QCoro::Task<> {
        co_await client(args, folder.path(), QStringLiteral("bench"), clientFigures);
        done = true;
    };
    auto task = run();
    while (!done)
        app.processEvents(QEventLoop::WaitForMoreEvents);
    LocalModelClient::waitForReplies();

    // The reply threads and their compute threads must sleep once the replies
    // are over: the process's processor time over the next second.
    auto cpuMs = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    };
    const double before = cpuMs();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // Reply threads are reused: one, with its compute threads.
    const auto threads = std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                       std::filesystem::directory_iterator());
    std::printf("idle    processor time in the second after the last reply: %.1f ms; threads: %d\n",
                cpuMs() - before, int(threads));

    // One line for scripts/bench-local-model.sh.
    const EngineFigures &f = engineFigures;
    std::printf("result prompt_tokens=%d template_ms=%.3f tokenize_ms=%.3f evaluation_ms=%.3f prefill_ms=%.3f"
                " tg=%.3f sampling_us=%.1f engine_ttft_ms=%.3f ttft_ms=%.3f"
                " best_evaluation_ms=%.3f best_prefill_ms=%.3f best_tg=%.3f best_ttft_ms=%.3f\n",
                f.promptTokens, f.templateMs, f.tokenizeMs, f.evaluationMs, f.prefillMs, f.generation,
                f.samplingMicros, f.firstTextMs, clientFigures.ttftMs, f.bestEvaluationMs, f.bestPrefillMs,
                f.bestGeneration, clientFigures.bestTtftMs);
    return 0;
}
