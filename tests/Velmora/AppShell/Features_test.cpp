/*
 * Checks when the app counts as being in China and what lifts that state. Features takes its first
 * answer from the region and the stored unlock at construction, then runs an asynchronous check
 * from the event loop and reports through regionCheckFinished. The scripted environment supplies
 * the facts for that check and records what it stores. Each test keeps a shared pointer to the
 * environment so that it can read those records afterwards.
 */
#include "Velmora/AppShell/Features.h"

#include "support/Await.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// The plain fields are set before Features is built, since construction already reads some of
// them. The two setters write to separate stored flags and not to the unlocked ones, so a test can
// tell a new write from a preset value.
class ScriptedRegion : public RegionEnvironment {
public:
    std::optional<QString> region;
    bool testProcess = false;
    bool dedicated = false;
    QStringList languages;
    bool unlockedHere = false;
    bool unlockedElsewhere = false;
    QList<StoreTransaction> history;
    int historyReads = 0;
    bool storedHere = false;
    bool storedShared = false;

    std::optional<QString> localeRegion() const override { return region; }
    bool isTestOrPreviewProcess() const override { return testProcess; }
    bool isDedicatedDistribution() const override { return dedicated; }
    QStringList preferredLanguages() const override { return languages; }
    bool unlockedGlobalVersion() const override { return unlockedHere; }
    void setUnlockedGlobalVersion() override { storedHere = true; }
    bool synchronizedUnlockedRegion() override { return unlockedElsewhere; }
    void setSynchronizedUnlockedRegion() override { storedShared = true; }
    QCoro::Task<QList<StoreTransaction>> transactionHistory() override
    {
        ++historyReads;
        co_return history;
    }
};

} // namespace

TEST(Features, InitialFlagFromRegionAndStoredUnlock)
{
    struct Case {
        const char *name;
        std::optional<QString> region;
        bool unlockedHere;
        bool inChina;
    };
    // The region code is compared without regard to case, and HK and TW don't count as China. An
    // unlock stored earlier wins over the region.
    const Case cases[] = {
        {"no region", std::nullopt, false, false},
        {"cn", QStringLiteral("cn"), false, true},
        {"CN upper case", QStringLiteral("CN"), false, true},
        {"HK", QStringLiteral("HK"), false, false},
        {"TW", QStringLiteral("TW"), false, false},
        {"cn already unlocked", QStringLiteral("cn"), true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto env = std::make_shared<ScriptedRegion>();
        env->region = c.region;
        env->unlockedHere = c.unlockedHere;
        Features features(env);
        // The event loop hasn't turned yet, so this sees the initial flag and not the result of
        // the later check.
        EXPECT_EQ(features.inChina(), c.inChina);
    }
}

TEST(Features, UnlockRules)
{
    // Builds a verified transaction from a storefront code.
    auto verified = [](const char *code) { return StoreTransaction{true, QString::fromLatin1(code)}; };
    struct Case {
        const char *name;
        bool testProcess;
        bool dedicated;
        QStringList languages;
        bool unlockedElsewhere;
        QList<StoreTransaction> history;
        bool unlock;
    };
    const QStringList hans{QStringLiteral("zh-Hans-CN")};
    // Most rows use a simplified Chinese first language, which doesn't unlock by itself, so the
    // fact named in the row decides. Only the first language counts: en-US unlocks even with
    // zh-Hans behind it. The zh-CN and empty-list rows set the shared flag to show that the check
    // goes on to it. In the history one verified foreign storefront is enough, wherever it stands,
    // while an unverified one is ignored.
    const Case cases[] = {
        {"test process", true, false, hans, false, {}, true},
        {"dedicated distribution", false, true, hans, false, {}, true},
        {"first language English", false, false, {QStringLiteral("en-US"), QStringLiteral("zh-Hans")}, false, {}, true},
        {"first language traditional Chinese", false, false, {QStringLiteral("zh-Hant-TW")}, false, {}, true},
        {"zh-CN goes on to the shared flag", false, false, {QStringLiteral("zh-CN")}, true, {}, true},
        {"no languages goes on", false, false, {}, true, {}, true},
        {"zh-Hans, nothing else", false, false, hans, false, {}, false},
        {"only mainland storefronts", false, false, hans, false, {verified("CHN"), verified("CHN")}, false},
        {"a foreign storefront after mainland ones", false, false, hans, false,
         {verified("CHN"), verified("CHN"), verified("USA")}, true},
        {"an unverified foreign storefront", false, false, hans, false, {StoreTransaction{false, QStringLiteral("USA")}},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto env = std::make_shared<ScriptedRegion>();
        env->region = QStringLiteral("CN");
        env->testProcess = c.testProcess;
        env->dedicated = c.dedicated;
        env->languages = c.languages;
        env->unlockedElsewhere = c.unlockedElsewhere;
        env->history = c.history;
        Features features(env);
        bool checked = false;
        // Connecting after construction is early enough, because the check finishes only once the
        // event loop runs.
        QObject::connect(&features, &Features::regionCheckFinished, [&] { checked = true; });
        EXPECT_TRUE(features.inChina()); // until the check started at creation has run
        ASSERT_TRUE(test::spinUntil([&] { return checked; }));
        EXPECT_EQ(features.inChina(), !c.unlock);
        // An unlock is written to both the local and the shared store; a check that ends without
        // one writes to neither.
        EXPECT_EQ(env->storedHere, c.unlock);
        EXPECT_EQ(env->storedShared, c.unlock);
    }
}

TEST(Features, ThisComputerLiftsTheRestrictionOnTheFirstCheck)
{
    // Only the distribution fact of this computer: the rest would touch the user's settings.
    auto env = std::make_shared<ScriptedRegion>();
    // Region and language are set so that neither lifts the restriction. The result then depends
    // on the real distribution fact alone.
    env->region = QStringLiteral("CN");
    env->languages = {QStringLiteral("zh-Hans-CN")};
    env->dedicated = RegionEnvironment::system()->isDedicatedDistribution();
    // The temporary Features lives until the end of the full expression, so it outlasts the
    // awaited check.
    EXPECT_TRUE(test::await(Features(env).checkRegionUnlock()));
}
