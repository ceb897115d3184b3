// Not a timing: a driver for callgrind's cache simulation. Warm "echo" calls
// of our client and of a bare client against server-everything, each call
// after the caches are cooled as a server's turn cools them (a sweep over
// 4 MB of data and 64 KB of code), so that the misses inside a call are the
// code and data the call touches: its footprint, which the server's turn
// evicts and which evicts the server's.
//   [FOOTPRINT=bare] valgrind --tool=callgrind --collect-atstart=no --cache-sim=yes --I1=32768,8,64 --D1=32768,8,64 --LL=524288,8,64 \
//       build/bench/bench_mcp_footprint [CALLS]
//   callgrind_annotate callgrind.out.N      (the totals are CALLS calls of one client)
#include "CacheCooling.h"
#include "MCPBareClient.h"
#include "MCPClients/MCPStdioClient.h"

#include <QCoreApplication>
#include <valgrind/callgrind.h>
#include <QEventLoop>

#include <cstdio>
#include <string>
#include <vector>


using namespace velmora;
using bench::BareClient;
using bench::everything;

namespace {

using bench::cool;

int bareId = 3;
const std::string echo = R"({"name":"echo","arguments":{"message":"hi"}})";

__attribute__((noinline)) void bareCall(BareClient &bare)
{
    bare.request(bareId++, "tools/call", echo);
}

__attribute__((noinline)) QCoro::Task<QString> oursCall(MCPStdioClient &ours, const QString &arguments)
{
    return ours.callTool(QStringLiteral("echo"), arguments);
}

QCoro::Task<> drive(int calls, int warmup)
{
    MCPStdioClient ours(QStringLiteral("node"), {everything(), QStringLiteral("stdio")}, {});
    QCoro::Task<QList<ToolDefinition>> listing = ours.listTools();
    co_await listing;
    BareClient bare;
    bench::connectBare(bare);
    const QString arguments = QStringLiteral(R"({"message":"hi"})");
    // Which client's calls are counted (FOOTPRINT=bare for the bare one's);
    // both make their calls in turns either way.
    const bool countBare = qgetenv("FOOTPRINT") == "bare";
    for (int i = 0; i < warmup + calls; ++i) {
        const bool measured = i >= warmup;
        if (measured)
            cool();
        if (measured && !countBare)
            CALLGRIND_TOGGLE_COLLECT;
        {
            QCoro::Task<QString> call = oursCall(ours, arguments);
            (void)co_await call;
        }
        if (measured && !countBare)
            CALLGRIND_TOGGLE_COLLECT;
        if (measured)
            cool();
        if (measured && countBare)
            CALLGRIND_TOGGLE_COLLECT;
        bareCall(bare);
        if (measured && countBare)
            CALLGRIND_TOGGLE_COLLECT;
    }
    std::printf("%d calls of each measured after %d\n", calls, warmup);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int calls = argc > 1 ? std::atoi(argv[1]) : 200;
    const int warmup = argc > 2 ? std::atoi(argv[2]) : 300;
    QEventLoop loop;
    auto driver = [&]() -> QCoro::Task<> {
        QCoro::Task<> driving = drive(calls, warmup);
        co_await driving;
        loop.quit();
    };
    QCoro::Task<> task = driver();
    loop.exec();
    return 0;
}
