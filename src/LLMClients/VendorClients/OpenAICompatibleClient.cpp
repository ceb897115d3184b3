/*
 * Resolves the header name once in the constructor, so headers() never meets an empty one, and
 * builds the key field from it for servers of the user's choice.
 */
#include "LLMClients/VendorClients/OpenAICompatibleClient.h"

namespace velmora {

OpenAICompatibleClient::OpenAICompatibleClient(QString baseURL, QString apiKey, QString headerKey, QStringList models)
    : m_baseURL(std::move(baseURL)), m_apiKey(std::move(apiKey)),
      m_headerKey(headerKey.isEmpty() ? QStringLiteral("Authorization") : std::move(headerKey)),
      m_models(std::move(models))
{
}

bool OpenAICompatibleClient::supportsModel(const QString &model) const
{
    if (m_models.isEmpty())
        return model.startsWith(QLatin1String("gpt")) || model.startsWith(QLatin1String("o1"));
    return m_models.contains(model);
}

HttpHeaders OpenAICompatibleClient::headers() const
{
    if (m_apiKey.isEmpty())
        return {};
    // The comparison is case-sensitive: "authorization" misses it and sends the bare key, as
    // "api-key" does.
    if (m_headerKey == QLatin1String("Authorization"))
        return bearer(m_apiKey);
    HttpHeaders headers;
    headers.add(m_headerKey.toUtf8(), m_apiKey.toUtf8());
    return headers;
}

} // namespace velmora
