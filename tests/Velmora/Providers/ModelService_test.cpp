// Model lists per provider: refreshes, reloads that supersede each other, the
// questions asked of the lists, and capability-filtered copies.
#include "FakeClients.h"
#include "Foundation/Json.h"
#include "Threading/EventChannel.h"
#include "Velmora/Models/ModelCapabilityService.h"
#include "Velmora/Providers/ConversationModel.h"
#include "Velmora/Providers/ModelService.h"
#include "Velmora/Providers/ProviderModel.h"

#include "support/Await.h"

#include <gtest/gtest.h>

#include "support/QtPrinters.h"

#include <QHash>
#include <QSignalSpy>

using namespace velmora;
using velmora::test::fakeProvider;

namespace {

// Model lists that arrive when the test says so.
class ControlledLists {
public:
    // The returned closure is a plain function that captures this pointer and starts a coroutine,
    // so this object must outlive any service that holds the lister. Just the id is passed on,
    // copied, because the provider reference need not live as long as the open question.
    ModelService::ModelLister lister()
    {
        return [this](const LLMProvider &provider) { return fetch(this, provider.id); };
    }
    // Answers the oldest open question for the provider.
    void answer(const QUuid &id, QStringList models)
    {
        // In a helper, ASSERT leaves this function and not the test. It guards takeFirst, which
        // must not be called on an empty list, so a provider that has not been asked yet is
        // reported here as a failure.
        ASSERT_FALSE(m_pending.value(id).isEmpty());
        m_pending[id].takeFirst().yield(std::move(models));
    }
    // value() returns a default list for an unknown id and inserts nothing, which lets this stay
    // const and be polled.
    bool isAsked(const QUuid &id) const { return !m_pending.value(id).isEmpty(); }
    // A history of all requests in the order they came. Answering takes nothing out of it, so a
    // test can still see afterwards who was asked and how often.
    QList<QUuid> asked;

private:
    // Static, with a pointer and an id taken by value, so both are copied into the coroutine
    // frame. If the lambda in lister() were itself the coroutine, its captures would be gone once
    // the closure died while the coroutine was suspended.
    static QCoro::Task<QStringList> fetch(ControlledLists *self, QUuid id)
    {
        auto created = EventChannel<QStringList>::create();
        // The producer is queued before the co_await below. A QCoro::Task runs eagerly up to its
        // first suspension, so the question is open as soon as the call to the lister returns.
        self->m_pending[id].append(created.second);
        self->asked.append(id);
        std::optional<QStringList> models = co_await created.first.next();
        // A channel that ends without a value yields nullopt, which is passed on as an empty model
        // list.
        co_return models.value_or(QStringList());
    }

    // One queue per provider, oldest question first. Two reloads that both ask for P1 leave two
    // producers here, and two calls of answer() serve them in that order.
    QHash<QUuid, QList<ChannelProducer<QStringList>>> m_pending;
};

// Returns the names of the entries, not their ids, in list order, so that a check reads as "P1",
// "P2".
QStringList entryIds(const ModelService &service)
{
    QStringList ids;
    for (const auto &entry : service.providersModels())
        ids.append(entry->name());
    return ids;
}

class ModelServiceTest : public testing::Test {
protected:
    // The order of these members matters: the service is built from the two above it, and members
    // are destroyed in reverse, so it goes before the capabilities and lists it was given.
    ModelCapabilityService capabilities{ModelCapabilityService::Sources{}};
    ControlledLists lists;
    ModelService service{capabilities, lists.lister()};
    LLMProvider p1 = fakeProvider(QStringLiteral("P1"));
    LLMProvider p2 = fakeProvider(QStringLiteral("P2"));

    // Runs one complete refresh. The task must be started before answer(), which needs an open
    // question, and awaited after it, since the refresh cannot finish until its list arrives.
    void refresh(const LLMProvider &provider, QStringList models)
    {
        auto task = service.refreshModels(provider);
        lists.answer(provider.id, std::move(models));
        test::await(std::move(task));
    }
};

TEST_F(ModelServiceTest, RefreshStoresAndReplacesLists)
{
    refresh(p1, {"a", "b"});
    ASSERT_EQ(service.providersModels().size(), 1);
    // Holding on to this pointer is part of the test: the later checks read the new state through
    // it, so they pass only if a refresh updates the existing entry instead of putting another in
    // its place.
    const auto entry = service.providersModels().first();
    EXPECT_EQ(entry->id(), p1.id);
    EXPECT_EQ(entry->name(), QStringLiteral("P1"));
    EXPECT_EQ(entry->provider(), p1);

    QSignalSpy modelsChanged(entry.get(), &ProviderModels::modelsChanged);
    LLMProvider rekeyed = p1;
    // The id stays that of P1 while the settings change, so this refresh must find the same entry.
    rekeyed.settings = LLMProviderSettings(LLMVendor::groq, APIKeyProviderSettings(QStringLiteral("P1"), LLMVendor::groq,
                                                                                  std::nullopt, QStringLiteral("new key")));
    refresh(rekeyed, {"b", "a"});
    EXPECT_EQ(entry->models(), (QStringList{"a", "b"})) << "the same ids in another order leave the stored order";
    EXPECT_EQ(modelsChanged.count(), 0);
    EXPECT_EQ(entry->provider(), rekeyed) << "a changed key takes effect even when the models did not change";

    refresh(p1, {});
    EXPECT_TRUE(entry->models().isEmpty()) << "an empty answer empties the list; the entry stays";
    EXPECT_EQ(service.providersModels().size(), 1);
    EXPECT_EQ(modelsChanged.count(), 1);
}

TEST_F(ModelServiceTest, ReloadDropsMissingProvidersBeforeFetching)
{
    refresh(p1, {"a"});
    refresh(p2, {"b"});
    // Not awaited yet: the call returns at its first suspension, while the question for P2 is
    // open. P1 must be gone by then, although no answer has arrived.
    auto reload = service.reload({p2});
    EXPECT_EQ(entryIds(service), QStringList{QStringLiteral("P2")}) << "removed before any fetch";
    lists.answer(p2.id, {"b", "c"});
    test::await(std::move(reload));
    EXPECT_EQ(service.providersModels().first()->models(), (QStringList{"b", "c"}));

    // With no providers there is nothing to ask, so this reload finishes without an answer and can
    // be awaited directly.
    test::await(service.reload({}));
    EXPECT_TRUE(service.providersModels().isEmpty());
}

TEST_F(ModelServiceTest, ProvidersAreRefreshedOneAfterAnotherInOrder)
{
    auto reload = service.reload({p1, p2});
    EXPECT_EQ(lists.asked, QList<QUuid>{p1.id});
    lists.answer(p1.id, {"a"});
    // The step from P1 to P2 may need turns of the event loop. Answering P2 before it has been
    // asked would trip the assertion in answer().
    ASSERT_TRUE(test::spinUntil([&] { return lists.isAsked(p2.id); }));
    lists.answer(p2.id, {"b"});
    test::await(std::move(reload));
    EXPECT_EQ(entryIds(service), (QStringList{"P1", "P2"}));
}

TEST_F(ModelServiceTest, ASupersededReloadWritesNothing)
{
    // Both reloads ask for P1, so its queue now holds two questions. The first answer therefore
    // belongs to the superseded reload and the second, "fresh", to the current one.
    auto first = service.reload({p1, p2}); // waits for P1's list
    auto second = service.reload({p1});    // P2 was deleted meanwhile
    lists.answer(p1.id, {"stale"});        // the first reload's answer
    test::await(std::move(first));
    EXPECT_TRUE(service.providersModels().isEmpty());
    EXPECT_EQ(lists.asked.count(p2.id), 0) << "the first reload stopped instead of going on to P2";

    lists.answer(p1.id, {"fresh"});
    test::await(std::move(second));
    EXPECT_EQ(entryIds(service), QStringList{QStringLiteral("P1")});
    EXPECT_EQ(service.providersModels().first()->models(), QStringList{QStringLiteral("fresh")});

    // The same rule for a single refresh: it is started first, a reload without P2 overtakes it,
    // and its late answer must not bring P2 back.
    auto lateRefresh = service.refreshModels(p2);
    auto third = service.reload({p1});
    lists.answer(p2.id, {"x"});
    test::await(std::move(lateRefresh));
    EXPECT_EQ(entryIds(service), QStringList{QStringLiteral("P1")}) << "a refresh older than a reload writes nothing";
    // The third reload still waits for P1 and has to be answered before it can be awaited.
    lists.answer(p1.id, {"fresh"});
    test::await(std::move(third));
}

TEST_F(ModelServiceTest, QuestionsAskedOfTheLists)
{
    refresh(p1, {"gpt-4o", "o3"});
    refresh(p2, {"gpt-4o", "glm-5"});
    auto copies = service.providersModels();
    // This entry offers gpt-4o but has no provider, so providers() has nothing to return for it
    // and must skip it. The expected result is just p1 and p2.
    copies.append(ProviderModels::create(QUuid::createUuid(), QStringLiteral("no provider"), {"gpt-4o"}));
    service.setProvidersModels(copies);

    EXPECT_EQ(service.providers(QStringLiteral("gpt-4o")), (QList<LLMProvider>{p1, p2}));
    EXPECT_TRUE(service.providers(QStringLiteral("GPT-4o")).isEmpty());
    // The order of allModelIDs() is not part of the check, hence the sort. gpt-4o stands in three
    // entries but must come out once.
    QStringList all = service.allModelIDs();
    all.sort();
    EXPECT_EQ(all, (QStringList{"glm-5", "gpt-4o", "o3"}));

    const ProviderModel chosen{{cloudProviderID(), LLMProviderSettings::cloud({})}, QStringLiteral("gpt-4o")};
    EXPECT_EQ(chosen.id(), QStringLiteral("3C1E7395-5336-4208-8F10-6CBE0896113Dgpt-4o"));
    // The id is the provider's UUID in upper case without braces, 36 characters, followed directly
    // by the model name: 36 + 6 for "gpt-4o" = 42.
    EXPECT_EQ(chosen.id().size(), 42);
}

TEST_F(ModelServiceTest, GroupedModels)
{
    // The service has no lists yet, so the sections come from the built-in models. The counts
    // below are exact: adding, removing or deprecating a built-in model means changing them.
    const auto builtIn = service.groupedModels(false);
    ASSERT_FALSE(builtIn.isEmpty());
    EXPECT_EQ(builtIn.first().title, QStringLiteral("Claude"));
    EXPECT_EQ(builtIn.last().title, QStringLiteral("Deprecated"));
    EXPECT_EQ(builtIn.last().models.size(), 17);
    int total = 0;
    for (const auto &section : builtIn)
        total += int(section.models.size());
    EXPECT_EQ(total, 71);

    for (const auto &section : service.groupedModels(true)) {
        for (const QString &model : section.models)
            EXPECT_TRUE(model.startsWith(u"qwen") || model.startsWith(u"glm") || model.startsWith(u"kimi")
                        || model.startsWith(u"minimax") || model.startsWith(u"deepseek") || model.startsWith(u"mimo")
                        || model.startsWith(u"seed"))
                << model.toStdString();
    }

    refresh(p1, {"gpt-4o", "zeta-1", "claude-opus-4-6", "gpt-5", "Zeta-2", "glm-5"});
    // Sections do not follow the order of the refreshed list. gpt-4o leaves OpenAI for Deprecated,
    // which comes last, and the unknown names zeta-1 and Zeta-2 share one section because their
    // prefix is compared without regard to case.
    const QList<ModelService::GroupedModel> expected{
        {QStringLiteral("Claude"), {"claude-opus-4-6"}},
        {QStringLiteral("GLM"), {"glm-5"}},
        {QStringLiteral("OpenAI"), {"gpt-5"}},
        {QStringLiteral("Zeta"), {"zeta-1", "Zeta-2"}},
        {QStringLiteral("Deprecated"), {"gpt-4o"}},
    };
    EXPECT_EQ(service.groupedModels(false), expected);
    refresh(p1, {"gpt-4o"});
    // The provider has a list, but nothing in it passes the filter. The result is then empty and
    // does not fall back to the built-in models.
    EXPECT_TRUE(service.groupedModels(true).isEmpty());
}

// Answers true for the models of its set, false for "never-*", nothing else.
class SetCapabilities : public ModelCapabilityProvider {
public:
    // The order of the checks gives three outcomes: "never-x" is false for any capability, "img-1"
    // is true for imagen and nonChat, and "gpt", or "img-1" asked about toolCall, gets nullopt,
    // meaning no opinion.
    CapabilityAnswer capability(const QString &, const QString &model, ModelCapabilityName capability) const override
    {
        if (model.startsWith(u"never"))
            return false;
        if (capability == ModelCapabilityName::imagen && model.startsWith(u"img"))
            return true;
        if (capability == ModelCapabilityName::nonChat && model.startsWith(u"img"))
            return true;
        return std::nullopt;
    }
};

TEST(ModelServiceFilters, SupportingAndExcluding)
{
    ModelCapabilityService capabilities({std::make_shared<const SetCapabilities>()});
    ControlledLists lists;
    ModelService service(capabilities, lists.lister());
    const LLMProvider chat = fakeProvider(QStringLiteral("chat"));
    const LLMProvider mixed = fakeProvider(QStringLiteral("mixed"));
    service.setProvidersModels({ProviderModels::create(chat, {"gpt", "never-x"}),
                                ProviderModels::create(mixed, {"img-1", "gpt", "img-2"})});

    // Supporting needs an explicit true. In the chat provider "gpt" has no opinion and "never-x"
    // is false, so no model remains and the entry is dropped.
    const auto images = service.providersModelsSupporting(ModelCapabilityName::imagen);
    ASSERT_EQ(images.size(), 1) << "a provider without such models is left out";
    EXPECT_EQ(images.first()->id(), mixed.id);
    EXPECT_EQ(images.first()->name(), QStringLiteral("mixed"));
    EXPECT_EQ(images.first()->models(), (QStringList{"img-1", "img-2"}));
    EXPECT_EQ(images.first()->provider(), std::nullopt);

    // A model goes if one of the listed capabilities is true for it. "img-1" is removed for
    // nonChat, although there is no opinion about speech.
    const auto chats = service.providersModelsExcluding({ModelCapabilityName::nonChat, ModelCapabilityName::speech});
    ASSERT_EQ(chats.size(), 2);
    EXPECT_EQ(chats.at(0)->models(), (QStringList{"gpt", "never-x"})) << "no opinion and false both survive";
    EXPECT_EQ(chats.at(1)->models(), QStringList{QStringLiteral("gpt")});

    const auto everything = service.providersModelsExcluding({});
    ASSERT_EQ(everything.size(), 2);
    EXPECT_EQ(everything.at(1)->models().size(), 3);
    EXPECT_TRUE(service.providersModelsSupporting(ModelCapabilityName::toolCall).isEmpty());
    EXPECT_EQ(service.providersModels().size(), 2) << "the service's own lists are unchanged";
}

TEST(ProviderModelsList, CloudListJsonAndNotifications)
{
    const auto cloud = ProviderModels::cloud(false);
    const auto again = ProviderModels::cloud(false);
    // Compares pointers: each call makes its own object, so emptying one list further down cannot
    // change another.
    EXPECT_NE(cloud, again);
    EXPECT_EQ(cloud->id(), cloudProviderID());
    EXPECT_EQ(cloud->name(), QStringLiteral("Cloud"));
    EXPECT_EQ(cloud->models(), ConversationModel::allIDs());
    EXPECT_EQ(again->models(), cloud->models());
    ASSERT_TRUE(cloud->provider());
    EXPECT_EQ(*cloud->provider(), (LLMProvider{cloudProviderID(), LLMProviderSettings::cloud(CloudProviderSettings())}));
    const QStringList regional = ProviderModels::cloud(true)->models();
    EXPECT_EQ(regional.first(), QStringLiteral("qwen3.5-plus-02-15"));
    EXPECT_EQ(regional.size(), 30);

    const QByteArray json = cloud->toJson();
    const Json object = json::parse(json);
    // The provider, and with it the settings, is not written to the JSON, which is why the decoded
    // copy below has none.
    EXPECT_EQ(object.size(), 3u) << "id, name and models only";
    EXPECT_EQ(object["id"], "3C1E7395-5336-4208-8F10-6CBE0896113D");
    const auto decoded = ProviderModels::fromJson(json);
    EXPECT_EQ(decoded->models(), cloud->models());
    EXPECT_EQ(decoded->provider(), std::nullopt);
    // An empty models array is valid, while leaving the key out is an error, as the next check
    // shows.
    EXPECT_TRUE(ProviderModels::fromJson(R"({"id":"3C1E7395-5336-4208-8F10-6CBE0896113D","name":"Cloud","models":[]})")
                    ->models()
                    .isEmpty());
    EXPECT_THROW(ProviderModels::fromJson(R"({"id":"3C1E7395-5336-4208-8F10-6CBE0896113D","name":"Cloud"})"), DecodingError);
    EXPECT_THROW(ProviderModels::fromJson(R"({"id":"nope","name":"Cloud","models":[]})"), DecodingError);
    EXPECT_THROW(ProviderModels::fromJson(R"({"id":"3C1E7395-5336-4208-8F10-6CBE0896113D","name":"C","models":[1]})"),
                 DecodingError);

    QSignalSpy models(cloud.get(), &ProviderModels::modelsChanged);
    QSignalSpy names(cloud.get(), &ProviderModels::nameChanged);
    // Setting an equal value must emit nothing. Both spies are attached just before, so the counts
    // start at zero.
    cloud->setModels(cloud->models());
    cloud->setName(QStringLiteral("Cloud"));
    EXPECT_EQ(models.count() + names.count(), 0);
    cloud->setModels({});
    EXPECT_EQ(models.count(), 1);

    const auto cloudOnly = ModelService::cloudOnly();
    ASSERT_EQ(cloudOnly->providersModels().size(), 1);
    EXPECT_EQ(cloudOnly->providersModels().first()->id(), cloudProviderID());
}

} // namespace
