// The formula converter's CPU per formula against Node's engine running the
// same MathJax bundle on the same formulas: the 1,000 distinct formulas of
// FormulaMix.h (fractions, sums, integrals, roots, limits, matrices, cases and
// aligned derivations among short inline ones), each converted once.
//
//   ours   the application's FormulaEngine with one converter process, started
//          and warmed up on 50 formulas of its own; its CPU is the converter
//          process's (all its threads, user and system) plus this process's
//          over the same conversions (the engine's side: the pipes, the
//          signals), from the first request to the last result.
//   Node   formula_node.mjs in a process of its own, importing the bundle the
//          converter holds, warmed up the same way; its CPU is the process's
//          over the conversions (all its threads, its collector's and
//          compiler's too).
//
// Rounds alternate between the two (Node first), a fresh converter and a
// fresh Node each round; prints each round, the medians and their ratio.
// Target: ours within 2x of Node's. Run pinned beside other work, for example
//
//   taskset -c 8-14 build/bench/bench_formula_conversion [ROUNDS]
#include "FormulaMix.h"
#include "Median.h"

#include "Velmora/MessageRendering/FormulaEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace velmora;

namespace {

double ownCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// User and system CPU of a process, all its threads, in ms; -1 when gone.
double processCpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return (fields[11].toDouble() + fields[12].toDouble()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// The converter process this program started.
qint64 converterProcess()
{
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (line.contains("(velmora-formula)") && rest.size() > 1 && rest[1] == self)
            return entry.toLongLong();
    }
    return 0;
}

struct Round {
    double cpuMs = -1;
    int converted = 0;
    // Of cpuMs, what this process spent (ours only).
    double engineSideMs = 0;
};

// Waits until count results (converted or failed) have come since the spies were made.
bool waitForResults(QSignalSpy &converted, QSignalSpy &failed, qsizetype count)
{
    while (converted.size() + failed.size() < count)
        if (!converted.wait(120000) && converted.size() + failed.size() < count)
            return false;
    return true;
}

Round ours(const QStringList &formulas)
{
    FormulaEngine engine(std::chrono::seconds(30), FormulaEngine::kIdleUnload, 1);
    QSignalSpy converted(&engine, &FormulaEngine::converted);
    QSignalSpy failed(&engine, &FormulaEngine::failed);
    for (int i = 0; i < 50; ++i)
        engine.request(QStringLiteral("y^{%1}").arg(i));
    if (!waitForResults(converted, failed, 50))
        return {};
    const qint64 pid = converterProcess();
    converted.clear();
    failed.clear();
    const double converterBefore = processCpuMs(pid);
    const double ownBefore = ownCpuMs();
    for (const QString &formula : formulas)
        engine.request(formula);
    if (!waitForResults(converted, failed, formulas.size()))
        return {};
    const double own = ownCpuMs() - ownBefore;
    const double converter = processCpuMs(pid) - converterBefore;
    if (pid == 0 || converter < 0 || converterProcess() != pid)
        return {};
    int good = 0;
    for (const QList<QVariant> &result : converted)
        good += result.at(1).toString().startsWith(QStringLiteral("<svg")) ? 1 : 0;
    return {converter + own, good, own};
}

Round node(const QString &program, const QString &list)
{
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.start(program, {QStringLiteral(VELMORA_FORMULA_NODE), QStringLiteral(VELMORA_FORMULA_BUNDLE), list});
    run.waitForFinished(600000);
    const QJsonObject result = QJsonDocument::fromJson(run.readAllStandardOutput()).object();
    if (run.exitCode() != 0 || !result.contains(QStringLiteral("cpu")))
        return {};
    return {result.value(QStringLiteral("cpu")).toDouble(),
            result.value(QStringLiteral("count")).toInt() - result.value(QStringLiteral("empty")).toInt()};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QStringList formulas;
    for (const bench::MixedFormula &formula : bench::formulaMix())
        formulas << QString::fromStdString(formula.tex);

    const QString nodeProgram = QStandardPaths::findExecutable(QStringLiteral("node"));
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("formulas.txt"));
    QFile file(list);
    if (nodeProgram.isEmpty() || !dir.isValid() || !file.open(QIODevice::WriteOnly)
        || file.write(formulas.join(QLatin1Char('\n')).toUtf8()) < 0) {
        std::fprintf(stderr, "Node is not installed, or the formulas could not be written\n");
        return 1;
    }
    file.close();

    std::printf("%lld formulas, each converted once a round; CPU per formula, user and system, all threads\n",
                static_cast<long long>(formulas.size()));
    std::vector<double> oursMs, nodeMs;
    bool whole = true;
    for (int round = 1; round <= rounds; ++round) {
        const Round n = node(nodeProgram, list);
        const Round o = ours(formulas);
        whole = whole && n.converted == formulas.size() && o.converted == formulas.size();
        if (n.cpuMs < 0 || o.cpuMs < 0) {
            std::printf("round %d: a converter failed (Node %.0f ms, ours %.0f ms)\n", round, n.cpuMs, o.cpuMs);
            return 1;
        }
        const double perNode = n.cpuMs / double(formulas.size());
        const double perOurs = o.cpuMs / double(formulas.size());
        nodeMs.push_back(perNode);
        oursMs.push_back(perOurs);
        std::printf("round %d: ours %.2f ms a formula (the engine's side %.2f), Node's engine %.2f ms: %.2fx\n",
                    round, perOurs, o.engineSideMs / double(formulas.size()), perNode, perOurs / perNode);
        std::fflush(stdout);
    }
    const double o = bench::median(oursMs);
    const double n = bench::median(nodeMs);
    std::printf("median of %d rounds: ours %.2f ms a formula, Node's engine %.2f ms: %.2fx (target at most 2x)%s\n",
                rounds, o, n, o / n, whole ? "" : "; some formulas gave no SVG");
    return whole ? 0 : 1;
}
