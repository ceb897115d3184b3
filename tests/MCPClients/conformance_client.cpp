// The client the MCP conformance suite drives: it connects to the URL it is
// given over streamable HTTP, lists the tools and, in the tool-call scenarios,
// calls the scenario's tool (the adding tool; the tool whose answer stream
// the server ends early, to be resumed). Exit status 0 when everything answered.

#include "Foundation/HttpClient.h"
#include "MCPClients/MCPHttpClient.h"

#include <QCoreApplication>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <cstdio>

using namespace velmora;

namespace {

QCoro::Task<> run(QUrl url, QString scenario, int *status)
{
    try {
        MCPHttpClient client(url, std::nullopt);
        QCoro::Task<QList<ToolDefinition>> listing = client.listTools();
        const QList<ToolDefinition> tools = co_await listing;
        std::printf("%lld tools\n", static_cast<long long>(tools.size()));
        if (scenario == QLatin1String("tools_call")) {
            QCoro::Task<QString> calling = client.callTool(QStringLiteral("add_numbers"), QStringLiteral(R"({"a":2,"b":3})"));
            const QString answer = co_await calling;
            std::printf("%s\n", qPrintable(answer));
        } else if (scenario == QLatin1String("sse-retry")) {
            QCoro::Task<QString> calling = client.callTool(QStringLiteral("test_reconnection"), QStringLiteral("{}"));
            const QString answer = co_await calling;
            std::printf("%s\n", qPrintable(answer));
        }
        *status = 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        *status = 1;
    }
    // The client ends the server's session as it goes; that request finishes first.
    for (int i = 0; i < 200 && HttpClient::forCurrentThread().activeTransfers() > 0; ++i)
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    QCoreApplication::exit(*status);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s URL\n", argv[0]);
        return 2;
    }
    int status = 1;
    const QUrl url(QString::fromLocal8Bit(argv[argc - 1]));
    const QString scenario = qEnvironmentVariable("MCP_CONFORMANCE_SCENARIO");
    QTimer::singleShot(0, &app, [&] { run(url, scenario, &status); });
    app.exec();
    return status;
}
