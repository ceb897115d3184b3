// The three MCP clients against real servers: the pinned npm servers over
// standard input and output, server-sent events and streamable HTTP, a small
// scripted server for the misbehaviours, and the failure table with short
// time-outs.

#include "Foundation/Json.h"
#include "Foundation/HttpClient.h"
#include "MCPClients/MCPError.h"
#include "MCPClients/MCPHttpClient.h"
#include "MCPClients/MCPSseClient.h"
#include "MCPClients/MCPStdioClient.h"
#include "MCPClients/ProcessHelper.h"
#include "MCPClients/SSEClientError.h"

#include "support/Await.h"
#include "support/McpServers.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <signal.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// Connecting allows for node starting on a loaded machine; a test of a
// silent server shortens the bound it waits out.
MCPClientOptions shortTimeouts()
{
    MCPClientOptions options;
    options.connectTimeout = std::chrono::seconds(20);
    options.requestTimeout = std::chrono::seconds(5);
    return options;
}

QString fakeServer()
{
    return McpServers::sourceDir() + QStringLiteral("/tests/MCPClients/fake-mcp-server.mjs");
}

std::unique_ptr<MCPStdioClient> fake(const QString &mode, MCPClientOptions options = shortTimeouts(),
                                     QMap<QString, QString> env = {})
{
    return std::make_unique<MCPStdioClient>(McpServers::nodeProgram(), QStringList{fakeServer(), mode}, std::move(env),
                                            options);
}

template<typename E>
QString failureOf(QCoro::Task<QString> task)
{
    try {
        await(std::move(task), std::chrono::seconds(20));
    } catch (const E &e) {
        return e.message();
    }
    return QStringLiteral("<no failure>");
}

template<typename E>
QString listingFailureOf(MCPClientProtocol &client)
{
    try {
        await(client.listTools(), std::chrono::seconds(20));
    } catch (const E &e) {
        return e.message();
    }
    return QStringLiteral("<no failure>");
}

bool processIsGone(qint64 pid)
{
    return ::kill(pid_t(pid), 0) != 0;
}

class MCPClientsTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (const QString reason = McpServers::unavailableReason(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
    }
};

TEST_F(MCPClientsTest, EverythingServerOverStdioListsAndCallsOnOneChild)
{
    MCPStdioClient client(McpServers::nodeProgram(), {McpServers::everything(), QStringLiteral("stdio")}, {});
    const auto tools = await(client.listTools(), std::chrono::seconds(30));
    const auto echo = std::find_if(tools.begin(), tools.end(), [](const auto &t) { return t.name == QStringLiteral("echo"); });
    ASSERT_NE(echo, tools.end());
    EXPECT_TRUE(echo->description);
    EXPECT_TRUE(echo->parameters && echo->parameters->contains(QStringLiteral("\"message\"")));
    const qint64 pid = client.processId();
    ASSERT_GT(pid, 0);

    EXPECT_EQ(await(client.callTool(QStringLiteral("echo"), QStringLiteral(R"({"message":"hi"})"))), QStringLiteral("Echo: hi"));
    EXPECT_EQ(client.processId(), pid) << "a second operation uses the same child";
}

TEST_F(MCPClientsTest, EverythingServerOverHttpTransports)
{
    for (const QString &transport : {QStringLiteral("sse"), QStringLiteral("streamableHttp")}) {
        SCOPED_TRACE(transport.toStdString());
        HttpMcpServer server(transport);
        ASSERT_TRUE(server.isReady()) << server.error().toStdString();
        std::unique_ptr<MCPClientProtocol> client;
        if (transport == QStringLiteral("sse"))
            client = std::make_unique<MCPSseClient>(server.url(QStringLiteral("/sse")), std::nullopt);
        else
            client = std::make_unique<MCPHttpClient>(server.url(QStringLiteral("/mcp")),
                                                     QMap<QString, QString>{{QStringLiteral("X-Trace"), QStringLiteral("1")}});
        const auto tools = await(client->listTools(), std::chrono::seconds(30));
        EXPECT_TRUE(std::any_of(tools.begin(), tools.end(), [](const auto &t) { return t.name == QStringLiteral("echo"); }));
        EXPECT_EQ(await(client->callTool(QStringLiteral("echo"), QStringLiteral(R"({"message":"over http"})"))),
                  QStringLiteral("Echo: over http"));
        client.reset();
        // The client's connections end with it: nothing is left open at the server.
        EXPECT_TRUE(spinUntil([] { return HttpClient::forCurrentThread().activeTransfers() == 0; }));
    }
}

TEST_F(MCPClientsTest, FilesystemServerReadsAFileTheTestMade)
{
    TempDir dir;
    QFile file(dir.filePath(QStringLiteral("note.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("written by the test\n");
    file.close();
    // Through the login shell's search path, as a configured server is started.
    MCPStdioClient client(QStringLiteral("node"), {McpServers::filesystem(), dir.path()}, {});
    const QString arguments = QStringLiteral(R"({"path":"%1"})").arg(file.fileName());
    EXPECT_EQ(await(client.callTool(QStringLiteral("read_text_file"), arguments), std::chrono::seconds(30)),
              QStringLiteral("written by the test\n"));
    // Outside the allowed folder the server refuses, and that refusal is a failure.
    EXPECT_NE(failureOf<MCPError>(client.callTool(QStringLiteral("read_text_file"), QStringLiteral(R"({"path":"/etc/hostname"})"))),
              QStringLiteral("<no failure>"));
}

TEST_F(MCPClientsTest, MemoryServerGetsTheConfiguredEnvironment)
{
    TempDir dir;
    const QString memoryFile = dir.filePath(QStringLiteral("memory.jsonl"));
    MCPStdioClient client(McpServers::nodeProgram(), {McpServers::memory()},
                          {{QStringLiteral("MEMORY_FILE_PATH"), memoryFile}});
    const QString entities = QStringLiteral(
        R"({"entities":[{"name":"Velmora","entityType":"app","observations":["speaks MCP"]}]})");
    await(client.callTool(QStringLiteral("create_entities"), entities), std::chrono::seconds(30));
    QFile written(memoryFile);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << "the server wrote where the environment told it";
    EXPECT_TRUE(written.readAll().contains("speaks MCP"));
}

TEST_F(MCPClientsTest, ListsEveryPageAndFlattensResults)
{
    auto client = fake(QStringLiteral("normal"));
    const auto tools = await(client->listTools());
    ASSERT_EQ(tools.size(), 4);
    EXPECT_EQ(tools[0].parameters, QStringLiteral(R"({"type":"object","properties":{"z":{"type":"string"},"a":{"type":"number"}}})"));
    EXPECT_EQ(tools[3].name, QStringLiteral("env"));
    EXPECT_EQ(await(client->callTool(QStringLiteral("echo"), std::nullopt)), QStringLiteral("{}"));
    EXPECT_EQ(await(client->callTool(QStringLiteral("echo"), QStringLiteral("[1]"))), QStringLiteral("{}"));
    EXPECT_EQ(await(client->callTool(QStringLiteral("mixed"), QStringLiteral("{}"))), QStringLiteral("one\ntwo"));
    EXPECT_EQ(failureOf<MCPError>(client->callTool(QStringLiteral("fails"), QStringLiteral("{}"))),
              QStringLiteral("Tool execution failed: it broke"));
    EXPECT_EQ(failureOf<MCPError>(client->callTool(QStringLiteral("nope"), QStringLiteral("{}"))),
              QStringLiteral("MCP error -32602: Unknown tool: nope"));
    EXPECT_NE(failureOf<DecodingError>(client->callTool(QStringLiteral("echo"), QStringLiteral("not json"))),
              QStringLiteral("<no failure>"));
    // The child has the user's basics and the login shell's search path.
    EXPECT_EQ(await(client->callTool(QStringLiteral("env"), QStringLiteral(R"({"name":"HOME"})"))), QDir::homePath());
    EXPECT_TRUE(await(client->callTool(QStringLiteral("env"), QStringLiteral(R"({"name":"PATH"})")))
                    .contains(QStringLiteral("/usr/local/bin")));
}

TEST_F(MCPClientsTest, FailureTable)
{
    struct Case {
        const char *name;
        std::function<std::unique_ptr<MCPClientProtocol>()> make;
        QString expected;
    };
    const QString nothingAnswered = QStringLiteral("The MCP server did not answer in time (initialize)");
    const Case cases[] = {
        {"missing program",
         [] { return std::make_unique<MCPStdioClient>(QStringLiteral("velmora-no-such-program"), QStringList{}, QMap<QString, QString>{}, shortTimeouts()); },
         QStringLiteral("MCP initialization failed: failed to start process")},
        {"missing absolute path",
         [] { return std::make_unique<MCPStdioClient>(QStringLiteral("/no/such/program"), QStringList{}, QMap<QString, QString>{}, shortTimeouts()); },
         QStringLiteral("MCP initialization failed: failed to start process")},
        {"early exit", [] { return std::make_unique<MCPStdioClient>(QStringLiteral("false"), QStringList{}, QMap<QString, QString>{}, shortTimeouts()); },
         QStringLiteral("MCP initialization failed: process exited too early, code: 1")},
        {"exit during the handshake", [] { return fake(QStringLiteral("exit3")); },
         QStringLiteral("MCP initialization failed: process exited too early, code: 3")},
        {"never answers",
         [] {
             MCPClientOptions options = shortTimeouts();
             options.connectTimeout = std::chrono::milliseconds(500);
             return fake(QStringLiteral("silent"), options);
         },
         nothingAnswered},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto client = c.make();
        EXPECT_EQ(listingFailureOf<MCPError>(*client), c.expected);
    }
}

TEST_F(MCPClientsTest, AStderrFloodDoesNotStallTheServer)
{
    auto client = fake(QStringLiteral("flood"));
    EXPECT_EQ(await(client->listTools(), std::chrono::seconds(20)).size(), 4);
}

TEST_F(MCPClientsTest, MalformedFramesAreSkippedAndBadAnswersFail)
{
    auto client = fake(QStringLiteral("malformed"));
    EXPECT_EQ(await(client->listTools()).size(), 4) << "a line that is not JSON does not break the session";
    EXPECT_EQ(failureOf<MCPError>(client->callTool(QStringLiteral("echo"), QStringLiteral("{}"))),
              QStringLiteral("The MCP server sent a malformed message: an answer without result or error"));
}

TEST_F(MCPClientsTest, ARequestWithoutAnswerTimesOutAndTheChildEndsWithTheClient)
{
    MCPClientOptions options = shortTimeouts();
    options.requestTimeout = std::chrono::milliseconds(300);
    auto client = fake(QStringLiteral("no-call"), options);
    EXPECT_EQ(await(client->listTools()).size(), 4);
    EXPECT_EQ(failureOf<MCPError>(client->callTool(QStringLiteral("echo"), QStringLiteral("{}"))),
              QStringLiteral("The MCP server did not answer in time (tools/call)"));
    const qint64 pid = client->processId();
    ASSERT_GT(pid, 0);
    client.reset();
    EXPECT_TRUE(spinUntil([pid] { return processIsGone(pid); }));
}

// A scripted event-stream server: the stream names its endpoint, and every
// POSTed request is answered on the stream, spread over several data lines.
class ScriptedSseServer {
public:
    explicit ScriptedSseServer(QByteArray endpointEvent)
    {
        m_server.setHandler([this, endpointEvent](const RecordedRequest &request) -> std::optional<HttpScript> {
            if (request.method == "GET") {
                HttpScript stream;
                stream.head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked).body(endpointEvent);
                for (int id = 1; id <= 2; ++id) {
                    stream.waitForGate("request" + QByteArray::number(id));
                    stream.body(answer(id));
                }
                return stream.waitForGate("never");
            }
            const QByteArray body = request.body;
            for (int id = 1; id <= 2; ++id) {
                if (body.contains("\"id\":" + QByteArray::number(id) + ","))
                    m_server.openGate("request" + QByteArray::number(id));
            }
            return HttpScript::text(202, "Accepted");
        });
    }

    QUrl url() const { return m_server.url("/sse"); }
    ScriptedHttpServer &server() { return m_server; }

private:
    static QByteArray answer(int id)
    {
        if (id == 1)
            return "event: message\ndata: {\"jsonrpc\":\"2.0\",\"id\":1,\n"
                   "data: \"result\":{\"protocolVersion\":\"2025-11-25\",\"capabilities\":{},\n"
                   "data: \"serverInfo\":{\"name\":\"scripted\",\"version\":\"1\"}}}\n\n";
        return "event: message\ndata: {\"jsonrpc\":\"2.0\",\"id\":2,\"result\":{\"tools\":[\n"
               "data: {\"name\":\"multi\",\"inputSchema\":{\"type\":\"object\"}}]}}\n\n";
    }

    ScriptedHttpServer m_server;
};

TEST(MCPSseTransportTest, MultiLineMessagesArriveWholeAndTheStreamClosesWithTheClient)
{
    ScriptedSseServer peer("event: endpoint\ndata: /messages?session=1\n\n");
    {
        MCPSseClient client(peer.url(), QMap<QString, QString>{{QStringLiteral("Authorization"), QStringLiteral("Bearer t")}},
                            shortTimeouts());
        const auto tools = await(client.listTools());
        ASSERT_EQ(tools.size(), 1);
        EXPECT_EQ(tools[0].name, QStringLiteral("multi"));
    }
    const auto requests = peer.server().requests();
    ASSERT_GE(requests.size(), 3);
    EXPECT_EQ(requests[1].path, QByteArray("/messages"));
    EXPECT_EQ(requests[1].query, QByteArray("session=1"));
    EXPECT_EQ(requests[1].header("authorization"), QByteArray("Bearer t"));
    // Releasing the client closed the event stream.
    EXPECT_TRUE(spinUntil([&] {
        const auto connections = peer.server().connections();
        return !connections.isEmpty() && connections.first().closedByClientAt.has_value();
    }));
}

TEST(MCPSseTransportTest, ForeignAndMissingEndpointsAndRefusedStreamsFail)
{
    struct Case {
        const char *name;
        std::optional<HttpScript> stream;
        QString expected;
    };
    const Case cases[] = {
        {"endpoint on another origin",
         HttpScript().head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked)
             .body("event: endpoint\ndata: http://127.0.0.2:9/steal\n\n").waitForGate("never"),
         QStringLiteral("Invalid endpoint URL")},
        {"stream ends first", HttpScript().head(200, {{"Content-Type", "text/event-stream"}}).body("event: ping\ndata: x\n\n"),
         QStringLiteral("Endpoint not received from SSE stream")},
        {"refused", HttpScript::text(201, "created"), QStringLiteral("SSE connection error: HTTP error: 201")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHttpServer server;
        server.enqueue(*c.stream);
        MCPSseClient client(server.url("/sse"), std::nullopt, shortTimeouts());
        EXPECT_EQ(listingFailureOf<SSEClientError>(client), c.expected);
        EXPECT_EQ(server.requests().size(), 1) << "nothing is POSTed anywhere";
    }
}

TEST(MCPSseTransportTest, AStreamThatNeverNamesItsEndpointTimesOut)
{
    ScriptedHttpServer server;
    server.enqueue(HttpScript().head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked)
                       .body(": waiting\n\n").waitForGate("never"));
    MCPClientOptions options = shortTimeouts();
    options.connectTimeout = std::chrono::milliseconds(200);
    MCPSseClient client(server.url("/sse"), std::nullopt, options);
    EXPECT_EQ(listingFailureOf<MCPError>(client), QStringLiteral("MCP initialization failed: the server did not start in time"));
}

TEST(MCPHttpTransportTest, RefusedPostsAndSilentServersFail)
{
    ScriptedHttpServer server;
    server.enqueue(HttpScript::text(500, "broken"));
    MCPHttpClient refused(server.url("/mcp"), std::nullopt, shortTimeouts());
    EXPECT_EQ(listingFailureOf<MCPError>(refused), QStringLiteral("HTTP error: 500"));

    server.enqueue(HttpScript().head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked).waitForGate("never"));
    MCPClientOptions options = shortTimeouts();
    options.connectTimeout = std::chrono::milliseconds(300);
    MCPHttpClient silent(server.url("/mcp"), std::nullopt, options);
    EXPECT_EQ(listingFailureOf<MCPError>(silent), QStringLiteral("The MCP server did not answer in time (initialize)"));
}

} // namespace

namespace {

// The MCP conformance suite's client scenarios, run against our client.
TEST_F(MCPClientsTest, ConformanceSuiteClientScenariosPass)
{
    const QString suite = McpServers::sourceDir() + QStringLiteral("/node_modules/@modelcontextprotocol/conformance/dist/index.js");
    if (!QFile::exists(suite))
        GTEST_SKIP() << "the conformance suite is not installed (run scripts/setup.sh)";
    for (const QString &scenario : {QStringLiteral("initialize"), QStringLiteral("tools_call")}) {
        SCOPED_TRACE(scenario.toStdString());
        QProcess run;
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(McpServers::nodeProgram(), {suite, QStringLiteral("client"), QStringLiteral("--command"),
                                              QStringLiteral(MCP_CONFORMANCE_CLIENT), QStringLiteral("--scenario"), scenario});
        ASSERT_TRUE(run.waitForFinished(60000));
        const QString output = QString::fromUtf8(run.readAll());
        EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
        EXPECT_FALSE(output.contains(QStringLiteral("FAILURE"))) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("SUCCESS"))) << output.toStdString();
    }
}

} // namespace
