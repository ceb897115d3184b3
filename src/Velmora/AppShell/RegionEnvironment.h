#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace velmora {

// One entry of the user's store purchase history.
struct StoreTransaction {
    bool verified = false;
    QString storefrontCountryCode; // ISO 3166-1 alpha-3, "CHN" for mainland China
};

// Everything the region check consults, behind one interface so that tests can
// script each answer.
class RegionEnvironment {
public:
    virtual ~RegionEnvironment() = default;

    // The region of the current locale ("CN", "US"), absent when it has none.
    virtual std::optional<QString> localeRegion() const = 0;
    virtual bool isTestOrPreviewProcess() const = 0;
    virtual bool isDedicatedDistribution() const = 0;
    virtual QStringList preferredLanguages() const = 0;

    // The "restriction lifted on this computer" flag of the shared settings.
    virtual bool unlockedGlobalVersion() const = 0;
    virtual void setUnlockedGlobalVersion() = 0;

    // The flag shared with the user's other computers, read after a sync.
    virtual bool synchronizedUnlockedRegion() = 0;
    virtual void setSynchronizedUnlockedRegion() = 0;

    virtual QCoro::Task<QList<StoreTransaction>> transactionHistory() = 0;

    // This computer: the system locale and languages, this build's distribution,
    // no shared key-value store and no store purchase history.
    static std::shared_ptr<RegionEnvironment> system();
};

} // namespace velmora
