/*
 * Gives a typed server address one scheme and no slash at its end, so that a path can be appended;
 * apart from the loopback check it does not validate the host or the path.
 */
#include "LLMClients/VendorClients/BaseAddress.h"

#include "Foundation/KeyInTheClear.h"

#include <QUrl>

namespace velmora {

QString normalizedBaseAddress(const QString &typed)
{
    QString address = typed.trimmed();
    if (address.isEmpty())
        return address;
    bool hasScheme = false;
    for (QLatin1String scheme : {QLatin1String("https://"), QLatin1String("http://")}) {
        if (address.startsWith(scheme, Qt::CaseInsensitive)) {
            address.replace(0, scheme.size(), scheme);
            hasScheme = true;
            break;
        }
    }
    if (!hasScheme) {
        while (address.startsWith(QLatin1Char('/')))
            address.remove(0, 1);
        // A server on this machine (a local Ollama) speaks plain http.
        const QUrl local(QStringLiteral("http://") + address, QUrl::StrictMode);
        address.prepend(local.isValid() && isLoopbackHost(local.host()) ? QStringLiteral("http://")
                                                                         : QStringLiteral("https://"));
    }
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

} // namespace velmora
