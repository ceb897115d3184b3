// The tool service's cached tool lists and provider loads, and the runner of
// one tool message against a provider in the test.

#include "Velmora/Persistence/StoreFixture.h"

#include "Foundation/UuidText.h"
#include "support/Await.h"

#include "Foundation/Error.h"
#include "Velmora/Caches/SharedCaches.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "ToolProviders/BuiltInTools.h"
#include "Velmora/Persistence/StoredMCPServer.h"
#include "Velmora/Persistence/StoredMessage.h"
#include "Velmora/Persistence/MessageManager.h"
#include "Velmora/Tools/ToolMessageHelper.h"
#include "Velmora/Tools/MCPToolProvider.h"
#include "Velmora/Tools/ToolService.h"

#include <QSignalSpy>

#include <QCoro/QCoroTimer>

using namespace velmora;
using namespace velmora::test;

namespace {

// A provider without any server behind it. It numbers its tool after the count of listings, so a
// tool name tells which fetch a list came from, and one flag makes both listing and calling fail.
class CountingProvider : public ToolProviderProtocol {
public:
    QUuid id() const override { return m_id; }
    QString name() const override { return QStringLiteral("Counting"); }
    QCoro::Task<QList<ToolDefinition>> tools() override
    {
        // Counted before the failure check, so a listing that fails is counted as well. As this is
        // a coroutine, the exception reaches the caller when the task is awaited.
        ++listed;
        if (failing)
            throw Error(QStringLiteral("cannot list"));
        co_return QList<ToolDefinition>{ToolDefinition(QStringLiteral("t%1").arg(listed), std::nullopt, std::nullopt)};
    }
    QCoro::Task<QString> call(QString tool, std::optional<QString> arguments) override
    {
        if (failing)
            throw Error(QStringLiteral("call failed"));
        // Joins the tool name and its arguments, so the output proves that both arrived: echo with
        // {"a":1} gives echo{"a":1}.
        co_return tool + arguments.value_or(QString());
    }
    bool requiresConfirmation(const QString &) const override { return false; }

    int listed = 0;
    bool failing = false;

private:
    QUuid m_id = QUuid::createUuid();
};

TEST(ToolServiceTest, ToolListsComeFromTheCacheUntilARefreshIsForced)
{
    // The service is given a pointer to this cache. Declared first, the cache is destroyed last
    // and outlives the service.
    ToolService::ToolListCache cache(std::nullopt, MemoryConfig{});
    ToolService service(&cache);
    auto provider = std::make_shared<CountingProvider>();
    EXPECT_EQ(await(service.tools(provider)).first().name, QStringLiteral("t1"));
    EXPECT_EQ(await(service.tools(provider)).first().name, QStringLiteral("t1"));
    // The second call above returned t1 again without asking the provider. Forcing a refresh
    // fetches once more, which gives t2 and a total of two listings for three calls.
    EXPECT_EQ(await(service.tools(provider, true)).first().name, QStringLiteral("t2"));
    EXPECT_EQ(provider->listed, 2);

    // A new provider has a new id and no cached list, so the failure cannot be hidden by an
    // earlier result and must reach the caller.
    auto failing = std::make_shared<CountingProvider>();
    failing->failing = true;
    EXPECT_THROW(await(service.tools(failing)), Error);
}

TEST(ToolServiceTest, OnlyTheNewestOfOverlappingLoadsIsKept)
{
    StoreFixture store;
    ToolService service;
    auto slow = std::make_shared<CountingProvider>();
    auto fast = std::make_shared<CountingProvider>();
    int loads = 0;
    service.setProviderLoader([&](ManagedObjectContext &) -> QCoro::Task<ToolService::ProviderList> {
        // The number is taken before the pause. Once the first load wakes up, loads is already 2,
        // and reading it then would make both loads look like the second.
        const int mine = ++loads;
        co_await QCoro::sleepFor(std::chrono::milliseconds(mine == 1 ? 60 : 5));
        co_return ToolService::ProviderList{mine == 1 ? slow : fast};
    });
    QSignalSpy changed(&service, &ToolService::providersChanged);
    // Both tasks start running when they are called, so they overlap. The first sleeps for 60 ms
    // and the second for 5 ms, which makes the older load finish last.
    auto first = service.loadProviders(store.context());
    auto second = service.loadProviders(store.context());
    await(std::move(second));
    await(std::move(first));
    ASSERT_EQ(service.providers().size(), 1);
    EXPECT_EQ(service.providers().first(), fast);
    // The late result of the first load is dropped silently: it neither replaces the newer list
    // nor sends a second signal.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(service.provider(fast->id()), fast);
    EXPECT_EQ(service.provider(slow->id()), nullptr);
}

TEST(ToolMessageHelperTest, EveryOutcomeIsStoredSavedAndAnnounced)
{
    struct Case {
        const char *name;
        bool withProvider;
        bool failing;
        std::optional<QString> toolName;
        ToolMessage::Status status;
        QString output;
    };
    // The last two cases fail before any provider is called, and their texts start with "Error:".
    // An exception from the provider is stored with its message unchanged.
    const Case cases[] = {
        {"finished", true, false, QStringLiteral("echo"), ToolMessage::Status::finished, QStringLiteral("echo{\"a\":1}")},
        {"failed", true, true, QStringLiteral("echo"), ToolMessage::Status::failed, QStringLiteral("call failed")},
        {"provider gone", false, false, QStringLiteral("echo"), ToolMessage::Status::failed,
         QStringLiteral("Error: can't find server")},
        {"call without name", true, false, std::nullopt, ToolMessage::Status::failed,
         QStringLiteral("Error: invalid tool call")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own store, cache, service and bus, so no row, tool list or signal
        // carries over to the next.
        StoreFixture store;
        ToolService::ToolListCache cache(std::nullopt, MemoryConfig{});
        ToolService service(&cache);
        NotificationBus bus;
        auto provider = std::make_shared<CountingProvider>();
        provider->failing = c.failing;
        if (c.withProvider)
            service.setProviders({provider});
        ToolCall call;
        call.id = QStringLiteral("call_1");
        call.function.name = c.toolName;
        call.function.arguments = QStringLiteral("{\"a\":1}");
        auto row = MessageManager(store.context()).createToolMessage(call, std::nullopt, std::nullopt);
        // The id is set even where the provider is not registered. That is how the "provider gone"
        // case arises: the message names a provider the service does not know.
        row->setToolProviderId(provider->id());
        QSignalSpy finished(&bus, &NotificationBus::toolCallFinished);

        await(ToolMessageHelper(store.context(), row, service, &bus).execute(true));
        ASSERT_TRUE(row->toolMessage());
        EXPECT_EQ(row->toolMessage()->status, c.status);
        EXPECT_EQ(row->toolMessage()->output, c.output);
        // No pending changes means the outcome has already been saved by the time execute returns,
        // for failures as well as successes.
        EXPECT_FALSE(row->hasChanges());
        // Listeners hear exactly once about each call, including those that failed, so nothing
        // waiting for the end of a call is left hanging.
        EXPECT_EQ(finished.count(), 1);
    }
}


// Inserts a server row with an id but leaves saving to the caller, so several rows can go in with
// one save before the providers are loaded.
std::shared_ptr<StoredMCPServer> addServer(StoreFixture &store, const QString &name, const QString &transport,
                                       const QString &settings, bool enabled = true)
{
    auto row = store.context().insertNew<StoredMCPServer>();
    row->setId(QUuid::createUuid());
    row->setName(name);
    row->setTransport(transport);
    row->setTransportSettings(settings);
    row->setEnabled(enabled);
    return row;
}

TEST(ToolServiceTest, LoadsBuiltInsThenEnabledServersAndPlaceholders)
{
    StoreFixture store;
    ToolService::ToolListCache cache(std::nullopt, MemoryConfig{});
    ToolService service(&cache);
    await(service.loadProviders(store.context()));
    QStringList ids;
    for (const auto &provider : service.providers())
        ids.append(uuidText(provider->id()));
    const QList<QUuid> builtIns{builtin::timeProviderId,     builtin::sequentialThinkingProviderId,
                                builtin::mapsProviderId,     builtin::calendarProviderId,
                                builtin::remindersProviderId, builtin::locationProviderId};
    // Stops the test on a wrong size, since the loop below indexes the list by position. The order
    // of the built-ins is part of what is checked.
    ASSERT_EQ(service.providers().size(), builtIns.size());
    for (int i = 0; i < builtIns.size(); ++i)
        EXPECT_EQ(service.providers()[i]->id(), builtIns[i]);
    // Named for what they are on this system, not after another platform's applications.
    for (const auto &provider : service.providers()) {
        const QString label = provider->name() + u' ' + provider->descriptions().value_or(QString());
        EXPECT_FALSE(label.contains(QLatin1String("Apple"))) << label.toStdString();
    }
    EXPECT_TRUE(service.providers()[2]->name().contains(QLatin1String("OpenStreetMap")));
    // The six built-ins split into five system tools and one, sequential thinking, that belongs to
    // no named section.
    auto sections = service.groupedProviders();
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[0].identity(), QStringLiteral("System Tools"));
    EXPECT_EQ(sections[0].providers.size(), 5);
    EXPECT_EQ(sections[1].identity(), QStringLiteral("none"));
    EXPECT_EQ(sections[1].providers.first()->id(), builtin::sequentialThinkingProviderId);

    const auto good = addServer(store, QStringLiteral("Good"), QStringLiteral("http"), QStringLiteral(R"({"url":"http://127.0.0.1:9/mcp"})"));
    addServer(store, QStringLiteral("Off"), QStringLiteral("http"), QStringLiteral(R"({"url":"http://127.0.0.1:9/mcp"})"), false);
    // Empty settings have no command, so this row cannot be built. It must turn up as a
    // placeholder carrying the reason instead of vanishing or stopping the load.
    const auto broken = addServer(store, QStringLiteral("Broken"), QStringLiteral("stdio"), QStringLiteral("{}"));
    store.context().save();
    await(service.loadProviders(store.context()));
    // Six built-ins and one server make seven: the row that is switched off is left out of both
    // lists, and the broken one is found only among the invalid providers.
    ASSERT_EQ(service.providers().size(), builtIns.size() + 1);
    EXPECT_EQ(service.providers().last()->id(), good->id());
    ASSERT_EQ(service.invalidProviders().size(), 1);
    EXPECT_EQ(service.invalidProviders().first()->descriptions(), QStringLiteral("Invalid stdio config"));
    EXPECT_TRUE(service.invalidProviders().first()->requiresConfirmation(QStringLiteral("x")));
    sections = service.groupedProviders();
    // User servers join the section without a name, after the built-in that is already there.
    EXPECT_EQ(sections[1].providers.last()->id(), good->id());
}

TEST(ToolServiceTest, FindsTheProviderOfACallByIdThenByCachedToolName)
{
    ToolService::ToolListCache cache(std::nullopt, MemoryConfig{});
    ToolService service(&cache);
    auto first = std::make_shared<CountingProvider>();
    auto second = std::make_shared<CountingProvider>();
    service.setProviders({first, second});
    ToolCall call;
    call.function.name = QStringLiteral("t1");
    // A matching id is enough. No tool list has been fetched yet, so the name cannot have played a
    // part.
    EXPECT_EQ(service.provider(call, second->id()), second);
    // With an unknown id only the name is left, and it is looked up in cached lists. The lookup
    // does not fetch one itself, so it finds nothing here.
    EXPECT_EQ(service.provider(call, QUuid::createUuid()), nullptr) << "no list was fetched in this run";
    // Each provider counts for itself, so both now offer a tool called t1. The second is fetched
    // first on purpose: the answer must follow the order of the providers and not the order of the
    // fetches.
    await(service.tools(second));
    await(service.tools(first));
    EXPECT_EQ(service.provider(call, QUuid::createUuid()), first) << "the first provider offering the name";
    call.function.name.reset();
    // With neither a name nor an id there is nothing to match, and the result is null even though
    // both lists are cached.
    EXPECT_EQ(service.provider(call, std::nullopt), nullptr);
}

} // namespace
