/*
 * Builds a request URL from a base address, an optional override and an endpoint path, and checks
 * a typed port separately. joinEndpointURL parses the base, lets the override replace parts of it,
 * then appends the endpoint's path, query and fragment; it returns nothing when no valid URL
 * results. invalidPort scans the raw text without QUrl and returns the offending port, which
 * invalidPortMessage can word for display.
 */
#include "Foundation/EndpointURL.h"

namespace velmora {

namespace {

// Inner slashes stay: "/v1/x/" gives "v1/x", while "//" gives an empty string.
QString trimmedSlashes(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == QLatin1Char('/'))
        ++begin;
    while (end > begin && text[end - 1] == QLatin1Char('/'))
        --end;
    return text.mid(begin, end - begin);
}

std::optional<QUrl> parseUrl(const QString &text)
{
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

} // namespace

std::optional<QString> invalidPort(const QString &address)
{
    const QString text = address.trimmed();
    const qsizetype scheme = text.indexOf(QLatin1String("://"));
    const qsizetype start = scheme < 0 ? 0 : scheme + 3;
    qsizetype end = start;
    while (end < text.size() && text[end] != u'/' && text[end] != u'?' && text[end] != u'#')
        ++end;
    QString authority = text.mid(start, end - start);
    // Drops user information, whose own colon would otherwise pass for the port's:
    // "user:pw@host:70000" leaves "host:70000". Without an '@', lastIndexOf gives -1 and the whole
    // text is kept.
    authority = authority.mid(authority.lastIndexOf(u'@') + 1);
    qsizetype colon = -1;
    if (authority.startsWith(u'[')) { // an IPv6 address: the port follows its bracket
        const qsizetype close = authority.indexOf(u']');
        if (close >= 0 && close + 1 < authority.size() && authority[close + 1] == u':')
            colon = close + 1;
    } else {
        colon = authority.indexOf(u':');
    }
    // No colon, or nothing after it as in "host:", counts as no port given and so is not an error.
    if (colon < 0 || colon + 1 == authority.size())
        return std::nullopt;
    const QString port = authority.mid(colon + 1);
    // Five characters are enough for 65535 and keep toInt from overflowing.
    bool digits = port.size() <= 5;
    for (const QChar c : port)
        digits = digits && c >= u'0' && c <= u'9';
    if (digits && port.toInt() >= 1 && port.toInt() <= 65535)
        return std::nullopt;
    return port;
}

QString invalidPortMessage(const QString &port)
{
    return QStringLiteral("Invalid port \"%1\": a port is a number from 1 to 65535").arg(port);
}

std::optional<QUrl> joinEndpointURL(const QString &baseURL, const std::optional<QString> &override, const QString &path)
{
    const QString base = baseURL.trimmed();
    const QString endpoint = path.trimmed();
    if (base.isEmpty())
        return std::nullopt;

    const QString lowered = base.toLower();
    const bool hasScheme = lowered.startsWith(QLatin1String("http://")) || lowered.startsWith(QLatin1String("https://"));
    // The scheme must be added before parsing, or QUrl would read "localhost:8080" as scheme
    // "localhost".
    std::optional<QUrl> parsed = parseUrl(hasScheme ? base : QStringLiteral("https://") + base);
    if (!parsed)
        return std::nullopt;
    QUrl url = *parsed;

    if (override) {
        const QString text = override->trimmed();
        if (!text.isEmpty()) {
            // Any case, as for the base: "HTTPS://host" is a scheme, not a host named "https".
            const bool overrideHasScheme = text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
                                        || text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
            // An override that does not parse is ignored and the base stands.
            if (auto other = parseUrl(overrideHasScheme ? text : QStringLiteral("https://") + text)) {
                if (!other->scheme().isEmpty())
                    url.setScheme(other->scheme());
                if (!other->host().isEmpty())
                    url.setHost(other->host(QUrl::FullyEncoded), QUrl::StrictMode);
                url.setPort(other->port());
                url.setUserName(other->userName(QUrl::FullyEncoded), QUrl::StrictMode);
                url.setPassword(other->password(QUrl::FullyEncoded), QUrl::StrictMode);
                const QString otherPath = trimmedSlashes(other->path(QUrl::FullyDecoded));
                if (!otherPath.isEmpty())
                    url.setPath(QLatin1Char('/') + otherPath, QUrl::DecodedMode);
            }
        }
    }

    const QString basePath = trimmedSlashes(url.path(QUrl::FullyDecoded));

    QString endpointPath = endpoint;
    std::optional<QString> fragment;
    std::optional<QString> query;
    // The fragment is cut first, since a '?' after '#' belongs to the fragment.
    if (const qsizetype hash = endpointPath.indexOf(QLatin1Char('#')); hash >= 0) {
        fragment = endpointPath.mid(hash + 1);
        endpointPath.truncate(hash);
    }
    if (const qsizetype question = endpointPath.indexOf(QLatin1Char('?')); question >= 0) {
        query = endpointPath.mid(question + 1);
        endpointPath.truncate(question);
    }

    QString joined;
    if (!basePath.isEmpty()) {
        joined = QLatin1Char('/') + basePath;
        if (!endpointPath.isEmpty()) {
            if (!endpointPath.startsWith(QLatin1Char('/')))
                joined += QLatin1Char('/');
            joined += endpointPath;
        }
    } else if (!endpointPath.isEmpty()) {
        joined = endpointPath.startsWith(QLatin1Char('/')) ? endpointPath : QLatin1Char('/') + endpointPath;
    }
    // Both paths are in decoded form here, so DecodedMode encodes them once; a '%' in the endpoint
    // path is taken literally.
    url.setPath(joined, QUrl::DecodedMode);

    if (fragment && !fragment->isEmpty())
        url.setFragment(*fragment, QUrl::DecodedMode);

    if (query && !query->isEmpty()) {
        const QString existing = url.query(QUrl::FullyEncoded);
        // The base's own query comes first: "a=1" and "b=2" become "a=1&b=2".
        url.setQuery(existing.isEmpty() ? *query : existing + QLatin1Char('&') + *query, QUrl::TolerantMode);
    }

    if (!url.isValid())
        return std::nullopt;
    return url;
}

} // namespace velmora
