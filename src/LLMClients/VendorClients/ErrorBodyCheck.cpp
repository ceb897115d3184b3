/*
 * Binds the SDK's generic body check to one error record type and one exception type.
 */
#include "LLMClients/VendorClients/ErrorBodyCheck.h"

#include "OpenAISDK/ErrorBodyCheck.h"
#include "OpenAISDK/OpenAIError.h"

namespace velmora {

void errorBodyCheck(const QByteArray &body, int statusCode)
{
    sdk::checkErrorBody<OpenAIErrorResponse, OpenAIError>(body, statusCode);
}

} // namespace velmora
