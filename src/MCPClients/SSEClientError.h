/*
 * Gives each failure of the event-stream transport a kind that code can test and a readable text,
 * both set together by static factories because the constructor is private.
 */
#pragma once

#include "Foundation/Error.h"

namespace velmora {

// The failures of the event-stream transport.
class SSEClientError : public Error {
public:
    enum class Kind { connectionError, readError, writeError, invalidURL, invalidEndpoint, endpointNotReceived };

    static SSEClientError connectionError(QString text) { return SSEClientError(Kind::connectionError, std::move(text)); }
    static SSEClientError readError(QString text) { return SSEClientError(Kind::readError, std::move(text)); }
    static SSEClientError writeError(QString text) { return SSEClientError(Kind::writeError, std::move(text)); }
    // The kinds without a text of their own pass an empty one, since message() returns a fixed
    // sentence for them.
    static SSEClientError invalidURL() { return SSEClientError(Kind::invalidURL, {}); }
    static SSEClientError invalidEndpoint() { return SSEClientError(Kind::invalidEndpoint, {}); }
    static SSEClientError endpointNotReceived() { return SSEClientError(Kind::endpointNotReceived, {}); }

    Kind kind() const { return m_kind; }

    QString message() const override
    {
        // There is no default case, so a compiler can warn when a new Kind has no text here. The
        // return after the switch covers a value outside the enumeration.
        switch (m_kind) {
        case Kind::connectionError:
            return QStringLiteral("SSE connection error: ") + m_message;
        case Kind::readError:
            return QStringLiteral("SSE read error: ") + m_message;
        case Kind::writeError:
            return QStringLiteral("SSE write error: ") + m_message;
        case Kind::invalidURL:
            return QStringLiteral("Invalid SSE URL");
        case Kind::invalidEndpoint:
            return QStringLiteral("Invalid endpoint URL");
        case Kind::endpointNotReceived:
            return QStringLiteral("Endpoint not received from SSE stream");
        }
        return m_message;
    }

private:
    // The text is stored by Error; message() puts the prefix in front each time it is asked.
    SSEClientError(Kind kind, QString text) : Error(std::move(text)), m_kind(kind) {}
    Kind m_kind;
};

} // namespace velmora
