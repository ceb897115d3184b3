#pragma once

// Addresses as users type them ("api.example.org/", "HTTPS://Proxy.example.org",
// " http://10.0.0.2:8080 ") made into one form that paths can be appended to.

#include <QString>

namespace velmora {

// White space trimmed; a scheme written in any case becomes "https://" or
// "http://", and an address without one gets "http://" when it names this
// machine (localhost, 127.x.x.x, [::1]) and "https://" otherwise; every
// "/" at either end of what the user typed removed. An empty text stays empty.
QString normalizedBaseAddress(const QString &typed);

} // namespace velmora
