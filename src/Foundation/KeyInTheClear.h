#pragma once

// Keys never travel unencrypted to another machine by accident: a request that
// carries a credential over plain http to a host other than this machine is
// refused before anything is sent, unless the user allowed it for that provider
// (a server on the local network without TLS, say).

#include "Foundation/HttpClient.h"

#include <QUrl>

namespace velmora {

// Whether the host is this machine: "localhost", 127.0.0.0/8 or ::1.
bool isLoopbackHost(const QString &host);

// Throws HttpError(InvalidRequest), naming the host, when url is plain http to
// a host that is not this machine and a field of headers carries a credential
// (anything but the fixed content, accept, language and attribution fields,
// with more in it than a bare "Bearer").
void refuseKeyInTheClear(const QUrl &url, const HttpHeaders &headers, bool allowed);

} // namespace velmora
