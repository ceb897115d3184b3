#pragma once

// Private to Foundation's HTTP code: what HttpClient and DirectHttpExchange
// share, so that both roads check, refuse and trust alike.

#include "Foundation/HttpClient.h"

#include <optional>

namespace velmora::httpshared {

// The system's CA bundle file (empty when none is found).
QString systemCaBundlePath();
// The system bundle followed by the extra PEM file; HttpError(Tls) when the extra file cannot be read.
QByteArray caBundleWithExtra(const QString &systemCa, const QString &extraCaFile);
// Fails with HttpError(InvalidRequest) before anything is sent, as HttpClient::send does.
void checkRequest(const HttpRequest &request);
// Where a redirect sends the request; nothing when the response is no redirect.
std::optional<QUrl> redirectTarget(const HttpResponseHead &head);
// The error of a redirect the request does not follow (RedirectPolicy::Refuse).
HttpError refusedRedirect(const QUrl &from, const QUrl &to);
// The proxy URL the process set (HttpClient::setProxyUrl) and the resolver over HTTPS; under one lock.
QByteArray processProxy();
QByteArray processDnsOverHttps();

} // namespace velmora::httpshared
