// The translation view model against a scripted OpenAI-compatible server:
// several models at once, failures per model, runs that replace runs, the
// model choice and the window's memory.

#include "Velmora/ConversationState/ChatFixture.h"

#include "LLMClients/AppError.h"
#include "LLMClients/Graphemes.h"
#include "Velmora/Sheets/GlobalSheet.h"
#include "Velmora/Translation/TranslationViewModel.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace test;

// The scripted handlers branch on this, so one server can play several models in the same test. A
// body without a model reads as an empty string, which falls through to a handler's last reply.
QString modelOf(const RecordedRequest &request)
{
    return QString::fromStdString(requestJson(request).value("model", std::string()));
}

// Takes the content of the first message only, which is where the tests expect the whole
// instruction. The content must be a plain string: get does not convert an array of content parts.
QString promptOf(const RecordedRequest &request)
{
    return QString::fromStdString(requestJson(request)["messages"][0]["content"].get<std::string>());
}

// Each test gets its own server, in-memory store and settings, so a model choice saved by one test
// cannot show up in the next. View models are locals of the test bodies and go before the members
// here, which they reach through services().
class TranslationTest : public testing::Test {
protected:
    ScriptedHttpServer server;
    StoreFixture store{StoreKind::Memory};
    TestSuites suites;
    // Built from references into suites, so it has to stay declared after it: members are
    // constructed in the order of their declaration and destroyed in the reverse order.
    UserSettings settings{*suites.standard, *suites.shared, *suites.credentials, [] { return QStringLiteral("m"); }};
    TempDir modelsFolder;
    // Null until the constructor body has inserted the provider row; model() copies it into every
    // choice that names a provider.
    QUuid providerId;

    // Registers one provider that points at the scripted server and lists four models. The name
    // "ghost" is left out of that list on purpose, as a test needs a model that nothing serves.
    // The server must exist before this runs, since its port is part of the stored URL.
    TranslationTest()
    {
        const OpenAICompatibleSettings endpoint(QStringLiteral("Scripted"), LLMVendor::openaiCompatible,
                                                server.url("/v1").toString(), std::nullopt, QStringLiteral("key"),
                                                QStringList{"good", "bad", "slow", "quota"});
        providerId = *insertProviderRow(endpoint, store.context())->providerId();
        store.context().save();
    }

    // Bundles what a view model needs from the fixture. With withProviders false the router is
    // empty, which is how a test gets the refusal for want of a service.
    TranslationServices services(bool withProviders = true)
    {
        TranslationServices services;
        services.shared = suites.shared.get();
        services.userSettings = &settings;
        // The router is built when the view model asks for it, from the rows the store holds at
        // that moment. The lambda keeps this, so it must not be called after the fixture is gone.
        services.loadRouter = [this, withProviders] {
            return withProviders ? storeRouter(store.context(), modelsFolder.path()) : LLMRouter(QList<LLMProvider>());
        };
        return services;
    }

    // Results are looked up by provider and name together, so a card has to be asked for with the
    // same withProvider it was chosen with: model("ghost", false) finds the ghost card,
    // model("ghost") names another choice.
    TranslationModelWithProvider model(const char *name, bool withProvider = true)
    {
        return {withProvider ? std::optional<QUuid>(providerId) : std::nullopt, QString::fromLatin1(name)};
    }

    // With no results at all this is true at once, so it says something only after a run has put
    // its cards up.
    static bool allDone(const TranslationViewModel &vm)
    {
        for (auto *result : vm.results())
            if (result->isTranslating())
                return false;
        return true;
    }
};

// One run covers three endings: a streamed answer, a server error and a model without a provider.
// The point is that neither failure holds up the other cards or leaves its own card waiting.
TEST_F(TranslationTest, ThreeModelsOneFailingOneWithoutProviderEndWithoutAStuckCard)
{
    server.setHandler([](const RecordedRequest &request) {
        const QString model = modelOf(request);
        if (model == QLatin1String("bad"))
            return HttpScript::json(500, R"({"error":{"message":"the model is down"}})");
        return textReply({"Hallo", " Welt"}, model.toUtf8());
    });
    TranslationViewModel vm(services());
    vm.setSourceLang(QStringLiteral("en"));
    vm.setTargetLang(QStringLiteral("de"));
    vm.toggleModel(model("ghost", false)); // no provider serves it
    vm.toggleModel(model("bad"));
    vm.toggleModel(model("good"));
    // The blanks and the line break around the text are there for the prompt check below: the text
    // goes out as "Hello world", and the space before it and the full stop after it belong to the
    // instruction.
    vm.setInputText(QStringLiteral("  Hello world\n"));

    // A QCoro task runs up to its first suspension as soon as it is called. Keeping it instead of
    // awaiting it at once lets the test look at the waiting cards before any reply has been
    // handled.
    QCoro::Task<> task = vm.translateAll();
    // Every chosen model shows a card at once, waiting.
    ASSERT_EQ(vm.results().size(), 3);
    EXPECT_EQ(vm.resultFor(model("good"))->result(), QStringLiteral("Translating..."));
    EXPECT_TRUE(vm.resultFor(model("good"))->isTranslating());
    await(std::move(task));
    ASSERT_TRUE(spinUntil([&] { return allDone(vm); }));

    // Sorted by model name.
    QStringList order;
    for (auto *result : vm.results())
        order << result->modelName();
    // The models were picked as ghost, bad, good, so this order cannot come from the picking.
    // "ghost" stands before "good" because h sorts before o.
    EXPECT_EQ(order, (QStringList{"bad", "ghost", "good"}));
    EXPECT_EQ(vm.resultFor(model("good"))->result(), QStringLiteral("Hallo Welt"));
    EXPECT_FALSE(vm.resultFor(model("good"))->failed());
    EXPECT_TRUE(vm.resultFor(model("bad"))->failed());
    EXPECT_FALSE(vm.resultFor(model("bad"))->result().isEmpty());
    EXPECT_EQ(vm.resultFor(model("ghost", false))->result(), QStringLiteral("No service found"));
    EXPECT_TRUE(vm.resultFor(model("ghost", false))->failed());
    for (auto *result : vm.results())
        EXPECT_EQ(result->targetLanguageIdentifier(), QStringLiteral("de"));

    // The instruction: trimmed text, source and target by identifier, temperature 1.
    ASSERT_EQ(server.requests().size(), 2);
    // Two requests for three models, as ghost never reaches the network. Either of the two may
    // have come first; that does not matter here, because both carry the same instruction and
    // temperature.
    const RecordedRequest &sent = server.requests().at(0);
    EXPECT_EQ(promptOf(sent),
              "Only reply the translated result and nothing else. Please translate from en to de:\n\n Hello world.");
    // The fallback of 0.0 makes a request without any temperature fail the check too.
    EXPECT_EQ(requestJson(sent).value("temperature", 0.0), 1.0);
}

// The French reply is held at a gate halfway through while the target language changes, so the old
// run is certain to be unfinished when the new one starts.
TEST_F(TranslationTest, ALanguageChangeWhileStreamingEndsWithTheNewLanguageOnly)
{
    // Both runs ask the same model, so the handler has to tell them apart by the target language
    // in the prompt. The colon ties the match to the instruction's "to fr:" and not to some text
    // that follows.
    server.setHandler([](const RecordedRequest &request) {
        if (promptOf(request).contains(QLatin1String(" to fr:")))
            return HttpScript()
                .head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked)
                .body("data: " + sseChunk(textDelta("Bonjour"), nullptr, "slow") + "\n\n")
                .waitForGate("late")
                .body("data: " + sseChunk(textDelta(" le monde"), "stop", "slow") + "\n\ndata: [DONE]\n\n");
        return textReply({"Hallo"}, "slow");
    });
    TranslationViewModel vm(services());
    vm.setTargetLang(QStringLiteral("fr"));
    vm.toggleModel(model("slow"));
    vm.setInputText(QStringLiteral("Hello"));
    vm.startTranslation();
    ASSERT_TRUE(spinUntil([&] { return vm.resultFor(model("slow"))->result() == QLatin1String("Bonjour"); }));

    vm.setTargetLang(QStringLiteral("de")); // results on screen: a new run
    // Fetched straight after the change, with no spinning in between: the card for the new
    // language has to be in place when setTargetLang returns.
    TranslationResultViewModel *fresh = vm.resultFor(model("slow"));
    EXPECT_EQ(fresh->targetLanguageIdentifier(), QStringLiteral("de"));
    ASSERT_TRUE(spinUntil([&] { return !fresh->isTranslating(); }));
    server.openGate("late"); // the old run's rest arrives too late to matter
    // That nothing happens cannot be waited for with a condition, so the old stream gets a fixed
    // time in which it could still add " le monde" or bring its card back.
    spinFor(std::chrono::milliseconds(100));
    ASSERT_EQ(vm.results().size(), 1);
    // The same object as before the gate opened, so the card was not replaced a second time behind
    // the test's back.
    EXPECT_EQ(vm.results().at(0), fresh);
    EXPECT_EQ(fresh->result(), QStringLiteral("Hallo"));
    EXPECT_FALSE(fresh->isTranslating());
}

TEST_F(TranslationTest, AUsedUpCloudQuotaEmptiesItsCardAndOpensTheQuotaSheet)
{
    // The cloud's refusal reaches the client as a vendor error with its code;
    // any other vendor's "insufficient_quota" is that vendor's own message.
    server.setHandler([](const RecordedRequest &request) {
        const QString model = modelOf(request);
        if (model == QLatin1String("quota"))
            return HttpScript::json(402, R"({"error":{"code":"cloud_insufficient_quota","message":"Your quota is used up"}})");
        if (model == QLatin1String("bad"))
            return HttpScript::json(
                429, R"({"error":{"message":"You exceeded your current quota","type":"insufficient_quota","code":"insufficient_quota"}})");
        return textReply({"Hallo"}, model.toUtf8());
    });
    // The sheet is shared by the whole process. Dismissing it first keeps one left open earlier
    // from satisfying the check below, and the dismissal at the end keeps this one from reaching
    // later tests.
    GlobalSheet::shared().dismiss();
    TranslationViewModel vm(services());
    vm.toggleModel(model("quota"));
    vm.toggleModel(model("bad"));
    vm.toggleModel(model("good"));
    vm.setInputText(QStringLiteral("Hello"));
    await(vm.translateAll());
    ASSERT_TRUE(spinUntil([&] { return allDone(vm); }));
    EXPECT_EQ(GlobalSheet::shared().currentKind(), GlobalSheet::InsufficientQuota);
    EXPECT_EQ(vm.resultFor(model("quota"))->result(), QString());
    // A used-up quota is not shown as a failed translation: the sheet carries the message, and the
    // card ends empty and no longer translating.
    EXPECT_FALSE(vm.resultFor(model("quota"))->failed());
    EXPECT_TRUE(vm.resultFor(model("bad"))->failed());
    EXPECT_TRUE(vm.resultFor(model("bad"))->result().contains(QLatin1String("exceeded your current quota")));
    EXPECT_EQ(vm.resultFor(model("good"))->result(), QStringLiteral("Hallo"));
    GlobalSheet::shared().dismiss();
}

// Covers the two ways a refusal comes out: translateAll throws through its task to whoever awaits
// it, while startTranslation has no caller to throw to and reports through the failed signal.
TEST_F(TranslationTest, RefusalsLeaveTheResultsAsTheyWere)
{
    TranslationViewModel none(services(false));
    none.toggleModel(model("good"));
    try {
        await(none.translateAll());
        FAIL() << "translated without providers";
    } catch (const AppError &error) {
        EXPECT_EQ(error.kind(), AppError::Kind::NoServiceFound);
    }

    // This view model has no models chosen. The choice made on none is in the shared settings, but
    // it is read only by loadModels, which is not called here.
    TranslationViewModel vm(services());
    vm.loadResults({{QUuid::createUuid(), "", "de", model("good"), "Hallo"}});
    QString failure;
    QObject::connect(&vm, &TranslationViewModel::failed, [&](const QString &message) { failure = message; });
    vm.startTranslation();
    ASSERT_TRUE(spinUntil([&] { return !failure.isEmpty(); }));
    EXPECT_EQ(failure, QStringLiteral("Please select translation models"));
    ASSERT_EQ(vm.results().size(), 1);
    EXPECT_EQ(vm.results().at(0)->result(), QStringLiteral("Hallo"));
}

TEST_F(TranslationTest, RemovingAResultRemovesItsOwnModel)
{
    const QUuid other = QUuid::createUuid();
    TranslationViewModel vm(services());
    // Both choices are called "good" and differ only in their provider, so a removal that compared
    // names alone would take both or the wrong one.
    vm.toggleModel({other, QStringLiteral("good")});
    vm.toggleModel(model("good"));
    vm.loadResults({{QUuid::createUuid(), "", "de", model("good"), "Hallo"},
                    {QUuid::createUuid(), "", "de", {other, "good"}, "Servus"}});
    vm.removeResult(vm.resultFor(model("good")));
    EXPECT_EQ(vm.models(), (QList<TranslationModelWithProvider>{{other, QStringLiteral("good")}}));
    ASSERT_EQ(vm.results().size(), 1);
    EXPECT_EQ(vm.results().at(0)->result(), QStringLiteral("Servus"));
    // Stored at once.
    TranslationViewModel again(services());
    again.loadModels();
    EXPECT_EQ(again.models(), vm.models());
}

TEST_F(TranslationTest, RemovingAStreamingResultStopsItsUpdates)
{
    server.setHandler([](const RecordedRequest &) {
        return HttpScript()
            .head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked)
            .body("data: " + sseChunk(textDelta("Bon"), nullptr, "slow") + "\n\n")
            .waitForGate("rest")
            .body("data: " + sseChunk(textDelta("jour"), "stop", "slow") + "\n\ndata: [DONE]\n\n");
    });
    TranslationViewModel vm(services());
    vm.toggleModel(model("slow"));
    // No input text was set; the run starts and streams all the same, which is enough for this
    // test.
    vm.startTranslation();
    ASSERT_TRUE(spinUntil([&] { return vm.resultFor(model("slow"))->result() == QLatin1String("Bon"); }));
    vm.removeResult(vm.resultFor(model("slow")));
    EXPECT_TRUE(vm.models().isEmpty());
    EXPECT_FALSE(vm.hasResults());
    // The client gives up the stream; the server sees the connection close.
    EXPECT_TRUE(spinUntil([&] { return server.waitForClientClose(1, std::chrono::milliseconds(0)).has_value(); },
                          std::chrono::seconds(2)));
    // Opened only after the close was seen. Opened earlier, the reply could have ended by itself,
    // and a closed connection would prove nothing about the removal.
    server.openGate("rest");
}

TEST_F(TranslationTest, ModelChoiceIsStoredMigratedAndKeptUntilTheListsAreKnown)
{
    SettingsStore &shared = *suites.shared;
    // Each element is a JSON text of its own, here the JSON strings "a" and "b", with no place for
    // a provider. They therefore become choices whose provider is nullopt.
    shared.setValue(rawValue(StorageKey::translationModels), QVariantList{QByteArray("\"a\""), QByteArray("\"b\"")});
    TranslationViewModel vm(services());
    vm.loadModels();
    EXPECT_EQ(vm.models(), (QList<TranslationModelWithProvider>{{std::nullopt, "a"}, {std::nullopt, "b"}}));
    EXPECT_FALSE(shared.contains(rawValue(StorageKey::translationModels)));
    const auto stored = shared.arrayValue(rawValue(StorageKey::translationModelAndProviders));
    ASSERT_TRUE(stored);
    // A missing provider is left out of the stored object, not written as null.
    EXPECT_EQ(stored->value(0).toByteArray(), QByteArray(R"({"model":"a"})"));

    // A stored value that does not read gives an empty choice.
    shared.setValue(rawValue(StorageKey::translationModelAndProviders), QVariantList{QByteArray("{")});
    // The same view model still holds a and b, so an empty list afterwards shows that loadModels
    // replaces the choice even when it cannot read the stored one.
    vm.loadModels();
    EXPECT_TRUE(vm.models().isEmpty());

    // With the lists not loaded yet, a choice is kept as it was.
    vm.toggleModel(model("good"));
    vm.toggleModel(model("good")); // a second pick of the same model removes it
    vm.toggleModel(model("good"));
    // Three toggles are add, remove, add, so one entry is left. Comparing it with model("good")
    // also shows that the provider id survives the storing.
    TranslationViewModel reopened(services());
    reopened.loadModels();
    EXPECT_EQ(reopened.models(), QList<TranslationModelWithProvider>{model("good")});
}

TEST_F(TranslationTest, AWindowKeepsItsInputAndResults)
{
    // Plain objects stand in for windows, since the memory goes by the object passed to disappear
    // and appear. The inner blocks destroy the first view model, so what comes back cannot come
    // from it.
    QObject window, otherWindow;
    {
        TranslationViewModel vm(services());
        vm.setTargetLang(QStringLiteral("ar"));
        vm.setInputText(QStringLiteral("Hello"));
        vm.loadResults({{QUuid::createUuid(), "", "ar", model("good"), QStringLiteral("مرحبا")}});
        vm.disappear(&window);
    }
    TranslationViewModel back(services());
    back.appear(&window);
    EXPECT_EQ(back.inputText(), QStringLiteral("Hello"));
    ASSERT_EQ(back.results().size(), 1);
    EXPECT_EQ(back.results().at(0)->result(), QStringLiteral("مرحبا"));
    EXPECT_EQ(back.results().at(0)->targetLanguageIdentifier(), QStringLiteral("ar"));
    EXPECT_FALSE(back.results().at(0)->isTranslating());

    // A failed result comes back as a failure, not as a translation.
    {
        TranslationViewModel vm(services());
        vm.loadResults({{QUuid::createUuid(), "", "de", model("bad"), QStringLiteral("the model is down")}});
        // loadResults carries the text but no failure, so the flag is set here. The text stays the
        // same, which leaves the flag as the only thing that tells this card from a translation.
        vm.resultFor(model("bad"))->setResult(QStringLiteral("the model is down"), true);
        vm.disappear(&window);
    }
    TranslationViewModel again(services());
    again.appear(&window);
    ASSERT_EQ(again.results().size(), 1);
    EXPECT_TRUE(again.results().at(0)->failed());

    TranslationViewModel elsewhere(services());
    elsewhere.appear(&otherWindow);
    EXPECT_TRUE(elsewhere.inputText().isEmpty());
    EXPECT_FALSE(elsewhere.hasResults());
}

TEST_F(TranslationTest, TheCounterFollowsEditsCharacterByCharacter)
{
    // One view model goes through all the steps, so each text is an edit of the one before. For
    // example "Hello!\r" counts 7, the added "\n" leaves it at 7 because CR LF is one character,
    // and "x" makes it 8.
    TranslationViewModel vm(services());
    // Each step is counted from where it changed; the count must equal a full count.
    const QStringList steps = {
        "Hello",       "Hello!",           "Hello!\r",        "Hello!\r\n",     "Hello!\r\nx",
        "Hellö!\r\nx", "e",                "e\u0301",         "e\u0301e\u0301",  "👋",
        "👋🏽",          "👋🏽 and 🇩🇪",      "👋🏽 and 🇩🇪🇫🇷",     "ab👨‍👩‍👧",        "ab",
        "",            QString(200, 'x'), QString(200, 'x') + "\u0301"};
    for (const QString &text : steps) {
        vm.setInputText(text);
        EXPECT_EQ(vm.characterCount(), characterCount(text)) << text.toStdString();
    }
}

TEST_F(TranslationTest, TheCounterFollowsEditsAnywhereInMixedText)
{
    // Pieces that join their neighbours (marks, joiners, skin tones, flags,
    // CR LF, jamo) beside ones that stand alone; the second set adds scripts
    // whose clusters follow rules of their own (Indic, Thai, Arabic), which
    // take in the spaces and emoji after them.
    const QStringList common = {"plain ", "世界", "こんにちは", "👋", "🏽", "\u200d", "👩", "🇩", "🇪", "🇫🇷", "\r",
                                "\n", "e", "\u0301", "\u1100", "\u1161", "\u11a8", "한국", "\ufe0f", "❤", "Grüße", ""};
    const QStringList scripts = common + QStringList{"क्षि", "\u0600", "٣", "สวัสดี", "ក្ញុំ", "𑀓𑀸"};
    for (const QStringList &pieces : {common, scripts}) {
        TranslationViewModel vm(services());
        QString text;
        for (int i = 0; i < 300; ++i)
            text += pieces[(i * 7) % pieces.size()];
        vm.setInputText(text);
        ASSERT_EQ(vm.characterCount(), characterCount(text));
        // Replacements of up to three code units by a piece, at the start, anywhere and at the end.
        quint32 state = 12345;
        // A small linear congruential generator with a fixed seed, so a failing edit comes up
        // again on the next run. The multiplication wraps at 32 bits, and the weak low 8 bits are
        // dropped. The result lies in 0 to bound - 1: the first state is 87628868, shifted 342300,
        // which gives 0 for a bound of 4.
        const auto next = [&state](qsizetype bound) {
            state = state * 1664525u + 1013904223u;
            return bound <= 0 ? 0 : qsizetype((state >> 8) % quint32(bound));
        };
        for (int i = 0; i < 600; ++i) {
            // Cycles through the start, a random place and the end; the + 1 lets the random place
            // be the end as well.
            const qsizetype at = i % 3 == 0 ? 0 : i % 3 == 1 ? next(text.size() + 1) : text.size();
            // The length is cut to what is left, so an edit at the end only appends, and an empty
            // piece only deletes. Positions are UTF-16 code units, so an edit may also split a
            // surrogate pair, and the counts must still agree.
            text.replace(at, std::min<qsizetype>(next(4), text.size() - at), pieces[next(pieces.size())]);
            // The view model is given only the new text, never the place of the edit, so it has to
            // work out by itself where the two texts differ.
            vm.setInputText(text);
            ASSERT_EQ(vm.characterCount(), characterCount(text)) << "edit " << i << " at " << at;
        }
    }
}

TEST_F(TranslationTest, TheCounterFollowsEditsInTextWithoutCharactersThatStandAlone)
{
    // Long runs of characters that each join a neighbour: flags (whose
    // indicators pair up from the start of their run, and after an emoji from
    // the second), skin tones, joined families, combining marks, and scripts
    // whose clusters follow rules of their own, with spaces and without. Edits
    // put in or take out single indicators (the rest of the run pairs up the
    // other way), letters, marks and joiners anywhere.
    const QStringList runs = {"🇩🇪🇫🇷🇯🇵", "😀🇩🇪🇫🇷", "👋🏽👍🏿", "👨‍👩‍👧🏳️‍🌈", "e\u0301o\u0302\u0323", "नमस्ते दुनिया ",
                              "क्षत्रिय", "สวัสดีครับ ภาษา", "ខ្ញុំ ស្រឡាញ់", "مرحبا بالعالم ", "🇩🇪 plain 🇫🇷 "};
    const QStringList edits = {"🇩", "🇪🇸", "a", "字", " ", "\u0301", "\u200d", "😀", "🏽", "क", "\u093F", "ส", ""};
    for (const QString &run : runs) {
        TranslationViewModel vm(services());
        QString text;
        for (int i = 0; i < 120; ++i)
            text += run;
        // The first run makes 720 indicators in a row, which count as 360 flags. One more put in
        // at the start re-pairs all of them and gives 361, so a change at one end reaches the
        // other.
        vm.setInputText(text);
        ASSERT_EQ(vm.characterCount(), characterCount(text)) << run.toStdString();
        quint32 state = 54321;
        const auto next = [&state](qsizetype bound) {
            state = state * 1664525u + 1013904223u;
            return bound <= 0 ? 0 : qsizetype((state >> 8) % quint32(bound));
        };
        for (int i = 0; i < 300; ++i) {
            // One edit in five goes to the start and one to the end; the other three fall
            // anywhere, mostly inside a run.
            const qsizetype at = i % 5 == 0 ? 0 : i % 5 == 1 ? text.size() : next(text.size() + 1);
            // Takes out at most two code units, which is just enough to remove one whole indicator
            // or simple emoji, or half of one.
            text.replace(at, std::min<qsizetype>(next(3), text.size() - at), edits[next(edits.size())]);
            vm.setInputText(text);
            ASSERT_EQ(vm.characterCount(), characterCount(text)) << run.toStdString() << ", edit " << i << " at " << at;
        }
    }
}

TEST_F(TranslationTest, SwapAndClear)
{
    TranslationViewModel vm(services());
    vm.setSourceLang(QString());
    vm.setTargetLang(QStringLiteral("en"));
    // An empty source moves over as it is: the target becomes empty and no default takes its
    // place.
    vm.swapLanguages();
    EXPECT_EQ(vm.sourceLang(), QStringLiteral("en"));
    EXPECT_TRUE(vm.targetLang().isEmpty());
    vm.setInputText(QStringLiteral("x"));
    vm.loadResults({{QUuid::createUuid(), "", "de", model("good"), "y"}});
    vm.clear();
    EXPECT_TRUE(vm.inputText().isEmpty());
    EXPECT_FALSE(vm.hasResults());
    // clear drops the text and the results but leaves the languages as the swap set them.
    EXPECT_EQ(vm.sourceLang(), QStringLiteral("en"));
}

} // namespace
} // namespace velmora
