/*
 * Turns a failed HTTP exchange into one error value and that value into the text a user reads. The
 * constructor taking a body tries the richest reading first and falls back step by step, and it
 * builds its result through the same factories callers use. Each factory fills just the fields its
 * kind needs and leaves the rest at their defaults, which equality and description() rely on. The
 * status phrase table serves description() when the server sent no usable text.
 */
#include "OpenAISDK/OpenAIError.h"

#include "Foundation/EndpointURL.h"
#include "Foundation/Json.h"

#include <QStringDecoder>

namespace velmora {

OpenAIError OpenAIError::httpError(int statusCode, std::optional<QString> message)
{
    OpenAIError e(Kind::HttpError);
    e.m_statusCode = statusCode;
    e.m_httpMessage = std::move(message);
    return e;
}

// The HTTP status is not carried over: an error of this kind reports statusCode() 0 even when it
// came from a 429 answer.
OpenAIError OpenAIError::apiError(OpenAIErrorResponse response)
{
    OpenAIError e(Kind::ApiError);
    e.m_response = std::move(response);
    return e;
}

OpenAIError OpenAIError::urlError() { return OpenAIError(Kind::UrlError); }

// The port text shares m_httpMessage with HttpError; description() tells the two apart by kind.
OpenAIError OpenAIError::urlError(const QString &invalidPort)
{
    OpenAIError error(Kind::UrlError);
    error.m_httpMessage = invalidPort;
    return error;
}
OpenAIError OpenAIError::unimplemented() { return OpenAIError(Kind::Unimplemented); }

namespace {

std::optional<QString> strictUtf8(const QByteArray &data)
{
    // Stateless makes a sequence cut off at the end of the data count as an error instead of being
    // held for a later call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens in this conversion to QString, so hasError() has to be asked after it.
    QString text = decoder.decode(data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

OpenAIError::OpenAIError(const QByteArray &data, int statusCode)
{
    std::optional<Json> body;
    try {
        body = json::parse(data);
    } catch (const DecodingError &) {
    }
    if (body) {
        try {
            *this = apiError(OpenAIErrorResponse::fromJson(*body));
            return;
        } catch (const DecodingError &) {
        }
        // {"code": 1001, "message": "busy"} has no "error" member and lands here, giving an
        // HttpError with "busy". The body's own code is dropped in favour of the HTTP status.
        // Without a message, the raw text below is used.
        try {
            auto flat = GeneralHttpError::fromJson(*body);
            if (flat.message) {
                *this = httpError(statusCode, std::move(flat.message));
                return;
            }
        } catch (const DecodingError &) {
        }
    }
    *this = httpError(statusCode, strictUtf8(data));
}

QString OpenAIError::description() const
{
    switch (m_kind) {
    case Kind::HttpError:
        // The message is substituted last, so a "%1" inside server text stays as it is. An empty
        // message counts as none: a 404 then reads "Unexpected http code 404 Not Found".
        if (m_httpMessage && !m_httpMessage->isEmpty())
            return QStringLiteral("Unexpected http code %1\n%2").arg(m_statusCode).arg(*m_httpMessage);
        return QStringLiteral("Unexpected http code %1 %2").arg(m_statusCode).arg(httpReasonPhrase(m_statusCode));
    case Kind::ApiError:
        // Without a code there is nothing to put between "Error" and the colon.
        if (const QString code = m_response->error.code.value_or(QString()); !code.isEmpty())
            return QStringLiteral("Error %1: %2").arg(code, m_response->error.message);
        return QStringLiteral("Error: %1").arg(m_response->error.message);
    case Kind::UrlError: return m_httpMessage ? invalidPortMessage(*m_httpMessage) : QStringLiteral("Invalid domain");
    case Kind::Unimplemented: return QStringLiteral("Unimplemented");
    }
    // Every enumerator returns above; this serves a value outside the enum.
    return {};
}

bool operator==(const OpenAIError &a, const OpenAIError &b)
{
    return a.m_kind == b.m_kind && a.m_statusCode == b.m_statusCode && a.m_httpMessage == b.m_httpMessage
        && a.m_response == b.m_response;
}

QString httpReasonPhrase(int statusCode)
{
    switch (statusCode) {
    case 400: return QStringLiteral("Bad Request");
    case 401: return QStringLiteral("Unauthorized");
    case 403: return QStringLiteral("Forbidden");
    case 404: return QStringLiteral("Not Found");
    case 405: return QStringLiteral("Method Not Allowed");
    case 408: return QStringLiteral("Request Timeout");
    case 409: return QStringLiteral("Conflict");
    case 413: return QStringLiteral("Payload Too Large");
    case 415: return QStringLiteral("Unsupported Media Type");
    case 422: return QStringLiteral("Unprocessable Entity");
    case 429: return QStringLiteral("Too Many Requests");
    case 500: return QStringLiteral("Internal Server Error");
    case 501: return QStringLiteral("Not Implemented");
    case 502: return QStringLiteral("Bad Gateway");
    case 503: return QStringLiteral("Service Unavailable");
    case 504: return QStringLiteral("Gateway Timeout");
    case 505: return QStringLiteral("HTTP Version Not Supported");
    default: return {};
    }
}

} // namespace velmora
