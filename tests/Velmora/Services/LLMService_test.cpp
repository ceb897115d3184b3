// The LLM service over a real store: start-up loads both lists; provider
// announcements reload only the model lists, MCP-server announcements only the
// tool providers; a released service reacts to nothing. And the router key.

#include "Velmora/Persistence/StoreFixture.h"

#include "support/Await.h"

#include "Velmora/Models/ModelCapabilityService.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/Database.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/StoredMCPServer.h"
#include "Velmora/Persistence/StoredProvider.h"
#include "Velmora/Providers/LLMProviderSettings.h"
#include "Velmora/Providers/ModelService.h"
#include "Velmora/Services/AppEnvironment.h"
#include "Velmora/Services/LLMRouterKey.h"
#include "Velmora/Services/LLMService.h"
#include "Velmora/Tools/ToolService.h"

#include <QSignalSpy>

using namespace velmora;
using namespace velmora::test;

namespace {

class LLMServiceTest : public testing::Test {
protected:
    StoreFixture store{StoreKind::File};
    TempDir modelsFolder;
    NotificationBus bus;
    ModelCapabilityService capabilities{ModelCapabilityService::Sources{}};
    int listings = 0;
    ModelService models{capabilities, [this](const LLMProvider &) -> QCoro::Task<QStringList> {
                            ++listings;
                            co_return QStringList{QStringLiteral("m1"), QStringLiteral("m2")};
                        }};
    ToolService tools;
    int toolLoads = 0;

    LLMServiceTest()
    {
        tools.setProviderLoader([this](ManagedObjectContext &) -> QCoro::Task<ToolService::ProviderList> {
            ++toolLoads;
            co_return ToolService::ProviderList{};
        });
    }

    LLMRouterSources sources()
    {
        LLMRouterSources sources;
        sources.context = &store.context();
        sources.cloudToken = [] { return QString(); };
        sources.localModelsFolder = modelsFolder.path();
        sources.systemModelAvailable = [] { return false; };
        return sources;
    }

    std::unique_ptr<LLMService> makeService()
    {
        return std::make_unique<LLMService>(store.context(), models, tools, &bus,
                                            [this] { return LLMRouter::load(sources()); });
    }

    void addProvider(const QString &name)
    {
        insertProviderRow(OpenAICompatibleSettings(name, LLMVendor::openaiCompatible, QStringLiteral("http://127.0.0.1:9/v1")),
                          store.context());
        store.context().save();
    }
};

TEST_F(LLMServiceTest, StartLoadsBothListsThenEachChangeReloadsItsOwnList)
{
    addProvider(QStringLiteral("One"));
    auto service = makeService();
    QSignalSpy listening(service.get(), &LLMService::listening);
    service->start();
    ASSERT_TRUE(spinUntil([&] { return listening.count() == 1; }));
    ASSERT_EQ(models.providersModels().size(), 1);
    EXPECT_EQ(models.providersModels().first()->models(), (QStringList{QStringLiteral("m1"), QStringLiteral("m2")}));
    EXPECT_EQ(toolLoads, 1);

    addProvider(QStringLiteral("Two"));
    Q_EMIT bus.providerPostSave(nullptr);
    ASSERT_TRUE(spinUntil([&] { return models.providersModels().size() == 2; }));
    EXPECT_EQ(toolLoads, 1) << "a provider change does not rebuild the tool providers";

    const int listed = listings;
    Q_EMIT bus.mcpServerPostSave(nullptr);
    Q_EMIT bus.mcpServerPostDelete(nullptr);
    ASSERT_TRUE(spinUntil([&] { return toolLoads == 3; }));
    spinFor(std::chrono::milliseconds(20));
    EXPECT_EQ(listings, listed) << "an MCP-server change fetches no model list";

    service.reset();
    Q_EMIT bus.providerPostDelete(nullptr);
    Q_EMIT bus.mcpServerPostSave(nullptr);
    spinFor(std::chrono::milliseconds(20));
    EXPECT_EQ(listings, listed);
    EXPECT_EQ(toolLoads, 3);
}

TEST_F(LLMServiceTest, UnreadableStoreLeavesTheModelListsAsTheyAre)
{
    addProvider(QStringLiteral("One"));
    auto service = makeService();
    await(service->reloadModels());
    ASSERT_EQ(models.providersModels().size(), 1);

    store.context().database().exec(QStringLiteral("DROP TABLE \"Team\""), QStringLiteral("test"));
    await(service->reloadModels());
    EXPECT_EQ(models.providersModels().size(), 1);
    EXPECT_TRUE(LLMRouterKey::value(sources()).providers().isEmpty()) << "the key falls back to the empty router";
}

TEST_F(LLMServiceTest, RouterKeyListsTheStoredProviders)
{
    addProvider(QStringLiteral("One"));
    const auto providers = LLMRouterKey::value(sources()).providers();
    ASSERT_EQ(providers.size(), 1);
    EXPECT_EQ(providers.first().name(), QStringLiteral("One"));

    AppEnvironment environment(LLMRouter::empty(), models, capabilities);
    QSignalSpy changed(&environment, &AppEnvironment::routerChanged);
    environment.setRouter(LLMRouterKey::value(sources()));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(environment.router().providers().size(), 1);
}

} // namespace
