// Local model throughput and latency, to be read beside llama.cpp's own
// llama-bench on the same GGUF file (scripts/bench-local-model.sh runs both).
//
//   bench_local_model MODEL.gguf [--threads N] [--prompt N] [--gen N] [--reps N]
//
// Engine: prompt tokens/s (template, tokens and evaluation of a prompt of
// about --prompt tokens) and generation tokens/s (sampling, evaluation and
// text of --gen tokens), as LocalModel measures them.
// Client: the same through MLXClient's stream, timed where a conversation
// reads it: time to the first reply text, and reply tokens/s after it.

#include "MLXLLMClient/LocalModel.h"
#include "MLXLLMClient/LocalModelCache.h"
#include "MLXLLMClient/MLXClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

using namespace velmora;

namespace {

struct Args {
    QString model;
    int threads = 0;
    int prompt = 512;
    int gen = 128;
    int reps = 5;
};

class CountingSink : public LocalModel::Sink {
public:
    void prepared(bool) override {}
    void text(const QString &) override {}
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// About n tokens of ordinary text.
QString promptOf(int n)
{
    return QStringLiteral("the quick brown fox jumps over the lazy dog ").repeated(std::max(1, n / 9));
}

void engine(const Args &args, LocalModel &model, int &promptTokens)
{
    LocalModel::Request request;
    request.messages = {{QStringLiteral("user"), promptOf(args.prompt), {}}};
    request.maxTokens = args.gen;
    request.temperature = 0.8;
    request.seed = 42;
    std::vector<double> pp, tg, sampling;
    for (int i = -1; i < args.reps; ++i) { // the first run warms up
        CountingSink sink;
        LocalModel::Stats stats;
        std::stop_source stop;
        model.generate(request, stop.get_token(), sink, &stats);
        promptTokens = stats.promptTokens;
        if (i < 0)
            continue;
        pp.push_back(stats.promptTokens * 1e6 / double(stats.prefillMicros));
        // Tokens after the first: the first comes from the prompt's evaluation.
        if (stats.generatedTokens > 1)
            tg.push_back((stats.generatedTokens - 1) * 1e6 / double(stats.generationMicros));
        sampling.push_back(double(stats.samplingMicros) / std::max(1, stats.generatedTokens));
    }
    std::printf("engine  prompt %d tokens: %8.1f tokens/s   generation %d tokens: %7.2f tokens/s"
                " (sampling %.0f us/token)\n",
                promptTokens, median(pp), args.gen, median(tg), median(sampling));
}

QCoro::Task<> client(const Args &args, QString modelsFolder, QString id)
{
    MLXClient warm(modelsFolder);
    std::vector<double> ttft, tg;
    for (int i = -1; i < args.reps; ++i) {
        MLXClient client(modelsFolder); // a new client per request, as the provider layer makes them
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
    std::printf("client  time to first text: %8.2f ms            reply: %7.2f pieces/s (%d asked)\n", median(ttft),
                median(tg), args.gen);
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

    QElapsedTimer loading;
    loading.start();
    auto model = LocalModel::load({args.model, std::nullopt}, {}, args.threads);
    std::printf("engine  load: %.0f ms, context %d tokens\n", loading.nsecsElapsed() / 1e6, model->contextLength());
    int promptTokens = 0;
    engine(args, *model, promptTokens);

    if (args.threads == 0) {
        // The client loads through the process-wide cache, with the default threads.
        QTemporaryDir folder;
        QDir(folder.path()).mkpath(QStringLiteral("bench"));
        QFile::link(QFileInfo(args.model).absoluteFilePath(), folder.filePath(QStringLiteral("bench/model.gguf")));
        bool done = false;
        auto run = [&]() -> QCoro::Task<> {
            co_await client(args, folder.path(), QStringLiteral("bench"));
            done = true;
        };
        auto task = run();
        while (!done)
            app.processEvents(QEventLoop::WaitForMoreEvents);
        MLXClient::waitForReplies();
    }
    return 0;
}
