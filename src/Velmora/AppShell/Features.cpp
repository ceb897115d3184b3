/*
 * Settles the region restriction in two stages. The constructor answers at once from the
 * environment's locale region and unlock flag, and only a restricted result queues
 * refreshRegionUnlock(). That awaits the rules in checkRegionUnlock(), clears m_inChina on a
 * positive answer and stores the flag, so later starts need no check.
 */
#include "Velmora/AppShell/Features.h"

#include "Velmora/AppShell/PlatformHelpers.h"
#include "Velmora/AppShell/ProcessFacts.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/SharedDefaults.h"

#include <QLocale>
#include <QPointer>
#include <QTimer>

namespace velmora {

namespace {

// Answers from the system locale, the process and the shared settings. With no synchronized flag
// and an empty transaction history, an unlock can come here only from the kind of process, the
// distribution or the preferred language.
class SystemRegionEnvironment final : public RegionEnvironment {
public:
    std::optional<QString> localeRegion() const override
    {
        const QLocale::Territory territory = QLocale::system().territory();
        if (territory == QLocale::AnyTerritory)
            return std::nullopt;
        return QLocale::territoryToCode(territory);
    }
    bool isTestOrPreviewProcess() const override { return velmora::isTestOrPreviewProcess(); }
    bool isDedicatedDistribution() const override { return velmora::isDedicatedDistribution; }
    QStringList preferredLanguages() const override { return velmora::preferredLanguages(); }
    bool unlockedGlobalVersion() const override
    {
        // A setting that yields no boolean counts as not unlocked.
        return sharedDefaults().boolConverted(rawValue(StorageKey::unlockedGlobalVersion)).value_or(false);
    }
    void setUnlockedGlobalVersion() override { sharedDefaults().set(true, StorageKey::unlockedGlobalVersion); }
    // No key-value store is shared between the user's computers here.
    bool synchronizedUnlockedRegion() override { return false; }
    void setSynchronizedUnlockedRegion() override {}
    QCoro::Task<QList<StoreTransaction>> transactionHistory() override { co_return QList<StoreTransaction>{}; }
};

} // namespace

std::shared_ptr<RegionEnvironment> RegionEnvironment::system()
{
    return std::make_shared<SystemRegionEnvironment>();
}

Features::Features(std::shared_ptr<RegionEnvironment> environment, QObject *parent)
    : QObject(parent), m_environment(environment ? std::move(environment) : RegionEnvironment::system())
{
    const auto region = m_environment->localeRegion();
    // No region, or one other than CN in either letter case, leaves m_inChina false and starts no
    // check.
    if (!region || region->toLower() != QLatin1String("cn"))
        return;
    m_inChina = !m_environment->unlockedGlobalVersion();
    if (!m_inChina)
        return;
    // Running from the event loop gives the creator time to connect to regionCheckFinished(). With
    // this as the context, the call is dropped if the object is destroyed first.
    QTimer::singleShot(0, this, [this] { refreshRegionUnlock(); });
}

Features &Features::shared()
{
    static Features *instance = new Features(); // lives for the whole process
    return *instance;
}

QCoro::Task<> Features::refreshRegionUnlock()
{
    // The object may be deleted while the check is suspended, so self is tested before a member is
    // touched.
    QPointer<Features> self(this);
    const bool unlock = co_await checkRegionUnlock();
    if (!self)
        co_return;
    // A negative answer changes nothing, so a later call can still lift the restriction.
    if (unlock) {
        m_inChina = false;
        m_environment->setUnlockedGlobalVersion();
        m_environment->setSynchronizedUnlockedRegion();
    }
    Q_EMIT regionCheckFinished();
}

QCoro::Task<bool> Features::checkRegionUnlock()
{
    auto environment = m_environment; // outlives this object if it goes away meanwhile
    if (environment->isTestOrPreviewProcess())
        co_return true;
    if (environment->isDedicatedDistribution())
        co_return true;
    // Only the first language counts: en-US before zh-CN unlocks, zh-CN before en-US goes on to
    // the next rule, and so does an empty list.
    const QStringList languages = environment->preferredLanguages();
    if (!languages.isEmpty() && !languages.first().startsWith(QLatin1String("zh-Hans"))
        && !languages.first().startsWith(QLatin1String("zh-CN")))
        co_return true;
    if (environment->synchronizedUnlockedRegion())
        co_return true;
    co_return co_await hasNonChinaStorefront();
}

QCoro::Task<bool> Features::hasNonChinaStorefront()
{
    auto environment = m_environment;
    const QList<StoreTransaction> history = co_await environment->transactionHistory();
    for (const StoreTransaction &t : history) {
        // Unverified entries are passed over; they neither grant nor prevent the unlock. A single
        // verified purchase from another storefront is enough, and an empty history gives false.
        if (!t.verified)
            continue;
        if (t.storefrontCountryCode != QLatin1String("CHN"))
            co_return true;
    }
    co_return false;
}

} // namespace velmora
