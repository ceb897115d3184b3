#pragma once

// One connection to a Model Context Protocol server, whatever its transport.
// A client connects on its first operation (the initialize handshake) and
// stays connected until it is destroyed, which closes the connection (a child
// process is ended, an event stream closed, an HTTP session deleted).

#include "ToolDefinition/ToolDefinition.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

namespace velmora {

// Every operation has a bound, so a server that never answers cannot stall
// whoever waits for it.
struct MCPClientOptions {
    // Starting the server (a child process, the event stream) and the initialize handshake.
    std::chrono::milliseconds connectTimeout{30000};
    // One request: a page of the tool list, a tool call.
    std::chrono::milliseconds requestTimeout{60000};

    // The options clients get when none are given; tests shorten them.
    static MCPClientOptions &defaults();
};

class MCPClientProtocol {
public:
    virtual ~MCPClientProtocol() = default;

    // The server's tools, in its order, with their input schemas as JSON text.
    virtual QCoro::Task<QList<ToolDefinition>> listTools() = 0;
    // Calls one tool. arguments: the model's JSON text; absent means no
    // arguments, text that is not JSON throws DecodingError before anything is
    // sent. Returns the text parts of the result joined by line feeds; a
    // result the server marks as an error throws MCPError(toolExecutionFailed).
    virtual QCoro::Task<QString> callTool(QString name, std::optional<QString> arguments) = 0;
};

} // namespace velmora
