/*
 * Downloads the model catalogue, stores it in a cache file and passes it to the registered reload
 * callbacks. The base class drives the schedule: it calls perform() for a run and asks
 * delayBeforeNextRun() how long to wait, which depends on the failure count that perform() keeps.
 * start() and stop() manage the stop source whose token each fetch carries. Separately,
 * loadCache() and cachedCatalogue() read the stored file back without touching the network.
 */
#include "Velmora/AppShell/ModelUpdaterService.h"

#include "Foundation/FilePermissions.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace velmora {

using modelcard::ModelCardClient;

namespace {

const Logger &updaterLog()
{
    static const Logger log(QStringLiteral("ModelUpdaterService"));
    return log;
}

} // namespace

// The base is initialised before the members, so options.clock is copied out before options is
// moved into m_options.
ModelUpdaterService::ModelUpdaterService(ModelUpdaterOptions options, QObject *parent)
    : BaseCronService(refreshInterval, options.clock, parent), m_options(std::move(options))
{
    if (m_options.catalogueURL.isEmpty())
        m_options.catalogueURL = ModelCardClient::defaultURL();
    if (m_options.cacheFilePath.isEmpty())
        m_options.cacheFilePath = defaultCacheFilePath();
}

// A fetch may still be suspended here; the stop request tells it to end, and perform() checks its
// QPointer before touching members again.
ModelUpdaterService::~ModelUpdaterService()
{
    m_fetchStop.request_stop();
}

std::shared_ptr<ModelUpdaterService> ModelUpdaterService::sharedInstance()
{
    // Never destroyed: it lives for the whole process, past the event loop.
    // VELMORA_MODEL_CATALOGUE_URL points it elsewhere (tests keep it on loopback).
    static const auto *instance = new std::shared_ptr<ModelUpdaterService>([] {
        ModelUpdaterOptions options;
        // An unset or empty variable leaves the URL empty, and the constructor then fills in the
        // default.
        if (const QString url = qEnvironmentVariable("VELMORA_MODEL_CATALOGUE_URL"); !url.isEmpty())
            options.catalogueURL = QUrl(url);
        return std::make_shared<ModelUpdaterService>(options);
    }());
    return *instance;
}

ModelUpdaterService &ModelUpdaterService::shared()
{
    return *sharedInstance();
}

QString ModelUpdaterService::defaultCacheFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
        .filePath(QStringLiteral("model_card_cache.json"));
}

void ModelUpdaterService::start()
{
    // A stop source cannot be reset once triggered, so a restart needs a new one or its fetches
    // would begin cancelled. An untriggered source is kept, because a running fetch may hold its
    // token.
    if (m_fetchStop.stop_requested())
        m_fetchStop = std::stop_source();
    BaseCronService::start();
}

void ModelUpdaterService::stop()
{
    m_fetchStop.request_stop();
    BaseCronService::stop();
}

QCoro::Task<bool> ModelUpdaterService::perform()
{
    // The service can be destroyed while the fetch is suspended, so members may be used after the
    // co_await only once self is found non-null.
    QPointer<ModelUpdaterService> self(this);
    const QUrl url = m_options.catalogueURL;
    VLOG_INFO(updaterLog(), QStringLiteral("Fetching model data from %1...").arg(url.host()));
    try {
        QCoro::Task<std::variant<ModelCardClient, HttpError>> fetching =
            ModelCardClient::fetchOrFailure(url, m_fetchStop.get_token());
        std::variant<ModelCardClient, HttpError> fetched = co_await fetching;
        if (!self)
            co_return false;
        // Offline, the usual failure, comes back as a value: the run fails
        // as a thrown failure would, without unwinding three coroutines.
        if (const HttpError *failure = std::get_if<HttpError>(&fetched)) {
            ++m_failures;
            reportFailure(failure->message());
            co_return false;
        }
        ModelCardClient &catalogue = std::get<ModelCardClient>(fetched);
        // The cache folder may not exist yet on a first start.
        makePrivateFolders(QFileInfo(m_options.cacheFilePath).absolutePath());
        // Saving comes before the reloads: if it throws, the services keep the catalogue they had
        // and the run counts as failed.
        catalogue.save(m_options.cacheFilePath);

        VLOG_INFO(updaterLog(), QStringLiteral("Reloading services with %1 providers").arg(catalogue.providers.size()));
        if (m_services.reloadCapabilities)
            m_services.reloadCapabilities(catalogue);
        if (m_services.reloadPricing)
            m_services.reloadPricing(catalogue);
        const qsizetype priceSources = m_services.pricingSourceCount ? m_services.pricingSourceCount() : 0;
        VLOG_INFO(updaterLog(), QStringLiteral("Services reloaded, PricingService providers: %1").arg(priceSources));
        VLOG_INFO(updaterLog(), QStringLiteral("Model data updated successfully"));
        m_failures = 0;
        co_return true;
    } catch (...) {
        // Covers a throwing fetch, save or reload callback; the count is raised before the
        // exception goes on to the caller, so the next delay backs off here too.
        if (self)
            ++m_failures;
        throw;
    }
}

std::optional<ModelCardClient> ModelUpdaterService::loadCache() const
{
    // No cache yet is the normal first start: told without a throw, which
    // would keep the unwinding tables it reads resident in the launch.
    if (!QFileInfo::exists(m_options.cacheFilePath)) {
        VLOG(updaterLog(), LogLevel::Debug,
             QStringLiteral("Failed to load cache: ") +
                 errorMessage(modelcard::ModelCardError::fileNotFound(m_options.cacheFilePath)));
        return std::nullopt;
    }
    try {
        // The file can still vanish after the check above or hold unreadable content; both end as
        // an absent cache.
        return ModelCardClient::load(m_options.cacheFilePath);
    } catch (const std::exception &e) {
        VLOG(updaterLog(), LogLevel::Info, QStringLiteral("Failed to load cache: ") + errorMessage(e));
        return std::nullopt;
    }
}

std::shared_ptr<const ModelCardClient> ModelUpdaterService::cachedCatalogue()
{
    // A missing cache is remembered as well: the null stays for the whole process, even after a
    // later run has written the file.
    static const std::shared_ptr<const ModelCardClient> catalogue = [] {
        auto loaded = shared().loadCache();
        return loaded ? std::make_shared<const ModelCardClient>(std::move(*loaded)) : nullptr;
    }();
    return catalogue;
}

std::chrono::milliseconds ModelUpdaterService::retryDelay(int consecutiveFailures, double intervalSeconds)
{
    using namespace std::chrono;
    const milliseconds interval(qint64(intervalSeconds * 1000.0));
    if (consecutiveFailures <= 0)
        return interval;
    // One minute, then doubling: 1, 2, 4, ... minutes, never beyond the period.
    const int doublings = std::min(consecutiveFailures - 1, 20);
    // With the four-hour interval, the fifth failure gives 60,000 << 4 = 960,000 ms, or 16
    // minutes; the ninth gives 256 minutes and is cut to 240. Limiting the doublings to 20 keeps
    // the shift within 64 bits however long the failures last.
    const milliseconds delay(qint64(60'000) << doublings);
    return std::min(delay, interval);
}

std::chrono::milliseconds ModelUpdaterService::delayBeforeNextRun() const
{
    return retryDelay(m_failures, interval());
}

} // namespace velmora
