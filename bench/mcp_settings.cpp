// The MCP servers page and the server editor's validation. A timed driver,
// not a Google Benchmark.
//
// open:     a store of 200 servers (every transport, a third switched off):
//           the wall time from creating the page's view model to the first
//           frame of the real MCPSettingsScreen with rows, the types already
//           loaded once as in the running application. Target: under 50 ms.
// validate: the pinned everything server over stdio: "Validate configuration"
//           (the row read into a configuration, the tool service, a fresh
//           client) against the same server started and listed through the
//           client directly, in 30 pairs; what validation adds is the median
//           of the differences within pairs, in wall time and in this
//           thread's CPU time. Target: under 10 ms.
//
//   build/bench/bench_mcp_settings [open] [validate]
#include "Median.h"
#include "Velmora/MCPSettings/MCPSettingsFixture.h"

#include "MCPClients/MCPStdioClient.h"
#include "Velmora/MCPSettings/MCPServerEditor.h"
#include "Velmora/MCPSettings/MCPSettingsViewModel.h"
#include "support/Await.h"
#include "support/McpServers.h"
#include "support/qml/QmlHarness.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace velmora;
using bench::median;
using namespace velmora::test;

namespace {

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

const QUrl kScreen(QStringLiteral("qrc:/qt/qml/Velmora/MCPSettings/MCPSettingsScreen.qml"));

void openFigures()
{
    MCPSettingsFixture f;
    for (int i = 0; i < 200; ++i) {
        const int kind = i % 3;
        f.server(QStringLiteral("server %1").arg(i, 3, 10, QLatin1Char('0')),
                 kind == 0 ? QStringLiteral("stdio") : kind == 1 ? QStringLiteral("sse") : QStringLiteral("http"),
                 kind == 0 ? QStringLiteral(R"({"command":"npx","arguments":["-y","@scope/server-%1"],"env":{"TOKEN":"t%1"}})").arg(i)
                           : QStringLiteral(R"({"url":"https://mcp.example.com/%1","headers":{"Authorization":"Bearer %1"}})").arg(i),
                 i % 3 != 2);
    }
    QmlHarness h;
    MCPSettingsFixture empty;
    {
        MCPSettingsViewModel warm(empty.environment());
        h.load(kScreen, {{QStringLiteral("viewModel"), QVariant::fromValue<QObject *>(&warm)}}, QSize(560, 640));
        h.waitForFrame();
        h.loadData("import QtQuick\nItem {}");
    }
    std::vector<double> opens, rows;
    for (int round = 0; round < 15; ++round) {
        QElapsedTimer clock;
        clock.start();
        auto viewModel = std::make_unique<MCPSettingsViewModel>(f.environment());
        rows.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (!h.load(kScreen, {{QStringLiteral("viewModel"), QVariant::fromValue<QObject *>(viewModel.get())}},
                    QSize(560, 640))) {
            std::fprintf(stderr, "%s\n", qPrintable(h.errors()));
            std::exit(1);
        }
        h.waitForFrame();
        opens.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (!h.find<QQuickItem>(QStringLiteral("serverRow:server 199"))) {
            std::fprintf(stderr, "the first row is not shown\n");
            std::exit(1);
        }
        h.loadData("import QtQuick\nItem {}");
    }
    // What a new window with nothing in it takes here, for comparison.
    std::vector<double> bare;
    for (int round = 0; round < 15; ++round) {
        QElapsedTimer clock;
        clock.start();
        h.loadData("import QtQuick\nRectangle { width: 560; height: 640; color: \"white\" }");
        h.waitForFrame();
        bare.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::printf("open, 200 servers: median %.1f ms (the rows read in %.1f ms; an empty window takes %.1f ms), "
                "slowest %.1f ms (target < 50)\n",
                median(opens), median(rows), median(bare), *std::max_element(opens.begin(), opens.end()));
}

void validateFigures()
{
    if (const QString reason = McpServers::unavailableReason(); !reason.isEmpty()) {
        std::printf("validate: skipped (%s)\n", qPrintable(reason));
        return;
    }
    MCPSettingsFixture f;
    const auto row = f.server(QStringLiteral("everything"), QStringLiteral("stdio"), std::nullopt);
    MCPServerEditor editor(f.environment(), row, false);
    editor.setCommand(McpServers::nodeProgram());
    editor.setArgument(McpServers::everything() + QStringLiteral("\nstdio"));
    QSignalSpy finished(&editor, &MCPServerEditor::validationFinished);

    // Paired rounds, one of each in turn, so that the load of the machine
    // weighs on both alike; the first round fills the login shell's path
    // lookup and node's caches and is not counted.
    struct Run {
        double wall, cpu;
    };
    int validationsRun = 0;
    const auto validateOnce = [&]() -> Run {
        QElapsedTimer clock;
        clock.start();
        const double cpu = threadCpuMs();
        editor.validateConfiguration();
        ++validationsRun;
        spinUntil([&] { return finished.count() == validationsRun; }, std::chrono::seconds(60));
        const Run run{double(clock.nsecsElapsed()) / 1e6, threadCpuMs() - cpu};
        if (!finished.last().at(0).toBool()) {
            std::fprintf(stderr, "validation failed: %s\n", qPrintable(editor.errorMessage()));
            std::exit(1);
        }
        return run;
    };
    const auto listOnce = [&]() -> Run {
        QElapsedTimer clock;
        clock.start();
        const double cpu = threadCpuMs();
        // Ended after the measurement, as validation ends its client once it has the list.
        MCPStdioClient client(McpServers::nodeProgram(), {McpServers::everything(), QStringLiteral("stdio")}, {});
        await(client.listTools(), std::chrono::seconds(60));
        return {double(clock.nsecsElapsed()) / 1e6, threadCpuMs() - cpu};
    };
    std::vector<double> validations, direct, added, addedCpu;
    for (int round = 0; round < 31; ++round) {
        // Which goes first changes each round: a child still ending must not
        // weigh on one side only.
        Run validated, listed;
        if (round % 2 == 0) {
            validated = validateOnce();
            listed = listOnce();
        } else {
            listed = listOnce();
            validated = validateOnce();
        }
        if (round > 0) {
            validations.push_back(validated.wall);
            direct.push_back(listed.wall);
            added.push_back(validated.wall - listed.wall);
            addedCpu.push_back(validated.cpu - listed.cpu);
        }
    }
    std::printf("validate, everything server over stdio, 30 pairs: validation median %.1f ms, the client alone %.1f ms; "
                "added per pair: median %.1f ms of wall time, %.2f ms of this thread's CPU (target < 10)\n",
                median(validations), median(direct), median(added), median(addedCpu));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    QStringList wanted = app.arguments().mid(1);
    if (wanted.isEmpty())
        wanted = {QStringLiteral("open"), QStringLiteral("validate")};
    if (wanted.contains(QStringLiteral("open")))
        openFigures();
    if (wanted.contains(QStringLiteral("validate")))
        validateFigures();
    return 0;
}
