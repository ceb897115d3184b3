/*
 * Runs the launch steps in a fixed order and hands back the part that can wait until a window is
 * on screen. It also applies the network settings: DNS over HTTPS, the proxy and the map services.
 * The steps are plain functions held in a struct, so a caller can supply its own set instead of
 * the application's. The Azure refresh starts from the stored key and endpoint, runs as a
 * coroutine and writes a model-to-deployment map into the shared settings; a generation counter on
 * the object decides which of several overlapping replies may be stored.
 */
#include "Velmora/Shell/LaunchSetup.h"

#include "Foundation/HttpClient.h"
#include "Foundation/Json.h"
#include "ToolProviders/MapsToolProvider.h"
#include "Velmora/Analytics/AnalyticsService.h"
#include "Velmora/Analytics/JsonLinesAnalyticsSink.h"
#include "Velmora/AppShell/AppServiceManager.h"
#include "Velmora/AppShell/ModelUpdaterService.h"
#include "Velmora/AppShell/PlatformHelpers.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Persistence/StoredProvider.h"
#include "Velmora/Persistence/StoredTeam.h"
#include "Velmora/Preferences/Credentials.h"
#include "Velmora/Preferences/Installation.h"
#include "Velmora/Preferences/SettingsMigration.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/SharedDefaults.h"
#include "Velmora/Preferences/StorageKey.h"
#include "Velmora/Preferences/UserSettings.h"
#include "Velmora/Providers/AlertPresenter.h"
#include "Velmora/Providers/ProvidersMigration.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimeZone>
#include <QTimer>
#include <QUrlQuery>

#include <QCoro/QCoroTask>

#include <utility>

namespace velmora {

namespace {

const char *const kAzureApiVersion = "2022-12-01";

// The caller drops the returned task and returns while the request is still under way, so the url,
// key and callback are taken by value and live in the coroutine's frame. The store is a bare
// pointer, used only while setup still exists, so it must outlive the LaunchSetup.
QCoro::Task<> fetchDeployments(QPointer<LaunchSetup> setup, QUrl url, QByteArray key, quint64 generation,
                               std::function<bool(quint64)> stillNewest, SettingsStore *shared)
{
    // Stays false after an HTTP error, an unreadable body or a reply overtaken by a newer request;
    // in these cases the map stored earlier is left alone.
    bool written = false;
    try {
        HttpRequest request;
        request.url = url;
        request.headers.set("api-key", key);
        const auto reply = co_await HttpClient::forCurrentThread().fetch(std::move(request), 4 * 1024 * 1024);
        // Integer division accepts the whole 2xx range: 204 gives 2, while 304 gives 3 and throws
        // into the handler below.
        if (reply.head.status / 100 != 2)
            throw Error(QStringLiteral("HTTP %1").arg(reply.head.status));
        const QVariantMap map = LaunchSetup::deploymentsMap(reply.body);
        // Both conditions can change during the wait above. With two refreshes started in a row,
        // the reply to generation 1 finds the counter at 2 and is not stored, whichever arrives
        // first.
        if (setup && stillNewest(generation)) {
            shared->setValue(rawValue(StorageKey::azureModels), map);
            written = true;
        }
    } catch (const std::exception &e) {
        qWarning().noquote() << "error" << errorMessage(e);
    }
    // Sent on success and failure alike, so a listener learns that each request has ended; only a
    // destroyed setup gets no signal.
    if (setup)
        Q_EMIT setup->azureRefreshFinished(written);
}

} // namespace

// The Azure step keeps a reference to setup, so the returned steps, and copies of them, may run
// only while that object lives.
LaunchSetup::Steps LaunchSetup::applicationSteps(LaunchSetup &setup)
{
    Steps steps;
    // The voice-input and quick-access services join here once they exist.
    steps.registerServices = [] { AppServiceManager::shared().registerService(ModelUpdaterService::sharedInstance()); };
    steps.migrateDefaults = [] { moveSettingsAtLaunch(Credentials::shared()); };
    steps.startLegacyMigration = [] {
        // A zero timer puts the prompt off until the event loop runs, so the remaining launch
        // steps do not wait for it. The static object is made at the first run and kept for the
        // rest of the process.
        QTimer::singleShot(0, [] {
            static ProvidersMigration *migration = new ProvidersMigration(
                UserSettings::shared(), Credentials::shared(), sharedDefaults(), AlertPresenter::desktop());
            migration->promptProvidersMigration(defaultViewContext());
        });
    };
    steps.startAnalytics = [] {
        // Nothing leaves the machine: events go to a local file, and only when one is named.
        const QString file = qEnvironmentVariable("VELMORA_ANALYTICS_FILE");
        if (!file.isEmpty())
            AnalyticsService::shared().initialize(std::make_shared<JsonLinesAnalyticsSink>(file));
    };
    steps.isFirstOpen = [] { return Installation::shared().isFirstOpen(); };
    steps.trackFirstOpen = [] { AnalyticsService::track(AnalyticsEvent::appFirstOpen()); };
    steps.startAllServices = [] { AppServiceManager::shared().startAll(); };
    steps.refreshAzureDeployments = [&setup] { setup.refreshAzureDeployments(); };
    return steps;
}

// The two Azure readers look the settings up at each call, so a key or endpoint changed later is
// used by the next refresh.
LaunchSetup::LaunchSetup(QObject *parent)
    : QObject(parent),
      m_azure{[] { return UserSettings::shared().azureApiKey(); }, [] { return UserSettings::shared().endPoint(); }},
      m_shared(sharedDefaults())
{
    m_steps = applicationSteps(*this);
}

LaunchSetup::LaunchSetup(Steps steps, AzureSettings azure, SettingsStore &shared, QObject *parent)
    : QObject(parent), m_steps(std::move(steps)), m_azure(std::move(azure)), m_shared(shared)
{
}

// Services are registered before they can be started, and analytics starts before the first-open
// event is tracked, so that the event finds its sink. With whenShown the caller receives the final
// part and decides when to run it; without it, that part runs before this returns.
void LaunchSetup::setUpOnLaunch(const std::function<void(std::function<void()>)> &whenShown)
{
    const auto run = [](const std::function<void()> &step) {
        if (step)
            step();
    };
    run(m_steps.registerServices);
    run(m_steps.migrateDefaults);
    run(m_steps.startLegacyMigration);
    run(m_steps.startAnalytics);
    if (m_steps.isFirstOpen && m_steps.isFirstOpen())
        run(m_steps.trackFirstOpen);
    // Copies the two steps rather than capturing this, though the application's refresh step still
    // refers to the LaunchSetup, which must be alive when this is called.
    auto startServices = [startAll = m_steps.startAllServices, refreshAzure = m_steps.refreshAzureDeployments,
                          run] {
        run(startAll);
        run(refreshAzure);
    };
    if (whenShown)
        whenShown(std::move(startServices));
    else
        startServices();
}

QString LaunchSetup::dohServerUrl(const QString &dohServer)
{
    const QString name = dohServer.trimmed().toLower();
    // The comparison uses the lower-cased name, but the address is returned as typed, since its
    // path may depend on case.
    if (name.startsWith(QLatin1String("https://")))
        return dohServer.trimmed();
    if (name == QLatin1String("dnspod") || name == QLatin1String("tencent"))
        return QStringLiteral("https://doh.pub/dns-query");
    if (name == QLatin1String("cloudflare"))
        return QStringLiteral("https://cloudflare-dns.com/dns-query");
    if (name == QLatin1String("google"))
        return QStringLiteral("https://dns.google/dns-query");
    return QStringLiteral("https://dns.alidns.com/dns-query"); // "aliyun", the default
}

void LaunchSetup::prefetchSecrets()
{
    Credentials::shared().prefetch();
    try {
        ManagedObjectContext &context = defaultViewContext();
        // Not the providers' keys: see prefetchProviderKeys().
        context.prefetchSecrets(StoredTeam::entityDescription());
    } catch (const std::exception &) {
        // The window reports a store it cannot read.
    }
}

void LaunchSetup::prefetchProviderKeys()
{
    try {
        defaultViewContext().prefetchSecrets(StoredProvider::entityDescription());
    } catch (const std::exception &) {
        // The window reports a store it cannot read.
    }
}

namespace {

// Watches the whole application for the first key, mouse press or touch, runs its function once
// and deletes itself.
class FirstUse : public QObject {
public:
    explicit FirstUse(std::function<void()> then) : m_then(std::move(then)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::TouchBegin:
            if (m_then) {
                // The filter is removed and the function moved out before it is called, so events
                // handled during the call, or before the deferred deletion, cannot run it again.
                QCoreApplication::instance()->removeEventFilter(this);
                deleteLater();
                std::exchange(m_then, {})();
            }
            break;
        default:
            break;
        }
        // The event is passed on, so the press that triggers the function still reaches its
        // target.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_then;
};

} // namespace

void LaunchSetup::whenFirstUsed(std::function<void()> then)
{
    QCoreApplication::instance()->installEventFilter(new FirstUse(std::move(then)));
}

void LaunchSetup::setupDoH(bool enabled, const QString &dohServer, const QByteArray &timeZoneId)
{
    if (!isInChinaTimeZone(timeZoneId))
        return; // elsewhere the system's resolver stays as it is
    // Names resolved (and connections made) under the old setting go, so the
    // next request uses the resolver chosen now.
    HttpClient::flushResolverCache();
    HttpClient::setDnsOverHttpsUrl(enabled ? dohServerUrl(dohServer) : QString());
}

// The connection ends with context or with settings, whichever goes first, so the captured
// reference is not used after settings is gone.
void LaunchSetup::followProxySetting(UserSettings &settings, QObject *context)
{
    HttpClient::setProxyUrl(settings.httpsProxy());
    QObject::connect(&settings, &UserSettings::httpsProxyChanged, context,
                     [&settings] { HttpClient::setProxyUrl(settings.httpsProxy()); });
}

void LaunchSetup::setupDoH(bool enabled)
{
    setupDoH(enabled, UserSettings::shared().dohServer(), QTimeZone::systemTimeZoneId());
}

void LaunchSetup::setupMapServices(const std::optional<QString> &searchURL, const std::optional<QString> &routingURL)
{
    // Each address falls back on its own: a missing, malformed or host-less text, or one without
    // an http or https scheme, gives the built-in service and leaves the other choice untouched.
    const auto chosen = [](const std::optional<QString> &text, const QUrl &builtIn) {
        const QUrl url(text.value_or(QString()).trimmed(), QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (url.isValid() && (scheme == u"https" || scheme == u"http") && !url.host().isEmpty())
            return url;
        return builtIn;
    };
    const MapsServices builtIn;
    MapsServices::setCurrent({chosen(searchURL, builtIn.search), chosen(routingURL, builtIn.routing)});
}

void LaunchSetup::setupMapServices(const SettingsStore &standard)
{
    setupMapServices(standard.stringValue(mapsSearchKey), standard.stringValue(mapsRoutingKey));
}

QVariantMap LaunchSetup::deploymentsMap(const QByteArray &body)
{
    const Json reply = json::parse(body);
    QVariantMap map;
    for (const Json &item : reply.at("data")) {
        const QString model = json::decode<QString>(item.at("model"));
        const QString id = json::decode<QString>(item.at("id"));
        // When two deployments share a model, the later one in the reply replaces the earlier. An
        // empty list gives an empty map, which the refresh stores like any other.
        map.insert(model, id);
    }
    return map;
}

// Tests the same conditions as refreshAzureDeployments(), without sending anything. The launch
// uses the answer to load the HTTP library on a thread first, so the two must stay in step.
bool LaunchSetup::asksForAzureDeployments() const
{
    return m_azure.apiKey && !m_azure.apiKey().isEmpty() && m_azure.endpoint && !m_azure.endpoint().trimmed().isEmpty();
}

void LaunchSetup::refreshAzureDeployments()
{
    const QString key = m_azure.apiKey ? m_azure.apiKey() : QString();
    if (key.isEmpty())
        return;
    const QString endpoint = m_azure.endpoint ? m_azure.endpoint().trimmed() : QString();
    if (endpoint.isEmpty())
        return;
    // One trailing slash is dropped so the joined path has no double slash: a path of "/base/"
    // becomes "/base/openai/deployments".
    QUrl url(endpoint.endsWith(QLatin1Char('/')) ? endpoint.chopped(1) : endpoint);
    url.setPath(url.path() + QStringLiteral("/openai/deployments"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("api-version"), QString::fromLatin1(kAzureApiVersion));
    url.setQuery(query);
    // Counted up only once a request is certain, which makes every earlier request still under way
    // outdated.
    const quint64 generation = ++m_azureGeneration;
    fetchDeployments(QPointer<LaunchSetup>(this), url, key.toUtf8(), generation,
                     [self = QPointer<LaunchSetup>(this)](quint64 g) { return self && self->m_azureGeneration == g; },
                     &m_shared);
}

} // namespace velmora
