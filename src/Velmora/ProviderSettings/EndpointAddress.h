#pragma once

// What users type into the address fields of the provider editors, made into
// what the clients are given: "api.example.org/v1/", "HTTPS://proxy.example.org",
// "localhost:8080" and "https://host/v1/v1" all have one usable form.

#include <QString>

namespace velmora {

// The custom domain of a key-based provider (a host, maybe with a path): a
// value that begins with "https://" loses that prefix and every "/" at either
// end of the rest; with stripVersion (the vendors whose client appends "/v1"
// itself) a trailing "/v1", however often repeated, goes too. Any other value,
// one with "http://" included, stays as typed.
QString normalizedCustomDomain(const QString &value, bool stripVersion);

// Slashes and every "/v1" at the end removed: for a client that appends "/v1".
QString withoutTrailingVersion(const QString &address);

// The base address of a user-configured endpoint: white space trimmed; a
// scheme in any case becomes "https://" or "http://"; an address without one
// gets "http://" when it names this machine (localhost, 127.0.0.0/8, [::1])
// and "https://" otherwise; "/" at the ends removed; a "/v1" repeated at the
// end kept once; a pasted ".../chat/completions" cut back to its base. Empty
// stays empty.
QString normalizedEndpointAddress(const QString &typed);

} // namespace velmora
