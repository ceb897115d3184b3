/*
 * Builds the cloud and team page models filled with fixed sample data. One process-wide Store
 * supplies the database, secrets and settings, and its environment() packs pointers to them into
 * the AccountsEnvironment that each model is constructed with. A gallery method then makes a new
 * model, sets its inputs and, where the page shows a server's answer, hands that answer in through
 * present() or presentLoadError(). Models made elsewhere from the application environment reach
 * the same Store, because that environment is installed while static objects are being
 * initialised.
 */
#include "AccountsGallery.h"

#include "Velmora/Accounts/AccountsEnvironment.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Persistence/StoredTeam.h"
#include "Velmora/Preferences/SecretStore.h"
#include "Velmora/Preferences/SettingsStore.h"

#include <QDateTime>
#include <QTemporaryDir>

namespace velmora::gallery {

namespace {

using Api = VelmoraTeamServerAPI;
using Cloud = VelmoraCloudClient;

// Member order matters: secrets must exist before store, which takes its address, and dir before
// standard, whose file lies inside it. Destruction runs the other way, so team and standard are
// gone before the temporary directory is removed.
struct Store {
    QTemporaryDir dir;
    InMemorySecretStore secrets;
    PersistenceController store{QString(), &secrets};
    SettingsStore standard{dir.filePath(QStringLiteral("standard.sqlite"))};
    std::shared_ptr<StoredTeam> team;

    Store()
    {
        team = StoredTeam::upsert(QStringLiteral("https://team.example.com"), QStringLiteral("gallery-root-token"),
                              store.viewContext());
    }

    // The environment holds raw pointers into this Store, so it is usable only as long as the
    // Store lives. The single static instance below meets that for models that keep a copy.
    AccountsEnvironment environment()
    {
        AccountsEnvironment env;
        env.context = &store.viewContext();
        env.standard = &standard;
        env.secrets = &secrets;
        // No cloud account: a page that would ask the cloud asks nothing.
        env.cloudToken = [] { return QString(); };
        env.cloudBaseURL = QStringLiteral("https://cloud.invalid");
        // A fixed day keeps date-dependent pages the same from one run to the next.
        env.today = [] { return QDate(2026, 3, 31); };
        env.providerVendorNames = [] { return std::optional<QStringList>(QStringList{QStringLiteral("OpenAI")}); };
        env.openUrl = [](const QUrl &) {};
        env.reloadModels = []() -> QCoro::Task<> { co_return; };
        return env;
    }
};

// Built on the first call and shared from then on, so what one page writes to the settings or the
// context is there for the next page too.
Store &store()
{
    static Store instance;
    return instance;
}

// Pages that make their own models (as the application does) get the
// gallery's store, before any page is made.
void installEnvironment()
{
    // The lambda puts off building the Store: registering it creates no temporary directory or
    // database, the first call to store() does.
    AccountsEnvironment::setApplication([] { return store().environment(); });
}
// Qt runs this function during static initialisation, ahead of main() when the code is linked into
// the program.
Q_CONSTRUCTOR_FUNCTION(installEnvironment)

Cloud::Usages::ProductUsage product(const QString &id, const QString &name, Cloud::Usage usage, double limit)
{
    return {id, name, std::move(usage), limit};
}

} // namespace

AccountsGallery::AccountsGallery(QObject *parent) : QObject(parent) {}

QString AccountsGallery::teamId() const
{
    return store().team->id()->toString(QUuid::WithoutBraces);
}

// Each call makes another model with the gallery as its parent, so models pile up until the
// gallery goes, and QML does not take ownership of them. The other factories here work the same
// way.
AddTeamViewModel *AccountsGallery::addTeam(const QString &scheme, bool rootToken)
{
    // Stored before the model is constructed, so the constructor can already find it. The setting
    // is shared: a later call with another scheme replaces it for earlier models as well.
    store().standard.setValue(QStringLiteral("teamDomainScheme"), scheme);
    auto *model = new AddTeamViewModel(store().environment(), this);
    // Anything but exactly "https" takes the plain address branch, though the setting keeps the
    // text as it was given.
    if (scheme == QLatin1String("https")) {
        model->setTlsDomain(QStringLiteral("team.example.com"));
    } else {
        model->setDomain(QStringLiteral("http://10.0.0.8"));
    }
    model->setShowRootToken(rootToken);
    if (rootToken)
        model->setRootToken(QStringLiteral("3f9c-22ab-71d0-e5c4"));
    return model;
}

JoinTeamViewModel *AccountsGallery::joinTeam(const QString &domain)
{
    auto *model = new JoinTeamViewModel(store().environment(), this);
    model->setDomain(domain);
    model->setToken(QStringLiteral("member-token"));
    return model;
}

// Fills the dashboard from the two counts. With keys = 3 the names are "OpenAI", none and "Key 3",
// under ids 1 to 3, so a key without a name is shown too. A count of 0 gives no keys, but the root
// user is still listed.
TeamDashboardModel *AccountsGallery::dashboard(bool administrator, int keys, int users)
{
    auto *model = new TeamDashboardModel(store().environment(), this);
    model->setTeamId(teamId());
    const QStringList people{QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("carol"),
                             QStringLiteral("dmitri"), QStringLiteral("eve"), QStringLiteral("farah")};
    QList<Api::ApiKey> keyList;
    for (int i = 0; i < keys; ++i)
        keyList.append({i + 1, i == 1 ? std::nullopt : std::optional<QString>(i == 0 ? QStringLiteral("OpenAI") : QStringLiteral("Key %1").arg(i + 1)),
                        QStringLiteral("sk-proj-7fA2c91dE4b0%1Qz8Lm3Xw").arg(i)});
    QList<Api::User> userList{{1, QStringLiteral("root"), QStringLiteral("root-token")}};
    QList<Api::Usage> usages{{1, QStringLiteral("1.204")}};
    // Starts at 1 because root already holds id 1. With users = 4 this adds alice, bob and carol
    // as ids 2 to 4; past the six names, i = 7 gives "member 7" with id 8.
    for (int i = 1; i < users; ++i) {
        userList.append({i + 1, i <= people.size() ? people.at(i - 1) : QStringLiteral("member %1").arg(i),
                         QStringLiteral("token-%1").arg(i)});
        // Every third added user gets no usage entry. For users = 4, alice has 0.073100000, bob
        // 0.292400000 (0.0731 * 4) and carol none.
        if (i % 3 != 0)
            usages.append({i + 1, QString::number(0.0731 * i * i, 'f', 9)});
    }
    // Copied out before userList is moved away in the next call. The member has id 2, the same id
    // alice gets in the list.
    const Api::User me = administrator ? userList.first() : Api::User{2, QStringLiteral("alice"), QStringLiteral("t")};
    model->present(me, std::move(keyList), std::move(userList), usages);
    return model;
}

// The error text is handed in directly, in place of one from a failed request.
TeamDashboardModel *AccountsGallery::unreachableDashboard()
{
    auto *model = new TeamDashboardModel(store().environment(), this);
    model->setTeamId(teamId());
    model->presentLoadError(QStringLiteral("The team server sent a reply that is not valid JSON."));
    return model;
}

AddKeySheetModel *AccountsGallery::addKey()
{
    auto *model = new AddKeySheetModel(store().environment(), this);
    model->setTeamId(teamId());
    model->setName(QStringLiteral("OpenAI"));
    model->setKey(QStringLiteral("sk-proj-4f9a2c"));
    return model;
}

AddUserSheetModel *AccountsGallery::addUser()
{
    auto *model = new AddUserSheetModel(store().environment(), this);
    model->setTeamId(teamId());
    model->setName(QStringLiteral("grace"));
    return model;
}

// Any count above 1 gives two products and any other count gives one. The subscription has used
// 2.8336358 of 10 in total, the package 0.0286913 of 2.
CloudUsageViewModel *AccountsGallery::cloudUsage(int products)
{
    auto *model = new CloudUsageViewModel(store().environment(), this);
    Cloud::Usage subscription;
    subscription.chat = 2.4691358;
    subscription.transcription = 0.0125;
    subscription.image = 0.35;
    subscription.tool = 0.002;
    QList<Cloud::Usages::ProductUsage> list{product(QStringLiteral("1"), QStringLiteral("velmora.cloud.pro"), subscription, 10)};
    if (products > 1) {
        Cloud::Usage package;
        package.chat = 0.0246913;
        package.speech = 0.004;
        list.append(product(QStringLiteral("3"), QString::fromUtf16(Cloud::packageProductID), package, 2));
    }
    model->present(list);
    return model;
}

// The five amounts add up to 10 (9.1 + 0.82 + 0.05 + 0.028 + 0.002), exactly the product's limit,
// so the page shows a quota that is used up.
InsufficientQuotaViewModel *AccountsGallery::quota()
{
    auto *model = new InsufficientQuotaViewModel(store().environment(), this);
    Cloud::Usage used;
    used.chat = 9.1;
    used.image = 0.82;
    used.transcription = 0.05;
    used.speech = 0.028;
    used.embedding = 0.002;
    model->present({product(QStringLiteral("1"), QStringLiteral("velmora.cloud.pro"), used, 10)});
    return model;
}

CloudRecordsViewModel *AccountsGallery::recentCharges()
{
    auto *model = new CloudRecentChargesViewModel(store().environment(), this);
    // Read once, so the ages below share one base: 300 is five minutes ago, 90000 is 25 hours and
    // 900000 a little over ten days.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const struct {
        const char *model;
        double cost;
        qint64 ago;
        QList<Cloud::ChargeDetail> details;
    } charges[] = {
        {"gpt-4.1-mini", 0.000412, 300, {{QStringLiteral("input"), 1024}, {QStringLiteral("output"), 311}}},
        {"claude-sonnet-4", 0.0153, 4000,
         {{QStringLiteral("input"), 2210}, {QStringLiteral("cached_input"), 1800}, {QStringLiteral("output"), 640}}},
        {"gpt-image-1", 0.04, 90000, {{QStringLiteral("output"), 1}}},
        {"whisper-1", 0.006, 200000, {}},
        {"gemini-2.5-pro", 1234.5, 900000, {{QStringLiteral("input"), 120000}, {QStringLiteral("output"), 8000}}},
    };
    QList<CloudRecordRows::Row> rows;
    qint64 id = 1;
    for (const auto &c : charges) {
        Cloud::RecentChargeResponse charge;
        charge.id = id++;
        charge.model = QString::fromLatin1(c.model);
        charge.totalCost = c.cost;
        charge.createdAt = now - c.ago;
        // An empty list leaves details unset instead of set but empty; the "whisper-1" row shows
        // that case.
        if (!c.details.isEmpty())
            charge.details = c.details;
        rows.append(CloudRecentChargesViewModel::rowFor(charge));
    }
    model->present(std::move(rows));
    return model;
}

CloudRecordsViewModel *AccountsGallery::recentUsages()
{
    auto *model = new CloudRecentUsageViewModel(store().environment(), this);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<CloudRecordRows::Row> rows;
    // Covers the optional values: the embedding row has no completion count and the "gpt-4o" row
    // has no cost.
    const struct {
        const char *model;
        qint64 prompt;
        std::optional<qint64> completion;
        std::optional<double> cost;
        qint64 ago;
    } usages[] = {
        {"gpt-4.1-mini", 1024, 4086, 0.01, 120},
        {"text-embedding-3-small", 812, std::nullopt, 0.0002, 5000},
        {"gpt-4o", 3100, 920, std::nullopt, 100000},
    };
    for (const auto &u : usages)
        rows.append(CloudRecentUsageViewModel::rowFor(
            {now.addSecs(-u.ago).toString(Qt::ISODateWithMs), QString::fromLatin1(u.model), u.prompt, u.completion, u.cost}));
    // This row's time is a bare date, not the full timestamp of the rows above, so that form goes
    // through rowFor() as well.
    rows.append(CloudRecentUsageViewModel::rowFor({QStringLiteral("2024-11-30"), QStringLiteral("gpt-3.5-turbo"), 64, 12, 0.0001}));
    model->present(std::move(rows));
    return model;
}

} // namespace velmora::gallery
