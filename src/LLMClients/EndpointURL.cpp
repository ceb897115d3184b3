#include "LLMClients/EndpointURL.h"

#include "Foundation/EndpointURL.h"
#include "OpenAISDK/OpenAIError.h"

namespace velmora {

QUrl makeEndpointURL(const QString &baseURL, const std::optional<QString> &override, const QString &path)
{
    // A port out of range is said as a port, not as a domain.
    for (const QString &address : {baseURL, override.value_or(QString())}) {
        if (const std::optional<QString> port = invalidPort(address))
            throw OpenAIError::urlError(*port);
    }
    if (std::optional<QUrl> url = joinEndpointURL(baseURL, override, path))
        return *url;
    throw OpenAIError::urlError();
}

} // namespace velmora
