#pragma once

// Endpoint URLs of the OpenAI-style clients, joined by joinEndpointURL
// (Foundation/EndpointURL.h).

#include <QString>
#include <QUrl>

#include <optional>

namespace velmora {

// Throws OpenAIError::urlError() ("Invalid domain") for an empty or unusable
// base, and urlError(port) for a base or override whose port is no port.
QUrl makeEndpointURL(const QString &baseURL, const std::optional<QString> &override, const QString &path);

} // namespace velmora
