#pragma once

// The response check of the APIs that send their error body also with status
// 200, and whose other bodies (HTML pages of proxies) are never shown. Shared
// by the clients of those APIs; include it only in sources (it brings the
// JSON library).

#include "Foundation/Json.h"
#include "OpenAISDK/OpenAIErrorResponse.h"

#include <QByteArray>

#include <optional>

namespace velmora::sdk {

// Throws ClientError::apiError for a body that reads as ErrorBody whatever the
// status; otherwise passes status 200; otherwise ClientError::httpError with
// the status and the "message" of a flat {"code", "message"} body, or no
// message. The body text itself never becomes the message.
template<typename ErrorBody, typename ClientError>
void checkErrorBody(const QByteArray &body, int statusCode)
{
    std::optional<Json> document;
    try {
        document = json::parse(body);
    } catch (const DecodingError &) {
    }
    if (document) {
        std::optional<ErrorBody> error;
        try {
            error = ErrorBody::fromJson(*document);
        } catch (const DecodingError &) {
        }
        if (error)
            throw ClientError::apiError(std::move(*error));
    }
    if (statusCode == 200)
        return;
    std::optional<QString> message;
    if (document) {
        try {
            message = GeneralHttpError::fromJson(*document).message;
        } catch (const DecodingError &) {
        }
    }
    throw ClientError::httpError(statusCode, std::move(message));
}

} // namespace velmora::sdk
