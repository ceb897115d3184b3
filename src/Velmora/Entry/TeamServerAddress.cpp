// The team server a link names, kept apart from the rest of the link actions
// (it needs nothing of the store, so the link fuzzer builds it too).
#include "Velmora/Entry/LinkActions.h"

#include "Foundation/Error.h"
#include "Foundation/KeyInTheClear.h"

namespace velmora {

QUrl LinkActions::teamServerAddress(const QString &domain)
{
    const QString trimmed = domain.trimmed();
    QUrl url = trimmed.contains(QLatin1String("://")) ? QUrl(trimmed, QUrl::StrictMode)
                                                      : QUrl(QStringLiteral("https://") + trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        throw Error(QStringLiteral("The team server address is not valid."));
    // Plain http only to this machine: elsewhere the member's token and every
    // conversation would cross the network unencrypted.
    const bool local = url.scheme() == QLatin1String("http") && isLoopbackHost(url.host());
    if (url.scheme() != QLatin1String("https") && !local)
        throw Error(QStringLiteral("A team server must be reached over https."));
    // "https://velmora.app@evil.example/" reads as one server and is another.
    if (!url.userInfo().isEmpty())
        throw Error(QStringLiteral("The team server address must not contain a user name or password."));
    return url;
}

QString LinkActions::plainServerText(const QUrl &server)
{
    // The host as it is looked up (an international name in its ASCII form),
    // and the port always: nothing of the address is left to guess.
    QString text = server.scheme() + QStringLiteral("://") + server.host(QUrl::FullyEncoded) + u':'
        + QString::number(server.port(server.scheme() == QLatin1String("https") ? 443 : 80));
    const QString path = server.path(QUrl::FullyEncoded);
    if (!path.isEmpty() && path != QLatin1String("/"))
        text += path;
    return text;
}

} // namespace velmora
