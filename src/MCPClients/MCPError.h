#pragma once

// The failures of the MCP clients. The session's own failures (a request that
// timed out, a JSON-RPC error answer, a connection that closed, a message that
// is not JSON-RPC) are cases here as well, so every failure of an MCP
// operation is one type with a readable text.

#include "Foundation/Error.h"

#include <optional>

namespace velmora {

class MCPError : public Error {
public:
    enum class Kind {
        initializationFailed,
        toolsListFailed,
        toolExecutionFailed,
        httpError,
        noResult,
        invalidResponse,
        requestTimedOut,
        serverError,
        connectionClosed,
        malformedMessage,
    };

    static MCPError initializationFailed(QString text) { return MCPError(Kind::initializationFailed, std::move(text)); }
    static MCPError toolsListFailed(QString text) { return MCPError(Kind::toolsListFailed, std::move(text)); }
    static MCPError toolExecutionFailed(QString text) { return MCPError(Kind::toolExecutionFailed, std::move(text)); }
    static MCPError httpError(int status);
    static MCPError noResult() { return MCPError(Kind::noResult, {}); }
    static MCPError invalidResponse() { return MCPError(Kind::invalidResponse, {}); }
    // method: the JSON-RPC method that got no answer in time.
    static MCPError requestTimedOut(QString method) { return MCPError(Kind::requestTimedOut, std::move(method)); }
    // A JSON-RPC error answer.
    static MCPError serverError(qint64 code, QString text);
    static MCPError connectionClosed(QString text) { return MCPError(Kind::connectionClosed, std::move(text)); }
    // A child process that ended; exitCode() tells its status.
    static MCPError processExited(int exitCode);
    static MCPError malformedMessage(QString detail) { return MCPError(Kind::malformedMessage, std::move(detail)); }

    Kind kind() const { return m_kind; }
    // The text the case carries (for httpError the status, for serverError the server's message).
    QString detail() const { return m_detail; }
    std::optional<int> exitCode() const { return m_exitCode; }
    qint64 code() const { return m_code; }

    QString message() const override;

private:
    MCPError(Kind kind, QString detail) : m_kind(kind), m_detail(std::move(detail)) {}

    Kind m_kind;
    QString m_detail;
    qint64 m_code = 0;
    std::optional<int> m_exitCode;
};

} // namespace velmora
