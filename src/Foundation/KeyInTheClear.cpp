/*
 * Refuses a request, by throwing, when its headers would carry a credential over plain http to
 * another machine. Permission, scheme and host are tested first, and the header fields are read
 * only when none of these lets the request pass.
 */
#include "Foundation/KeyInTheClear.h"

#include <QStringList>

namespace velmora {

namespace {

// Works by exclusion: an unlisted field counts as a credential unless its value is blank or a bare
// Bearer, so a new harmless header has to join the list.
bool carriesCredential(const QByteArray &name, const QByteArray &value)
{
    static const char *const plainFields[] = {"Content-Type", "Accept",       "Accept-Language", "Connection",
                                              "User-Agent",   "HTTP-Referer", "X-Title"};
    for (const char *plain : plainFields) {
        if (name.compare(plain, Qt::CaseInsensitive) == 0)
            return false;
    }
    // Trimming turns "Bearer " with an empty key into the bare word.
    QByteArray secret = value.trimmed();
    if (secret.compare("Bearer", Qt::CaseInsensitive) == 0)
        return false;
    return !secret.isEmpty();
}

} // namespace

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || host == QLatin1String("::1")
        || host == QLatin1String("0:0:0:0:0:0:0:1"))
        return true;
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4 || parts.first() != QLatin1String("127"))
        return false;
    for (const QString &part : parts) {
        bool ok = false;
        if (part.isEmpty() || part.size() > 3 || part.toUInt(&ok) > 255 || !ok)
            return false;
    }
    return true;
}

void refuseKeyInTheClear(const QUrl &url, const HttpHeaders &headers, bool allowed)
{
    if (allowed || url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0 || isLoopbackHost(url.host()))
        return;
    for (const auto &[name, value] : headers.fields()) {
        if (carriesCredential(name, value))
            throw HttpError(HttpError::Kind::InvalidRequest,
                            QStringLiteral("The API key is not sent to %1 over plain http, where anyone on the way "
                                           "could read it. Use an https address, or allow sending the key without "
                                           "encryption in this provider's settings.")
                                .arg(url.host()));
    }
}

} // namespace velmora
