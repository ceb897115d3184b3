/*
 * Builds the error cases that carry a number beside their text, and turns a case into a readable
 * sentence. The factories here go through the private constructor and then set the extra field;
 * message() chooses its wording by kind alone.
 */
#include "MCPClients/MCPError.h"

namespace velmora {

MCPError MCPError::httpError(int status)
{
    // The status is kept twice, as text for message() and as a number for code(): 404 reads "HTTP
    // error: 404".
    MCPError error(Kind::httpError, QString::number(status));
    error.m_code = status;
    return error;
}

MCPError MCPError::serverError(qint64 code, QString text)
{
    MCPError error(Kind::serverError, std::move(text));
    error.m_code = code;
    return error;
}

MCPError MCPError::processExited(int exitCode)
{
    // Shares its kind with other closed connections, so only a set exitCode() marks the end of a
    // process; a code of 0 is set too.
    MCPError error(Kind::connectionClosed, QStringLiteral("process exited, code: %1").arg(exitCode));
    error.m_exitCode = exitCode;
    return error;
}

QString MCPError::message() const
{
    switch (m_kind) {
    case Kind::initializationFailed:
        return QStringLiteral("MCP initialization failed: ") + m_detail;
    case Kind::toolsListFailed:
        return QStringLiteral("Tools list failed: ") + m_detail;
    case Kind::toolExecutionFailed:
        return QStringLiteral("Tool execution failed: ") + m_detail;
    case Kind::httpError:
        return QStringLiteral("HTTP error: ") + m_detail;
    case Kind::noResult:
        return QStringLiteral("No result returned");
    case Kind::invalidResponse:
        return QStringLiteral("Invalid HTTP response");
    case Kind::requestTimedOut:
        return QStringLiteral("The MCP server did not answer in time (%1)").arg(m_detail);
    case Kind::serverError:
        return QStringLiteral("MCP error %1: %2").arg(m_code).arg(m_detail);
    case Kind::connectionClosed:
        return QStringLiteral("MCP connection closed: ") + m_detail;
    case Kind::malformedMessage:
        return QStringLiteral("The MCP server sent a malformed message: ") + m_detail;
    }
    return m_detail;
}

} // namespace velmora
