#include "LLMClients/EndpointURL.h"

#include "Foundation/EndpointURL.h"
#include "OpenAISDK/OpenAIError.h"

namespace velmora {

QUrl makeEndpointURL(const QString &baseURL, const std::optional<QString> &override, const QString &path)
{
    if (std::optional<QUrl> url = joinEndpointURL(baseURL, override, path))
        return *url;
    throw OpenAIError::urlError();
}

} // namespace velmora
