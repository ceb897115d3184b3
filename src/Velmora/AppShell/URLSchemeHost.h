/*
 * Turns the one accepted URL host word into an enum value and back; both functions must change
 * when a host is added.
 */
#pragma once

#include <QStringView>

#include <optional>

namespace velmora {

enum class URLSchemeHost { conversations };

// Exactly "conversations", case-sensitive.
inline std::optional<URLSchemeHost> urlSchemeHostFromRawValue(QStringView text)
{
    if (text == u"conversations")
        return URLSchemeHost::conversations;
    return std::nullopt;
}

inline QStringView rawValue(URLSchemeHost) { return u"conversations"; }

} // namespace velmora
