#pragma once

// Endpoint URLs with a part that comes from outside (an Azure deployment, a
// model id): each such part stays one path segment, so "/", "?", "#" or ".."
// in it can never reach another path or the query.

#include <QString>
#include <QStringList>
#include <QUrl>

namespace velmora {

// baseURL joined as makeEndpointURL joins it, then each of segments as one
// percent-encoded path segment, then query (already encoded, "a=b&c=d")
// appended to the base's own. Throws OpenAIError::urlError() for an unusable
// base and for a segment that is empty, "." or "..".
QUrl makeEndpointURL(const QString &baseURL, const QStringList &segments, const QString &query = {});

} // namespace velmora
