#pragma once

// What the three MCP clients share: connect on first use, list the tools
// (every page) as tool definitions, call a tool and flatten its result to
// text. A subclass only opens its transport.

#include "MCPClients/MCPClientProtocol.h"

#include <memory>
#include <stop_token>

namespace velmora {

class JSONRPCSession;
class MCPTransport;

class MCPSessionClient : public MCPClientProtocol {
public:
    explicit MCPSessionClient(MCPClientOptions options);
    ~MCPSessionClient() override;

    QCoro::Task<QList<ToolDefinition>> listTools() override;
    QCoro::Task<QString> callTool(QString name, std::optional<QString> arguments) override;

    // Connects unless connected: makes and opens the transport (a stdio
    // server's program is looked up and started) and runs the handshake, all
    // within the connect time-out. A failed connect leaves the client
    // unconnected, and the next operation tries again.
    QCoro::Task<> connect();
    bool isConnected() const { return m_connected; }

    const MCPClientOptions &options() const { return m_options; }

protected:
    // A new, unopened transport for one connect attempt; stop ends the attempt
    // (Cancelled).
    virtual QCoro::Task<std::shared_ptr<MCPTransport>> makeTransport(std::stop_token stop) = 0;
    // Lets a subclass restate a failure of connect (the stdio client names an early exit).
    virtual std::exception_ptr connectFailure(std::exception_ptr error) { return error; }

private:
    MCPClientOptions m_options;
    std::unique_ptr<JSONRPCSession> m_session;
    bool m_connected = false;
    // The last tool called, and its call's params up to the arguments.
    QString m_callHeadOf;
    QByteArray m_callHead;
    // The last call's arguments, whose buffer the next call's are made in.
    QByteArray m_callArguments;
};

// The tool definitions of one "tools/list" result page, and its next cursor.
struct MCPToolPage {
    QList<ToolDefinition> tools;
    std::optional<QString> nextCursor;
};
MCPToolPage mcpToolPage(const OrderedJson &result);
// The arguments object of a call from the model's text (see callTool), as
// JSON text: an object as the model wrote it, "{}" for anything else.
QByteArray mcpCallArguments(const std::optional<QString> &arguments);
// The same made in text, whose buffer is reused for an object the strict
// scanner reads whole (a call's usual arguments).
void mcpCallArgumentsInto(QByteArray &text, const std::optional<QString> &arguments);
// The text parts of a "tools/call" result joined by line feeds; throws
// MCPError(toolExecutionFailed) with that text when the result is an error.
QString mcpCallResultText(const OrderedJson &result);
// The same from the whole answer message as the server wrote it; throws
// MCPError as mcpAnswerResult() does for an error answer, and
// malformedMessage for one that cannot be read.
QString mcpCallAnswerText(QByteArrayView answer);

} // namespace velmora
