/*
 * Redirects process-wide state from the constructor: environment variables, the shared secret
 * store, the screen recorder and the proxies. Code that reads these afterwards gets the preview's
 * versions, so the scope has to come before anything that caches them.
 */
#include "Velmora/PreviewSupport/PreviewScope.h"

#include "Foundation/HttpClient.h"
#include "Velmora/AppShell/ProcessFacts.h"
#include "Velmora/Components/TrackScreen.h"
#include "Velmora/Preferences/SecretStore.h"

#include <QDir>
#include <QNetworkProxy>
#include <QTemporaryDir>
#include <QUrl>

namespace velmora::preview {

struct PreviewScope::Private {
    QTemporaryDir root{QDir::tempPath() + QStringLiteral("/velmora-preview-XXXXXX")};
    InMemorySecretStore secrets;
};

PreviewScope::PreviewScope() : d(std::make_unique<Private>())
{
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        // XDG_CONFIG_HOME, for one, becomes the folder "xdg_config_home" under the root.
        const QString folder = d->root.filePath(QString::fromLatin1(name).toLower());
        QDir().mkpath(folder);
        qputenv(name, QFile::encodeName(folder));
    }
    setTestOrPreviewProcess(true);
    SecretStore::setShared(&d->secrets);
    TrackScreen::setRecorder([](const QString &, const QString &) {});
    routeRequestsTo(blockedProxy());
}

PreviewScope::~PreviewScope()
{
    // The shared pointer refers into d, which is destroyed right after this body, so it must be
    // cleared first.
    SecretStore::setShared(nullptr);
}

QString PreviewScope::root() const
{
    return d->root.path();
}

void PreviewScope::routeRequestsTo(const QString &proxy)
{
    // Requests to this machine never go through the proxy (HttpClient), so
    // loopback peers stay reachable.
    HttpClient::setProxyUrl(proxy);
    const QUrl url(proxy);
    // Qt's own network classes take their proxy from here, separately from HttpClient, so both
    // must be set together.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, url.host(), quint16(url.port())));
}

} // namespace velmora::preview
