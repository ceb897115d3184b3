/*
 * Builds the client's errors, each pairing its kind with a finished text and, where one applies,
 * the status code or the decoded error reply.
 */
#include "ClaudeSDK/ClaudeClientError.h"

namespace velmora {

ClaudeClientError ClaudeClientError::httpError(int statusCode, std::optional<QString> message)
{
    QString text = QStringLiteral("Unexpected http code %1").arg(statusCode);
    // An empty message counts as none, so the text does not end in a bare line break.
    if (message && !message->isEmpty())
        text += u'\n' + *message;
    ClaudeClientError error(Kind::httpError, std::move(text));
    error.m_statusCode = statusCode;
    return error;
}

ClaudeClientError ClaudeClientError::apiError(ClaudeErrorResponse response)
{
    ClaudeClientError error(Kind::apiError,
                            QStringLiteral("Error %1: %2").arg(response.error.type, response.error.message));
    // Moved only after the text above has been built from its fields.
    error.m_response = std::move(response);
    return error;
}

ClaudeClientError ClaudeClientError::invalidURL()
{
    return ClaudeClientError(Kind::invalidURL, QStringLiteral("Invalid URL"));
}

} // namespace velmora
