#pragma once

// What the two account clients share when they read replies.

#include "Foundation/Json.h"

#include <QList>

namespace velmora::accounts {

// Replies of the account APIs are small; anything larger is not one of them.
inline constexpr qsizetype kMaxReplyBytes = 16 * 1024 * 1024;

enum class ReplySender { teamServer, cloud };

// What a user reads of a reply that could not be read: no JSON at all, or
// JSON of another form than asked for. The decoder's own words (a parser
// position, a key path) go to the debug log only.
QString unreadableReplyText(ReplySender sender, const DecodingError &error);

// A reply read with read; one that cannot be read fails with the error that
// fail makes of those words.
template<typename Read, typename Fail>
auto readReply(const QByteArray &body, ReplySender sender, Read read, Fail fail)
{
    try {
        return read(json::parse(body));
    } catch (const DecodingError &e) {
        throw fail(unreadableReplyText(sender, e));
    }
}

// A JSON array read item by item; anything else fails as a decoder would.
template<typename T>
QList<T> listFromJson(const Json &json, T (*read)(const Json &))
{
    if (!json.is_array())
        throw DecodingError(DecodingError::Kind::TypeMismatch, {},
                            QStringLiteral("Expected to decode Array but found %1 instead.")
                                .arg(QLatin1String(json::typeName(json))));
    QList<T> items;
    items.reserve(qsizetype(json.size()));
    for (const Json &item : json)
        items.append(read(item));
    return items;
}

} // namespace velmora::accounts
