// The tab sessions against a scripted OpenAI-compatible server: what a run
// sends, the index from model entries to answers, runs that replace runs,
// cancelling, and failures per model and for the whole tab.

#include "Velmora/ConversationState/ChatFixture.h"

#include "Velmora/Persistence/StoreError.h"
#include "Velmora/QuickAccess/QuickAccessState.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace velmora {
namespace {

using namespace test;
using Status = CompletionResponse::Status;

// Lets the handlers and checks tell requests apart by the model they ask for. A body without a
// "model" key gives an empty string instead of throwing.
QString modelOf(const RecordedRequest &request)
{
    return QString::fromStdString(requestJson(request).value("model", std::string()));
}

// Sessions under test are locals of each test body, so they are destroyed before these members.
// That order matters, because every environment points into the fixture's settings and its loader
// captures the fixture.
class SessionTest : public testing::Test {
protected:
    ScriptedHttpServer server;
    StoreFixture store{StoreKind::Memory};
    TestSuites suites;
    TempDir modelsFolder;
    QUuid providerId;
    // Counts calls of the environment's loader, failed ones included, so a test can tell whether a
    // run loaded a router or used one it already had.
    int routerLoads = 0;
    // Read on each load, not when the environment is made, so a test can switch it between two
    // runs of one session.
    bool routerFails = false;

    // Stores one provider whose endpoint is the scripted server and which lists alpha, beta and
    // broken. The default model, gpt-4o, is left out of that list, and the test for a model nobody
    // serves depends on this.
    SessionTest()
    {
        const OpenAICompatibleSettings endpoint(QStringLiteral("Scripted"), LLMVendor::openaiCompatible,
                                                server.url("/v1").toString(), std::nullopt, QStringLiteral("key"),
                                                QStringList{"alpha", "beta", "broken"});
        // The id comes from the inserted row, and entry() uses it to bind models to this provider.
        providerId = *insertProviderRow(endpoint, store.context())->providerId();
        store.context().save();
        // The default script: "broken" gets an HTTP 500 with an error message, and any other model
        // streams its answer in two pieces, so alpha's answer adds up to "alpha says hi". A test
        // that needs other replies sets its own handler before it runs.
        server.setHandler([](const RecordedRequest &request) -> std::optional<HttpScript> {
            const QString model = modelOf(request);
            if (model == QLatin1String("broken"))
                return HttpScript::json(500, R"({"error":{"message":"the model is down"}})");
            return textReply({model + QStringLiteral(" says"), QStringLiteral(" hi")}, model.toUtf8());
        });
    }

    // Each call makes a new environment over the same settings, store and counters. Two sessions
    // built from two calls therefore see each other's stored choices.
    QuickAccessSessionEnvironment environment()
    {
        QuickAccessSessionEnvironment env;
        env.standard = suites.standard.get();
        env.loadRouter = [this] {
            ++routerLoads;
            // Thrown from inside the loader, so the failure reaches the session in the middle of
            // its run.
            if (routerFails)
                throw StoreError(QStringLiteral("the store cannot be read"));
            return storeRouter(store.context(), modelsFolder.path());
        };
        return env;
    }

    // Each call yields an entry with an id of its own, even for the same model name. Answers are
    // looked up by that id, so a test that needs the entry again must keep it or read it back from
    // the session.
    IdentifiedProviderModel entry(const char *model, bool withProvider = true)
    {
        IdentifiedProviderModel e;
        if (withProvider)
            e.providerId = providerId;
        e.model = QString::fromLatin1(model);
        return e;
    }

    // Also true before the first run, so waiting on it means something only because run() marks
    // the session as running before it returns.
    static bool settled(const QuickAccessTabSessionBase &session) { return !session.isRunning(); }
};

TEST_F(SessionTest, ARunAsksEveryModelOfTheTabWithItsPromptAndIndexesTheAnswers)
{
    AskTabSession session(environment());
    session.setPrimaryModel(entry("alpha"));
    session.setExtraModels({entry("beta"), entry("broken")});
    // Blanks at both ends and a double space inside: the ends must be trimmed and the inner spaces
    // kept.
    session.run(QStringLiteral(" \n What is  a monad?\t\n"));
    EXPECT_TRUE(session.hasResponses());
    // Checked before the event loop turns, so the session counts as running as soon as run()
    // returns.
    EXPECT_TRUE(session.isRunning());
    ASSERT_TRUE(spinUntil([&] { return settled(session); }));

    ASSERT_EQ(server.requests().size(), 3);
    QStringList models;
    for (const RecordedRequest &request : server.requests()) {
        models << modelOf(request);
        const Json body = requestJson(request);
        EXPECT_EQ(body["messages"].size(), 1u);
        EXPECT_EQ(body["messages"][0]["role"], "user");
        EXPECT_EQ(body["messages"][0]["content"], "What is  a monad?"); // trimmed at both ends only
        EXPECT_EQ(body["temperature"], 0.3);
        EXPECT_EQ(body["stream"], true);
        EXPECT_EQ(body["stream_options"]["include_usage"], true);
        EXPECT_FALSE(body.contains("tools"));
        EXPECT_FALSE(body.contains("max_tokens"));
    }
    // The requests go out side by side and may arrive in any order, so the names are sorted before
    // they are compared.
    models.sort();
    EXPECT_EQ(models, (QStringList{"alpha", "beta", "broken"}));

    // The primary model comes first and the extras follow in their order, so the index must map
    // alpha to 0, beta to 1 and broken to 2.
    const QList<IdentifiedProviderModel> all = session.allModels();
    ASSERT_EQ(session.modelResponseIndex().size(), 3);
    for (int i = 0; i < all.size(); ++i)
        EXPECT_EQ(session.modelResponseIndex().value(QuickAccessTabSessionBase::indexKey(all[i].id)), i);
    EXPECT_EQ(session.response(all[0].id)->completion()->toString(), QStringLiteral("alpha says hi"));
    EXPECT_EQ(session.response(all[1].id)->completion()->toString(), QStringLiteral("beta says hi"));
    // One model failing leaves the others' answers alone.
    EXPECT_EQ(session.response(all[2].id)->status(), Status::failed);
    EXPECT_TRUE(session.response(all[2].id)->lastError()->contains(QLatin1String("the model is down")));
    EXPECT_EQ(session.response(all[0].id)->status(), Status::finished);
    // An id the session does not know gives null, not some other model's answer.
    EXPECT_EQ(session.response(QUuid::createUuid()), nullptr);
    // The primary model's answer, as the panel shows it.
    EXPECT_EQ(session.primaryAnswer()->text(), QStringLiteral("alpha says hi"));
    // Three models, one load: the router is loaded per run, not per model.
    EXPECT_EQ(routerLoads, 1);
}

TEST_F(SessionTest, BlankInputSendsNothingAndForgetsTheAnswers)
{
    PolishTabSession session(environment());
    session.setPrimaryModel(entry("alpha"));
    // A real run first, so that there are answers to forget.
    session.run(QStringLiteral("fix me"));
    ASSERT_TRUE(spinUntil([&] { return settled(session); }));
    ASSERT_TRUE(session.hasResponses());

    session.run(QStringLiteral(" \n\t  \n"));
    EXPECT_FALSE(session.hasResponses());
    EXPECT_FALSE(session.isRunning());
    EXPECT_EQ(session.response(session.primaryModel().id), nullptr);
    EXPECT_TRUE(session.modelResponseIndex().isEmpty());
    EXPECT_FALSE(session.primaryAnswer()->present());
    // Gives a wrongly sent request time to arrive. The count must stay at 1, the request of the
    // first run.
    spinFor(std::chrono::milliseconds(50));
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(SessionTest, ASecondRunCancelsTheFirstAndIndexesItsOwnAnswers)
{
    // The first run gets one piece of text and then a stream that stays open, so only cancelling
    // can end it. The ask tab sends the text as it is, which is why the content tells the two runs
    // apart.
    server.setHandler([](const RecordedRequest &request) -> std::optional<HttpScript> {
        if (requestJson(request)["messages"][0]["content"] == "first")
            return stalledReply({sseChunk(textDelta(QStringLiteral("partial")))});
        return textReply({QStringLiteral("second answer")});
    });
    AskTabSession session(environment());
    session.setPrimaryModel(entry("alpha"));
    session.run(QStringLiteral("first"));
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() >= 1; }));
    // Held here because the second run replaces this answer in the session, and the test still has
    // to see how it ends.
    const std::shared_ptr<CompletionResponse> first = session.response(session.primaryModel().id);
    // Waits for the partial text to arrive; without this the second run could cancel an answer
    // that is still empty.
    ASSERT_TRUE(spinUntil([&] { return first->completion().has_value(); }));

    session.run(QStringLiteral("second"));
    // The first answer ends as it stood; the server sees its connection close.
    ASSERT_TRUE(spinUntil([&] { return !CompletionResponse::isActive(first->status()); }));
    EXPECT_EQ(first->completion()->toString(), QStringLiteral("partial"));
    ASSERT_TRUE(server.waitForClientClose(1, std::chrono::seconds(5)).has_value());
    ASSERT_TRUE(spinUntil([&] { return settled(session); }));
    // The same model id now leads to a different object: the index points into the new batch.
    const std::shared_ptr<CompletionResponse> second = session.response(session.primaryModel().id);
    ASSERT_NE(second, first);
    EXPECT_EQ(second->completion()->toString(), QStringLiteral("second answer"));
    // One answer, not two: the new batch does not carry over the cancelled one.
    EXPECT_EQ(session.batchSession()->responses().size(), 1);
}

TEST_F(SessionTest, CancelStopsEveryAnswerAndForgetsThem)
{
    server.setHandler([](const RecordedRequest &) -> std::optional<HttpScript> {
        return stalledReply({sseChunk(textDelta(QStringLiteral("partial")))});
    });
    AskTabSession session(environment());
    session.setPrimaryModel(entry("alpha"));
    session.setExtraModels({entry("beta")});
    session.run(QStringLiteral("hello"));
    // Both requests must have reached the server, or cancelling might stop a stream before it
    // opened and the connection checks below would not hold.
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 2; }));
    // Taken before cancel(), which makes the session forget the batch; the tasks and answers are
    // inspected through this pointer.
    const auto batch = session.batchSession();
    session.cancel();
    EXPECT_FALSE(session.hasResponses());
    EXPECT_TRUE(session.modelResponseIndex().isEmpty());
    // Tasks are cancelled by the time cancel() returns, while the answers may need the event loop
    // to leave their active state, hence the waiting below.
    for (const auto &task : batch->tasks())
        EXPECT_TRUE(task->isCancelled());
    for (const auto &response : batch->responses())
        EXPECT_TRUE(spinUntil([&] { return !CompletionResponse::isActive(response->status()); }));
    // Both streams ran side by side, and both connections close.
    EXPECT_EQ(server.connectionCount(), 2);
    EXPECT_TRUE(server.waitForClientClose(1, std::chrono::seconds(2)).has_value());
}

// The panel drops a showing's state when it is shown again: answers nobody
// can see any more stop there, instead of streaming (and costing) on.
TEST_F(SessionTest, ASessionThatGoesStopsItsAnswers)
{
    server.setHandler([](const RecordedRequest &) -> std::optional<HttpScript> {
        return stalledReply({sseChunk(textDelta(QStringLiteral("partial")))});
    });
    // On the heap so that the test can destroy it while both streams are open.
    auto session = std::make_unique<AskTabSession>(environment());
    session->setPrimaryModel(entry("alpha"));
    session->setExtraModels({entry("beta")});
    session->run(QStringLiteral("hello"));
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 2; }));
    // Keeps the batch alive past the session, so its tasks can still be asked whether they were
    // cancelled.
    const auto batch = session->batchSession();
    session.reset();
    for (const auto &task : batch->tasks())
        EXPECT_TRUE(task->isCancelled());
    EXPECT_TRUE(server.waitForClientClose(1, std::chrono::seconds(2)).has_value());
}

TEST_F(SessionTest, ARouterThatCannotLoadGivesEveryModelTheSameFailedAnswer)
{
    // Set before the run, since the session calls the loader while run() executes.
    routerFails = true;
    TranslateTabSession session(environment());
    session.setPrimaryModel(entry("alpha"));
    session.setExtraModels({entry("beta")});
    session.run(QStringLiteral("Guten Morgen"));
    EXPECT_TRUE(session.hasResponses());
    // No waiting here: with no router there is nothing to stream, so run() has already filled in
    // the failed answers when it returns.
    EXPECT_FALSE(session.isRunning());
    for (const IdentifiedProviderModel &model : session.allModels()) {
        const auto answer = session.response(model.id);
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer->status(), Status::failed);
        // The thrown error's text becomes each answer's error unchanged.
        EXPECT_EQ(answer->lastError(), std::optional<QString>(QStringLiteral("the store cannot be read")));
    }
    // One task per model even though nothing was sent, so tasks and models still match in number.
    EXPECT_EQ(session.batchSession()->tasks().size(), 2);
    EXPECT_EQ(session.primaryAnswer()->status(), QuickAccessAnswer::Status::Failed);
    EXPECT_EQ(server.requests().size(), 0);

    // The next run tries to load the router again.
    routerFails = false;
    session.run(QStringLiteral("Guten Morgen"));
    ASSERT_TRUE(spinUntil([&] { return settled(session); }));
    EXPECT_EQ(session.response(session.primaryModel().id)->status(), Status::finished);
    // One failed load and one that worked: a failure is not remembered.
    EXPECT_EQ(routerLoads, 2);
}

TEST_F(SessionTest, AModelNoProviderServesFailsNamingTheModel)
{
    // With nothing stored: one model, gpt-4o, for any provider.
    AskTabSession session(environment());
    // Stops here if the default is not a single model, as the checks below count on gpt-4o being
    // the primary.
    ASSERT_EQ(session.allModels().size(), 1);
    EXPECT_EQ(session.primaryModel().model, QStringLiteral("gpt-4o"));
    EXPECT_EQ(session.primaryModel().providerId, std::nullopt);
    EXPECT_EQ(session.primaryModel().id, session.primaryModel().id); // kept for the object's life
    // Reading the default does not write it, so the setting stays absent until a model is chosen.
    EXPECT_FALSE(suites.standard->contains(QStringLiteral("quickAccess.ask.primaryModel")));
    // A served model beside the missing one, to show that the missing primary does not stop the
    // extras.
    session.setExtraModels({entry("alpha")});

    // Attached before the run so that it sees the signal.
    QSignalSpy missing(&session, &QuickAccessTabSessionBase::primaryModelMissing);
    session.run(QStringLiteral("hello"));
    ASSERT_TRUE(spinUntil([&] { return settled(session); }));
    // The answer says which model nobody serves; the stored choice stays as it is.
    const auto error = session.response(session.primaryModel().id)->lastError().value_or(QString());
    EXPECT_TRUE(error.contains(QLatin1String("gpt-4o"))) << error.toStdString();
    EXPECT_EQ(session.missingModel(), QStringLiteral("gpt-4o"));
    EXPECT_EQ(missing.count(), 1);
    EXPECT_EQ(session.response(session.extraModels()[0].id)->status(), Status::finished);
    EXPECT_FALSE(suites.standard->contains(QStringLiteral("quickAccess.ask.primaryModel")));

    // A model that is served clears it.
    session.updatePrimaryModel(entry("alpha"));
    session.run(QStringLiteral("hello"));
    // Checked without waiting: the name is gone by the time run() returns. The signal count stays
    // at 1, so clearing the name does not emit it again.
    EXPECT_TRUE(session.missingModel().isEmpty());
    EXPECT_EQ(missing.count(), 1);
}

TEST_F(SessionTest, ModelChoicesAreStoredPerTabAndAChangedPrimaryHasNoAnswerUntilItRuns)
{
    AskTabSession session(environment());
    // Kept in a variable because its id is needed later, once it is no longer the primary model.
    const IdentifiedProviderModel alpha = entry("alpha");
    session.setPrimaryModel(alpha);
    session.run(QStringLiteral("hello"));
    ASSERT_TRUE(spinUntil([&] { return settled(session); }));

    const IdentifiedProviderModel beta = entry("beta");
    // Changing the primary drops the old entry from the index but keeps the batch. The new entry
    // has no answer yet, and alpha's answer must not be shown as beta's.
    session.updatePrimaryModel(beta);
    EXPECT_EQ(session.response(beta.id), nullptr);
    EXPECT_FALSE(session.modelResponseIndex().contains(QuickAccessTabSessionBase::indexKey(alpha.id)));
    EXPECT_TRUE(session.hasResponses()); // the batch stays
    EXPECT_FALSE(session.primaryAnswer()->present());

    // Equal entries are not added twice; the same model under another id is.
    session.addExtraModel(alpha);
    session.addExtraModel(alpha);
    // Same provider and model under a new id. Equality takes the id into account, so three calls
    // to addExtraModel leave two entries.
    IdentifiedProviderModel again = alpha;
    again.id = QUuid::createUuid();
    session.addExtraModel(again);
    EXPECT_EQ(session.extraModels(), (QList<IdentifiedProviderModel>{alpha, again}));

    // Another session of the tab reads the same choice; other tabs keep their own.
    AskTabSession later(environment());
    // Equal to beta including its id, so the id is stored along with the model and survives into
    // another session.
    EXPECT_EQ(later.primaryModel(), beta);
    EXPECT_EQ(later.extraModels(), (QList<IdentifiedProviderModel>{alpha, again}));
    PolishTabSession polish(environment());
    EXPECT_EQ(polish.primaryModel().model, QStringLiteral("gpt-4o"));
    EXPECT_TRUE(polish.extraModels().isEmpty());

    // Removal goes by id: the other entry for the same model stays.
    later.removeExtraModel(alpha.id);
    EXPECT_EQ(later.extraModels(), (QList<IdentifiedProviderModel>{again}));
}

TEST_F(SessionTest, UnreadableStoredModelsFallBack)
{
    // Two kinds of bad data: text that is not JSON, and valid JSON whose id is a number. The first
    // falls back to the default model and the second to an empty list, and neither makes the
    // constructor throw.
    suites.standard->setValue(QStringLiteral("quickAccess.translate.primaryModel"), QStringLiteral("{not json"));
    suites.standard->setValue(QStringLiteral("quickAccess.translate.extraModels"), QByteArray("[{\"id\":1}]"));
    TranslateTabSession session(environment());
    EXPECT_EQ(session.primaryModel().model, QStringLiteral("gpt-4o"));
    EXPECT_TRUE(session.extraModels().isEmpty());
    // Left in the suite until the next write.
    EXPECT_EQ(suites.standard->stringValue(QStringLiteral("quickAccess.translate.primaryModel")), QStringLiteral("{not json"));
}

TEST_F(SessionTest, TheStateSharesOneRouterAndKeepsTheSelectedTab)
{
    {
        // Scoped so that the first state is gone before the next one is built; the selected tab
        // can then only come from the settings.
        QuickAccessState first(environment());
        EXPECT_EQ(first.selectedTab(), QuickAccessTab::translate); // first use
        first.setSelectedTab(QuickAccessTab::polish);
        EXPECT_EQ(suites.standard->stringValue(QStringLiteral("quickAccessSelectedTab")), QStringLiteral("polish"));
    }
    QuickAccessState state(environment());
    EXPECT_EQ(state.selectedTab(), QuickAccessTab::polish);
    EXPECT_EQ(state.currentSession(), state.polishSession());

    // A router handed to the state serves its sessions, so the run below never calls the
    // environment's loader.
    state.setRouter(storeRouter(store.context(), modelsFolder.path()));
    state.polishSession()->setPrimaryModel(entry("alpha"));
    state.setSourceText(QStringLiteral("make it nice"));
    // Runs only the selected tab's session on the source text, so the ask tab has no answers
    // afterwards.
    state.runSelectedTab();
    ASSERT_TRUE(spinUntil([&] { return settled(*state.polishSession()); }));
    EXPECT_EQ(routerLoads, 0); // the state's router
    EXPECT_FALSE(state.askSession()->hasResponses());

    // "chat" names none of the tabs. The state already exists when this is written, so the getter
    // must read the setting afresh, and it falls back to translate.
    suites.standard->setValue(QStringLiteral("quickAccessSelectedTab"), QStringLiteral("chat"));
    EXPECT_EQ(state.selectedTab(), QuickAccessTab::translate);
}

TEST_F(SessionTest, TheViewsChoicesRunAgainOnlyWhenTheTabHasAnswers)
{
    QuickAccessState state(environment());
    state.setSelectedTab(QuickAccessTab::translate);
    TranslateTabSession *translate = state.translateSession();
    translate->setPrimaryModel(entry("alpha"));
    state.setSourceText(QStringLiteral("Hund"));

    // No answers yet: the choices only change the next run.
    state.chooseTargetLanguage(QStringLiteral("fr"));
    state.choosePrimaryModel(providerId.toString(), QStringLiteral("beta"));
    EXPECT_FALSE(translate->hasResponses());
    EXPECT_EQ(translate->primaryModel().model, QStringLiteral("beta"));
    EXPECT_EQ(translate->primaryModel().providerId, providerId);
    // Time for a wrongly started run to show up as a request.
    spinFor(std::chrono::milliseconds(20));
    EXPECT_EQ(server.requests().size(), 0);

    // The first request, for beta and French. From here on the tab has answers, so each choice
    // below starts another run by itself.
    state.runSelectedTab();
    ASSERT_TRUE(spinUntil([&] { return settled(*translate); }));
    state.chooseTargetLanguage(QStringLiteral("de"));
    // The count is needed as well as the settled check, which would pass at once if the choice had
    // started no run.
    ASSERT_TRUE(spinUntil([&] { return server.requests().size() == 2 && settled(*translate); }));
    // Finds the new language in the prompt's "translate to de or vice versa".
    EXPECT_TRUE(requestJson(server.requests().at(1))["messages"][0]["content"].get<std::string>().find(" to de or")
                != std::string::npos);
    // Taken before the next choice, which must put a new entry in place instead of renaming this
    // one.
    const QUuid before = translate->primaryModel().id;
    state.choosePrimaryModel(providerId.toString(), QStringLiteral("alpha"));
    EXPECT_NE(translate->primaryModel().id, before); // a fresh entry
    // The third request: choosing a model runs the tab again just as choosing a language did.
    ASSERT_TRUE(spinUntil([&] { return server.requests().size() == 3 && settled(*translate); }));
    EXPECT_EQ(modelOf(server.requests().at(2)), QStringLiteral("alpha"));
    EXPECT_EQ(translate->primaryAnswer()->text(), QStringLiteral("alpha says hi"));
}

TEST(QuickAccessStateTabs, TheSelectionMovesToTheFirstVisibleTab)
{
    TestSuites suites;
    // No loader is given, since this test moves the selection and runs nothing.
    QuickAccessState state({.standard = suites.standard.get()});
    state.setSelectedTab(QuickAccessTab::polish);
    // Polish is in the list, so it stays selected although it is not the first.
    state.ensureSelectedTabIsVisible(QList<QuickAccessTab>{QuickAccessTab::ask, QuickAccessTab::polish});
    EXPECT_EQ(state.selectedTab(), QuickAccessTab::polish);
    // Polish is missing now, so the first tab of the list as given takes over.
    state.ensureSelectedTabIsVisible(QList<QuickAccessTab>{QuickAccessTab::grammarCheck, QuickAccessTab::ask});
    EXPECT_EQ(state.selectedTab(), QuickAccessTab::grammarCheck);
    // An empty list has no first tab to move to, so the selection stays where it was.
    state.ensureSelectedTabIsVisible(QList<QuickAccessTab>{});
    EXPECT_EQ(state.selectedTab(), QuickAccessTab::grammarCheck);
}

} // namespace
} // namespace velmora
