// A server whose answer nests JSON ever deeper (100,000 and 1,000,000 levels)
// must not take the client down: the answer is refused by the depth limit of
// every parse, and the call fails at once with that reason instead of
// exhausting the stack. Over stdio (a small node program) and over HTTP (the
// scripted peer).
#include "Foundation/Error.h"
#include "Foundation/Json.h"
#include "Foundation/JsonDepth.h"
#include "MCPClients/MCPHttpClient.h"
#include "MCPClients/MCPStdioClient.h"
#include "support/Await.h"
#include "support/McpServers.h"
#include "support/ScriptedHttpServer.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

MCPClientOptions quickRequests()
{
    MCPClientOptions options;
    options.connectTimeout = std::chrono::seconds(20); // node starting on a loaded machine
    // Long: the failure must come from the answer, not from waiting it out.
    options.requestTimeout = std::chrono::seconds(60);
    return options;
}

// Answers initialize as a server should, and every later request with a
// result whose tool schema nests DEPTH arrays.
const char *const deepServer = R"(
const depth = Number(process.argv[1]);
const deep = '['.repeat(depth) + ']'.repeat(depth);
let buffered = '';
process.stdin.on('data', (chunk) => {
  buffered += chunk;
  let end;
  while ((end = buffered.indexOf('\n')) >= 0) {
    const message = JSON.parse(buffered.slice(0, end));
    buffered = buffered.slice(end + 1);
    if (message.id === undefined) continue;
    if (message.method === 'initialize') {
      process.stdout.write(JSON.stringify({jsonrpc: '2.0', id: message.id, result: {
        protocolVersion: message.params.protocolVersion, capabilities: {tools: {}},
        serverInfo: {name: 'deep', version: '1'}}}) + '\n');
    } else {
      process.stdout.write('{"jsonrpc":"2.0","id":' + JSON.stringify(message.id)
        + ',"result":{"tools":[{"name":"x","inputSchema":' + deep + '}]}}\n');
    }
  }
});
)";

QByteArray deepResult(const QByteArray &id, int depth)
{
    return R"({"jsonrpc":"2.0","id":)" + id + R"(,"result":{"tools":[{"name":"x","inputSchema":)" + QByteArray(depth, '[')
        + QByteArray(depth, ']') + "}]}}";
}

void expectAFailureNotACrash(MCPClientProtocol &client)
{
    try {
        await(client.listTools(), std::chrono::seconds(20));
        ADD_FAILURE() << "a listing nested that deep was read";
    } catch (const Error &e) {
        EXPECT_EQ(e.message(), QStringLiteral("The MCP server sent a malformed message: its answer cannot be read (%1)")
                                   .arg(JsonNestingError().message()));
    }
}

} // namespace

TEST(MCPDeepNesting, OverStdio)
{
    for (const int depth : {100'000, 1'000'000}) {
        SCOPED_TRACE(depth);
        MCPStdioClient client(McpServers::nodeProgram(), {QStringLiteral("-e"), QString::fromUtf8(deepServer), QString::number(depth)},
                              {}, quickRequests());
        expectAFailureNotACrash(client);
    }
}

TEST(MCPDeepNesting, OverHttp)
{
    for (const int depth : {100'000, 1'000'000}) {
        SCOPED_TRACE(depth);
        ScriptedHttpServer server;
        server.setHandler([depth](const RecordedRequest &request) -> std::optional<HttpScript> {
            if (request.method != "POST")
                return HttpScript::text(405, "no event stream here");
            const Json message = json::parse(request.body);
            if (!message.contains("id"))
                return HttpScript().head(202);
            const QByteArray id = json::dump(message["id"]);
            if (message["method"] == "initialize")
                return HttpScript::json(200, R"({"jsonrpc":"2.0","id":)" + id
                                                 + R"(,"result":{"protocolVersion":"2025-06-18","capabilities":{"tools":{}},)"
                                                   R"("serverInfo":{"name":"deep","version":"1"}}})");
            return HttpScript::json(200, deepResult(id, depth));
        });
        MCPHttpClient client(server.url("/mcp"), std::nullopt, quickRequests());
        expectAFailureNotACrash(client);
    }
}
