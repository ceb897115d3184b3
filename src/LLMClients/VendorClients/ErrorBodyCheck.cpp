#include "LLMClients/VendorClients/ErrorBodyCheck.h"

#include "Foundation/Json.h"
#include "OpenAISDK/OpenAIError.h"

namespace velmora {

void errorBodyCheck(const QByteArray &body, int statusCode)
{
    std::optional<Json> parsed;
    try {
        parsed = json::parse(body);
    } catch (const DecodingError &) {
    }
    if (parsed) {
        std::optional<OpenAIErrorResponse> error;
        try {
            error = OpenAIErrorResponse::fromJson(*parsed);
        } catch (const DecodingError &) {
        }
        if (error)
            throw OpenAIError::apiError(std::move(*error));
    }
    if (statusCode == 200)
        return;
    std::optional<QString> message;
    if (parsed) {
        try {
            message = GeneralHttpError::fromJson(*parsed).message;
        } catch (const DecodingError &) {
        }
    }
    throw OpenAIError::httpError(statusCode, std::move(message));
}

} // namespace velmora
