/*
 * Rewrites typed addresses by cutting text at both ends, without parsing them as URLs. The two
 * functions for clients that add their own parts return what is left after cutting, while
 * normalizedEndpointAddress() also settles the scheme. Slashes are chopped before each suffix
 * test, since a trailing "/" would hide the suffix.
 */
#include "Velmora/ProviderSettings/EndpointAddress.h"

#include <QHostAddress>
#include <QUrl>

namespace velmora {

namespace {

const QLatin1String kVersion("/v1");
const QLatin1String kChatCompletions("/chat/completions");

void chopSlashes(QString &text)
{
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
}

bool namesThisMachine(const QString &address)
{
    // The host is what comes before the first "/", ":" port or "?"; an IPv6
    // literal keeps its brackets.
    QString host = address.section(QLatin1Char('/'), 0, 0).section(QLatin1Char('?'), 0, 0);
    if (host.startsWith(QLatin1Char('['))) {
        // For "[::1]:8080" the bracket closes at index 4, so three characters from index 1 give
        // "::1".
        host = host.mid(1, host.indexOf(QLatin1Char(']')) - 1);
    } else {
        host = host.section(QLatin1Char(':'), 0, 0);
    }
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress ip;
    return ip.setAddress(host) && ip.isLoopback();
}

} // namespace

QString normalizedCustomDomain(const QString &value, bool stripVersion)
{
    const QLatin1String secure("https://");
    if (!value.startsWith(secure))
        return value;
    QString rest = value.mid(secure.size());
    qsizetype begin = 0;
    while (begin < rest.size() && rest[begin] == QLatin1Char('/'))
        ++begin;
    rest.remove(0, begin);
    chopSlashes(rest);
    return stripVersion ? withoutTrailingVersion(rest) : rest;
}

QString withoutTrailingVersion(const QString &address)
{
    QString rest = address;
    chopSlashes(rest);
    // "host/v1/v1/" loses its slash, then one "/v1" per pass, and ends as "host".
    while (rest.endsWith(kVersion, Qt::CaseInsensitive)) {
        rest.chop(kVersion.size());
        chopSlashes(rest);
    }
    return rest;
}

QString normalizedEndpointAddress(const QString &typed)
{
    QString address = typed.trimmed();
    if (address.isEmpty())
        return address;

    QString scheme;
    for (const QLatin1String known : {QLatin1String("https://"), QLatin1String("http://")}) {
        if (address.startsWith(known, Qt::CaseInsensitive)) {
            scheme = known;
            address.remove(0, known.size());
            break;
        }
    }
    while (address.startsWith(QLatin1Char('/')))
        address.remove(0, 1);
    // Decided after the leading slashes are gone, because the host is read from the very start of
    // the text.
    if (scheme.isEmpty())
        scheme = namesThisMachine(address) ? QStringLiteral("http://") : QStringLiteral("https://");

    chopSlashes(address);
    // Cut before the version loop, so that "host/v1/v1/chat/completions" still ends as "host/v1".
    if (address.endsWith(kChatCompletions, Qt::CaseInsensitive)) {
        address.chop(kChatCompletions.size());
        chopSlashes(address);
    }
    // Tests for a pair and removes one, which leaves the last "/v1" in place.
    while (address.endsWith(kVersion + kVersion, Qt::CaseInsensitive)) {
        address.chop(kVersion.size());
        chopSlashes(address);
    }
    return address.isEmpty() ? QString() : scheme + address;
}

} // namespace velmora
