#pragma once

// The failures of the Claude Messages client, with the texts users see.

#include "ClaudeSDK/ClaudeStreamEvent.h"
#include "Foundation/Error.h"

#include <optional>

namespace velmora {

class ClaudeClientError : public Error {
public:
    enum class Kind { httpError, apiError, invalidURL };

    // "Unexpected http code N", then a line break and the message when there is one.
    static ClaudeClientError httpError(int statusCode, std::optional<QString> message = std::nullopt);
    // "Error <type>: <message>"
    static ClaudeClientError apiError(ClaudeErrorResponse response);
    // "Invalid URL"
    static ClaudeClientError invalidURL();

    Kind kind() const { return m_kind; }
    int statusCode() const { return m_statusCode; }
    const std::optional<ClaudeErrorResponse> &response() const { return m_response; }

private:
    ClaudeClientError(Kind kind, QString text) : Error(std::move(text)), m_kind(kind) {}
    Kind m_kind;
    int m_statusCode = 0;
    std::optional<ClaudeErrorResponse> m_response;
};

} // namespace velmora
