/*
 * Joins the base and query first and only then adds the segments to the finished URL's encoded
 * path, so the query stays behind them.
 */
#include "LLMClients/ChatCompletions/EndpointSegments.h"

#include "LLMClients/EndpointURL.h"
#include "OpenAISDK/OpenAIError.h"

namespace velmora {

QUrl makeEndpointURL(const QString &baseURL, const QStringList &segments, const QString &query)
{
    QUrl url = makeEndpointURL(baseURL, std::nullopt, query.isEmpty() ? QString() : QLatin1Char('?') + query);
    QString path = url.path(QUrl::FullyEncoded);
    // Otherwise a base path "/v1/" with segment "a/b" would give "/v1//a%2Fb" instead of
    // "/v1/a%2Fb".
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    for (const QString &segment : segments) {
        // URLs put dot segments back in readable form, and clients resolve them.
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            throw OpenAIError::urlError();
        path += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(segment));
    }
    // The path is already encoded; setPath's default DecodedMode would turn "%2F" into "%252F".
    url.setPath(path, QUrl::TolerantMode);
    if (!url.isValid())
        throw OpenAIError::urlError();
    return url;
}

} // namespace velmora
