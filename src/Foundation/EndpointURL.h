#pragma once

// The one way endpoint URLs are joined from the base addresses users type
// (with or without a scheme, stray spaces or slashes) and an endpoint path
// (which may carry a query after "?" and a fragment after "#").

#include <QString>
#include <QUrl>

#include <optional>

namespace velmora {

// baseURL gets "https://" unless it starts with http:// or https:// (any case);
// so does override. override, when given and usable, replaces the scheme and host (when it has
// them), the port, user and password (always), and the path (when it has one).
// Without a usable base (empty, or no URL can be formed) there is no URL; each
// protocol client reports that with its own error.
std::optional<QUrl> joinEndpointURL(const QString &baseURL, const std::optional<QString> &override,
                                    const QString &path);

// The port an address as users type it (with or without a scheme, a user,
// a path) names when that is no port: not a number from 1 to 65535. None
// when the address names no port, or a usable one.
std::optional<QString> invalidPort(const QString &address);

// What a client says of such a port.
QString invalidPortMessage(const QString &port);

} // namespace velmora
