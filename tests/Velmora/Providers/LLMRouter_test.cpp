// The router's provider list, loaded from the store and the settings, and its
// selections.
#include "FakeClients.h"
#include "Velmora/Models/ModelCapabilityService.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/ProviderManager.h"
#include "Velmora/Persistence/StoreFixture.h"
#include "Velmora/Persistence/StoredProvider.h"
#include "Velmora/Persistence/StoredTeam.h"
#include "Velmora/Providers/LLMRouter.h"
#include "Velmora/Providers/ModelService.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include "support/QtPrinters.h"

#include <QDir>
#include <functional>
#include <QCoro/QCoroTask>

using namespace velmora;
using velmora::test::fakeProvider;

namespace {

// Holds the inputs of a load: rows in a store, a cloud token, a models folder and two switches. A
// test sets them first and then calls load().
class RouterLoad : public testing::Test {
protected:
    // The row stays pending in the context until the test saves it. Domain and token are stored
    // exactly as given, so that the trimming seen later is done by the router.
    std::shared_ptr<StoredTeam> team(std::optional<QUuid> id, QString domain, QString token, qint64 createdAt)
    {
        auto row = store.context().insertNew<StoredTeam>();
        row->setId(id);
        row->setDomain(domain);
        row->setToken(token);
        row->setCreatedAt(createdAt);
        return row;
    }

    // A provider row, not saved yet.
    std::shared_ptr<StoredProvider> provider(const QString &name, LLMVendor vendor = LLMVendor::groq)
    {
        return insertProviderRow(APIKeyProviderSettings(name, vendor, std::nullopt, QStringLiteral("key")), store.context());
    }
    // A provider row saved as the provider screens save it.
    void storeProvider(const QString &name)
    {
        ProviderManager(store.context(), bus).save(*provider(name));
    }

    // The two lambdas read the fixture's fields when they are called, while insideHelperProcess is
    // a copy taken here. A test that changes a condition therefore calls load() again instead of
    // reusing a router.
    LLMRouter load()
    {
        LLMRouterSources sources;
        sources.context = &store.context();
        sources.cloudToken = [this] { return cloudToken; };
        sources.localModelsFolder = models.path();
        sources.insideHelperProcess = helperProcess;
        sources.systemModelAvailable = [this] { return systemModel; };
        return LLMRouter::load(sources);
    }

    // Gives the providers in router order, for short comparisons and for failure messages.
    QStringList names(const LLMRouter &router)
    {
        QStringList list;
        for (const LLMProvider &p : router.providers())
            list.append(p.name());
        return list;
    }

    // Kept in a file because one test reopens the store and expects the saved rows to be there
    // again.
    test::StoreFixture store{test::StoreKind::File};
    NotificationBus bus;
    test::TempDir models;
    QString cloudToken;
    bool helperProcess = false;
    bool systemModel = false;
};

// Fixes the order of the sources: team, stored rows, cloud, local models, system model. With one
// team and two rows that makes 1 + 2 + 1 + 1 + 1 = 6 entries.
TEST_F(RouterLoad, EverySourceInItsPlace)
{
    const QUuid teamId = *StoredTeam::upsert(QStringLiteral("team.example"), QStringLiteral("tok"), store.context())->id();
    storeProvider(QStringLiteral("First"));
    storeProvider(QStringLiteral("Second"));
    // The blanks and the newline around the token must be gone from the settings compared below,
    // which hold "cloud-token".
    cloudToken = QStringLiteral("  cloud-token \n");
    // An empty subfolder is enough for the local provider to be listed; no model files are looked
    // for at this point.
    ASSERT_TRUE(QDir(models.path()).mkdir(QStringLiteral("Qwen3-4B-4bit")));
    systemModel = true;

    const LLMRouter router = load();
    const QList<LLMProvider> list = router.providers();
    ASSERT_EQ(list.size(), 6) << names(router).join(u',').toStdString();
    EXPECT_EQ(list.at(0).id, teamId);
    EXPECT_EQ(list.at(0).settings, LLMProviderSettings::team({QStringLiteral("team.example"), QStringLiteral("tok")}));
    // The two stored rows are sorted before the comparison because their order between themselves
    // is not part of what is checked.
    QStringList rows{list.at(1).name(), list.at(2).name()};
    rows.sort();
    EXPECT_EQ(rows, (QStringList{"First", "Second"}));
    EXPECT_EQ(list.at(3).id, cloudProviderID());
    EXPECT_EQ(list.at(3).settings, LLMProviderSettings::cloud(CloudProviderSettings(QStringLiteral("cloud-token"))));
    EXPECT_EQ(list.at(4).id, mlxProviderID());
    EXPECT_EQ(list.at(4).settings.kind(), LLMVendor::mlx);
    EXPECT_EQ(list.at(5).id, foundationModelsProviderID());

    EXPECT_EQ(router.providers(true).size(), 4) << "without the team and the cloud";
    // With the team gone, the first stored row moves up from index 1 to the front.
    EXPECT_EQ(router.providers(true).first().name(), list.at(1).name());
}

// The launch loads the providers for their names and model lists, which
// hold no key: the keys stay in the keyring (whose encrypted session a read
// opens) until the settings are used, and are then the stored ones.
TEST_F(RouterLoad, ProviderKeysAreReadWhenTheSettingsAreUsed)
{
    const OpenAICompatibleSettings compatible(QStringLiteral("Compatible"), LLMVendor::openaiCompatible,
                                              QStringLiteral("http://127.0.0.1:9/v1"), QStringLiteral("Authorization"),
                                              QStringLiteral("Bearer sk-ключ"), QStringList{QStringLiteral("m1")});
    ProviderManager(store.context(), bus).save(*insertProviderRow(compatible, store.context()));
    storeProvider(QStringLiteral("Keyed"));
    const auto stored = [](const LLMProviderSettings &s) -> std::optional<QString> {
        if (const auto *keyed = s.as<APIKeyProviderSettings>())
            return keyed->key;
        return s.as<OpenAICompatibleSettings>()->AuthorizationValue;
    };
    struct Use {
        const char *what;
        std::function<void(const LLMProviderSettings &)> use;
    };
    const Use uses[] = {
        {"a client made", [](const LLMProviderSettings &s) { s.makeClient(); }},
        {"the settings encoded", [](const LLMProviderSettings &s) { s.settings().toJson(); }},
        {"the payload looked into", [](const LLMProviderSettings &s) { s.payload(); }},
        {"compared with another decoding",
         [this](const LLMProviderSettings &s) {
             for (const auto &row : store.context().fetch<StoredProvider>(StoredProvider::fetchRequest()))
                 EXPECT_EQ(s == *LLMProviderSettings::fromProvider(*row), row->name() == s.name());
         }},
        {"compared with the same settings under another key",
         [](const LLMProviderSettings &s) {
             const LLMProviderSettings other =
                 s.kind() == LLMVendor::groq
                     ? LLMProviderSettings(LLMVendor::groq, APIKeyProviderSettings(s.name(), LLMVendor::groq, std::nullopt,
                                                                                   QStringLiteral("another key")))
                     : LLMProviderSettings::compatible(
                           s.kind(), OpenAICompatibleSettings(s.name(), s.vendor(), QStringLiteral("http://127.0.0.1:9/v1"),
                                                              QStringLiteral("Authorization"), QStringLiteral("Bearer another"),
                                                              QStringList{QStringLiteral("m1")}));
             EXPECT_FALSE(s == other);
         }},
    };
    for (const Use &u : uses) {
        SCOPED_TRACE(u.what);
        store.reopen();
        store.secrets().reads.clear();
        const QList<LLMProvider> list = load().providers();
        ASSERT_EQ(list.size(), 2);
        QStringList shown;
        for (const LLMProvider &p : list) {
            shown << p.name() + u':' + rawValue(p.settings.vendor());
            for (const QString &model : QCoro::waitFor(p.settings.availableModels()))
                shown << model;
        }
        shown.sort();
        EXPECT_TRUE(shown.contains(QStringLiteral("Compatible:openaiCompatible"))) << shown.join(u',').toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("Keyed:groq"))) << shown.join(u',').toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("m1")));
        EXPECT_EQ(store.secrets().reads, QStringList()) << "names and models need no key";

        for (const LLMProvider &p : list) {
            const LLMProviderSettings copy = p.settings;
            u.use(p.settings);
            EXPECT_FALSE(store.secrets().reads.isEmpty());
            const auto expected = p.name() == QStringLiteral("Keyed") ? std::optional<QString>(QStringLiteral("key"))
                                                                     : compatible.AuthorizationValue;
            EXPECT_EQ(stored(p.settings), expected);
            EXPECT_EQ(stored(copy), expected) << "a copy made before the read reads it too";
        }
    }
}

// The blank rows carry the newest times, 300 and 400. If they were not filtered out they would
// head the list, so the size of 2 checks the filter and the indexes check the order, 200 before
// 100.
TEST_F(RouterLoad, TeamsNewestFirstAndOnlyUsableOnes)
{
    const QUuid older = QUuid::createUuid();
    const QUuid newer = QUuid::createUuid();
    team(older, QStringLiteral("old.example"), QStringLiteral("t"), 100);
    // Both fields are trimmed on the way into the settings, giving "new.example" and "t2".
    team(newer, QStringLiteral(" new.example "), QStringLiteral(" t2\n"), 200);
    team(QUuid::createUuid(), QStringLiteral("   "), QStringLiteral("t"), 300);
    team(QUuid::createUuid(), QStringLiteral("blank-token.example"), QStringLiteral(" \t"), 400);
    store.context().save();

    const QList<LLMProvider> list = load().providers();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.at(0).id, newer);
    EXPECT_EQ(list.at(0).settings, LLMProviderSettings::team({QStringLiteral("new.example"), QStringLiteral("t2")}));
    EXPECT_EQ(list.at(1).id, older);
}

TEST_F(RouterLoad, ATeamWithoutIdGetsOneAndOnlyThatRowIsSaved)
{
    // Saved without an id first, so that the only change load() has to make to this row is the new
    // id.
    auto unnamed = team(std::nullopt, QStringLiteral("team.example"), QStringLiteral("tok"), 1);
    store.context().save();
    // Someone else's unfinished edit, left pending in the same context.
    auto pendingRow = provider(QStringLiteral("Unsaved"));

    const QList<LLMProvider> first = load().providers();
    ASSERT_EQ(first.size(), 2) << "pending rows are seen, as by any fetch";
    // The test's own pointer shows the new id, so the router has changed the same row object that
    // this context handed out earlier.
    ASSERT_TRUE(unnamed->id());
    EXPECT_EQ(first.at(0).id, *unnamed->id());
    // No pending change is left on the team row, which means load() has already saved it, while
    // the row below is still waiting.
    EXPECT_FALSE(unnamed->hasChanges());
    EXPECT_TRUE(pendingRow->isInserted()) << "the router saved someone else's pending row";

    // Reopening drops whatever was only pending. The count falls from 2 to 1, and the equal id
    // shows that it was read from disk and not made a second time.
    store.reopen();
    const QList<LLMProvider> again = load().providers();
    ASSERT_EQ(again.size(), 1) << "the pending row was never written";
    EXPECT_EQ(again.at(0).id, first.at(0).id) << "the id was stored";
}

// Each row after the first is spoiled in one way: no id, a vendor name in the wrong case, cut-off
// JSON, or the local vendor. The last is well formed but still skipped, because the local provider
// gets its entry from the models folder. One bad row must not keep the good one from loading.
TEST_F(RouterLoad, UnusableProviderRowsAreSkippedSilently)
{
    provider(QStringLiteral("Good"));
    provider(QStringLiteral("No id"))->setProviderId(std::nullopt);
    provider(QStringLiteral("Bad vendor"))->setVendor(QStringLiteral("Groq"));
    provider(QStringLiteral("Bad data"))->setData(QStringLiteral("{\"name\":"));
    provider(QStringLiteral("Local"), LLMVendor::mlx)->setVendor(QStringLiteral("mlx"));
    store.context().save();
    EXPECT_EQ(names(load()), QStringList{QStringLiteral("Good")});
}

// Starts with every condition unmet and then changes one at a time, so that each result can be put
// down to a single cause.
TEST_F(RouterLoad, CloudLocalAndSystemProvidersNeedTheirConditions)
{
    cloudToken = QStringLiteral(" \n\t");
    EXPECT_TRUE(load().providers().isEmpty()) << "a blank cloud token, no local model, no system model";

    ASSERT_TRUE(QDir(models.path()).mkdir(QStringLiteral("model")));
    helperProcess = true;
    EXPECT_TRUE(load().providers().isEmpty()) << "helper processes list no local models";
    helperProcess = false;
    // The one entry is the local provider, since the token is still blank and the system model
    // still absent.
    EXPECT_EQ(load().providers().size(), 1);

    // Built by hand because load() always passes the existing temporary folder. A folder that does
    // not exist must give an empty list, not a failure.
    LLMRouterSources missingFolder;
    missingFolder.context = &store.context();
    missingFolder.cloudToken = [] { return QString(); };
    missingFolder.localModelsFolder = models.filePath(QStringLiteral("absent"));
    missingFolder.systemModelAvailable = [] { return false; };
    EXPECT_TRUE(LLMRouter::load(missingFolder).providers().isEmpty());
}

// ---- Selections ----

class RouterSelection : public testing::Test {
protected:
    // Needs no store: the list is given directly, and the clients come from the fake factory. The
    // router gets a pointer to the model service, so models offered after it was built are still
    // found.
    LLMRouter router(QList<LLMProvider> providers)
    {
        return LLMRouter(std::move(providers), {&modelService, &test::makeFakeClient});
    }
    // setProvidersModels() takes the whole list, so the present entries are read, extended and set
    // again. Earlier offers stay in front of later ones, and the client test depends on that
    // order.
    void offer(const LLMProvider &provider, QStringList models)
    {
        auto entries = modelService.providersModels();
        entries.append(ProviderModels::create(provider, std::move(models)));
        modelService.setProvidersModels(entries);
    }

    // Must stay above modelService, which is built from it; members are initialised in the order
    // of their declaration.
    ModelCapabilityService capabilities{ModelCapabilityService::Sources{}};
    ModelService modelService{capabilities};
    // The models overlap on purpose: a and b both serve "gpt-4o", b and c both serve "o3". Which
    // one is returned then shows the effect of list order. d and elsewhere serve no real model,
    // only the image interface.
    LLMProvider a = fakeProvider(QStringLiteral("a gpt-4o"));
    LLMProvider b = fakeProvider(QStringLiteral("b gpt-4o o3 +speech"));
    LLMProvider c = fakeProvider(QStringLiteral("c o3 +transcription"));
    LLMProvider d = fakeProvider(QStringLiteral("d +image"));
    LLMProvider elsewhere = fakeProvider(QStringLiteral("elsewhere +image"));
};

// Walks the order of choice: a listed id, then the first listed provider whose client supports the
// model, then the model service's entries.
TEST_F(RouterSelection, ProviderForAModel)
{
    const LLMRouter r = router({a, b, c});
    EXPECT_EQ(r.provider(QStringLiteral("gpt-4o")), a);
    // a comes first but does not serve "o3", so the search goes on to b and never reaches c.
    EXPECT_EQ(r.provider(QStringLiteral("o3")), b);
    EXPECT_EQ(r.provider(QStringLiteral("gpt-4o"), c.id), c) << "a listed id wins, whatever it serves";
    EXPECT_EQ(r.provider(QStringLiteral("o3"), QUuid::createUuid()), b) << "an unknown id is as no id";
    EXPECT_EQ(r.provider(QStringLiteral("mystery")), std::nullopt);
    // The name of elsewhere does not mention "mystery", so the match can come only from the model
    // service's entry.
    offer(elsewhere, {QStringLiteral("mystery")});
    EXPECT_EQ(r.provider(QStringLiteral("mystery")), elsewhere) << "the model service's provider, not in the router";
    EXPECT_EQ(LLMRouter(QList<LLMProvider>(), {&modelService, &test::makeFakeClient}).provider(QStringLiteral("mystery")),
              elsewhere);
}

TEST_F(RouterSelection, ClientOfAWantedKind)
{
    const LLMRouter r = router({a, b, c, d});
    // With a listed id the model is not checked: d does not serve "x" and its client is still
    // returned.
    EXPECT_EQ(r.client<ImageClient>(QStringLiteral("x"), d.id) != nullptr, true);
    EXPECT_EQ(r.client<ImageClient>(QStringLiteral("x"), a.id), nullptr) << "the listed provider is not an image client";
    // d is an image client and is in the router, yet it is not found without its id, as nothing
    // has been offered so far.
    EXPECT_EQ(r.client<ImageClient>(QStringLiteral("x")), nullptr) << "only the model service's providers are tried";
    // a is offered first but its client has no image interface. The search must pass over it and
    // go on to the next provider with the same model.
    offer(a, {QStringLiteral("dall-e-3")});
    offer(elsewhere, {QStringLiteral("dall-e-3")});
    auto image = r.client<ImageClient>(QStringLiteral("dall-e-3"));
    ASSERT_TRUE(image);
    // The name is reached by a cast across to the other base class. A failed cast of a reference
    // throws, so a wrong type cannot pass unnoticed.
    EXPECT_EQ(dynamic_cast<LLMClient &>(*image).name(), elsewhere.name());
    // An id that is not listed falls through to the model service here too, where any client will
    // do as an LLMClient.
    EXPECT_TRUE(r.client<LLMClient>(QStringLiteral("dall-e-3"), QUuid::createUuid()));
}

TEST_F(RouterSelection, SpeechAndTranscriptionClients)
{
    // b stands last, so the search for speech has to pass over a and c, which lack that interface.
    const LLMRouter r = router({a, c, b});
    auto speech = r.speechClient();
    ASSERT_TRUE(speech);
    EXPECT_EQ(dynamic_cast<LLMClient &>(*speech).name(), b.name());

    // None of these models is in c's name. Without an id the interface alone decides, not the list
    // of supported models.
    for (const char *model : {"whisper-1", "gpt-4o-transcribe", "anything"}) {
        auto transcription = r.transcriptionClient(QString::fromUtf8(model));
        ASSERT_TRUE(transcription) << model;
        EXPECT_EQ(dynamic_cast<LLMClient &>(*transcription).name(), c.name());
    }
    EXPECT_EQ(r.transcriptionClient(QStringLiteral("whisper-1"), b.id), nullptr)
        << "the listed provider cannot transcribe, and no other is tried";

    // The empty router answers with null pointers and an empty list, so callers can use it without
    // a check beforehand.
    EXPECT_EQ(LLMRouter::empty().speechClient(), nullptr);
    EXPECT_EQ(LLMRouter::empty().transcriptionClient(QStringLiteral("whisper-1")), nullptr);
    EXPECT_TRUE(LLMRouter::empty().providers().isEmpty());
}

} // namespace
