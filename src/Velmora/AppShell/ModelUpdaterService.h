#pragma once

#include "ModelCard/ModelCardClient.h"
#include "Velmora/AppShell/AppService.h"
#include "Velmora/AppShell/BaseCronService.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace velmora {

// Where a freshly fetched catalogue goes after it has been written to the cache
// file: the capability service first, then the pricing service, which reports
// how many price sources it then holds. Unset members are skipped.
struct ModelCatalogueServices {
    std::function<void(const modelcard::ModelCardClient &)> reloadCapabilities;
    std::function<void(const modelcard::ModelCardClient &)> reloadPricing;
    std::function<qsizetype()> pricingSourceCount;
};

// Where the catalogue comes from and goes to; tests point them elsewhere.
struct ModelUpdaterOptions {
    QUrl catalogueURL;   // ModelCardClient::defaultURL() when empty
    QString cacheFilePath; // ModelUpdaterService::defaultCacheFilePath() when empty
    std::shared_ptr<CronClock> clock; // CronClock::system() when null
};

// Keeps the public model catalogue fresh: fetches it at start and every four
// hours, writes it to "model_card_cache.json" in the cache folder, and only
// when both succeeded hands it to the capability and pricing services. A
// failed refresh is retried sooner, with a back-off, so an offline start does
// not leave the catalogue missing for a whole period.
class ModelUpdaterService : public BaseCronService, public AppService {
    Q_OBJECT
public:
    static constexpr double refreshInterval = 14400.0;

    explicit ModelUpdaterService(ModelUpdaterOptions options = {}, QObject *parent = nullptr);
    ~ModelUpdaterService() override;

    static ModelUpdaterService &shared();
    // The same instance, as the service registry holds it.
    static std::shared_ptr<ModelUpdaterService> sharedInstance();

    void start() override;
    void stop() override;
    QCoro::Task<bool> perform() override;

    // The capability and pricing services hand over their reload operations
    // here (on the shared instance) when they are created.
    void setServices(ModelCatalogueServices services) { m_services = std::move(services); }

    QString cacheFileURL() const { return m_options.cacheFilePath; }
    static QString defaultCacheFilePath();

    // Reads the cache file anew on every call; absent (with a log line) when
    // there is no usable cache.
    std::optional<modelcard::ModelCardClient> loadCache() const;

    // The cached catalogue of the shared service, read from the file once per
    // process; later calls return the same value. Null when there was none.
    // The capability and pricing services take their first catalogue here.
    static std::shared_ptr<const modelcard::ModelCardClient> cachedCatalogue();

    // Retry delays after consecutive failed refreshes, capped at the interval.
    static std::chrono::milliseconds retryDelay(int consecutiveFailures, double intervalSeconds);
    int consecutiveFailures() const { return m_failures; }

protected:
    std::chrono::milliseconds delayBeforeNextRun() const override;

private:
    ModelUpdaterOptions m_options;
    ModelCatalogueServices m_services;
    std::stop_source m_fetchStop;
    int m_failures = 0;
};

} // namespace velmora
