// Which recognizer a dictation gets for its model, provider and language.
#include "Velmora/Providers/FakeClients.h"

#include "Foundation/Error.h"
#include "LLMClients/ServiceAddresses.h"
#include "Velmora/Models/ModelCapabilityService.h"
#include "Velmora/Providers/ModelService.h"
#include "Velmora/Speech/ScriptedSpeechRecognizer.h"
#include "Velmora/VoiceInput/TranscriptionHelper.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using TranscriptionHelper::Choice;

// What the makers were called with. Each maker fills only its own fields, so the others keep these
// defaults. Since kind starts as system, a test that wants to see the system maker at work also
// looks at locale.
struct Made {
    Choice kind = Choice::system;
    QString locale;
    QString key;
    std::optional<QString> endpoint;
    std::optional<ElevenLabsRealtimeClient::Headers> headers;
    QString client;
    QString model;
    bool routerRead = false;
};

class EngineChoice : public ::testing::Test {
protected:
    // Runs one choice with makers that note their arguments instead of opening a microphone or a
    // connection. The makers hold references to made and providers, so they must not outlive this
    // call.
    Made choose(const QString &model, std::optional<QUuid> providerId, const QString &language,
                QList<LLMProvider> providers)
    {
        Made made;
        TranscriptionHelper::Makers makers;
        makers.loadRouter = [&] {
            // Set by either of the two calls below, so a false value at the end means that neither
            // makeRecognizer nor choice read the providers.
            made.routerRead = true;
            return LLMRouter(providers, {&modelService, &test::makeFakeClient});
        };
        // A recognizer with an empty script is enough, as the tests look at which maker ran and
        // never start what it returns.
        const auto scripted = [] { return std::make_unique<ScriptedSpeechRecognizer>(ScriptedSpeechRecognizer::Script{}); };
        makers.system = [&](const QLocale &locale) {
            made.kind = Choice::system;
            made.locale = locale.name();
            return scripted();
        };
        makers.realtime = [&](const QString &key, const std::optional<QString> &endpoint,
                              const std::optional<ElevenLabsRealtimeClient::Headers> &headers) {
            made.kind = Choice::realtime;
            made.key = key;
            made.endpoint = endpoint;
            made.headers = headers;
            return scripted();
        };
        makers.recording = [&](std::shared_ptr<TranscriptionClient> client, const QString &name) {
            made.kind = Choice::recording;
            // The cast is to a reference, so a client that is no LLMClient throws std::bad_cast
            // here instead of giving a null pointer.
            made.client = dynamic_cast<LLMClient &>(*client).name();
            made.model = name;
            return scripted();
        };
        EXPECT_TRUE(TranscriptionHelper::makeRecognizer(model, providerId, language, makers));
        // choice must name the same kind that makeRecognizer has just built from the same input,
        // so every call of choose also checks that the two agree.
        EXPECT_EQ(TranscriptionHelper::choice(model, providerId, makers), made.kind);
        return made;
    }

    // Declared before modelService, which is constructed from it; members are initialized in this
    // order.
    ModelCapabilityService capabilities{ModelCapabilityService::Sources{}};
    ModelService modelService{capabilities};
    // The ids are random and new for each test, so a test picks a provider by the member's id.
    LLMProvider cloud{QUuid::createUuid(), LLMProviderSettings::cloud(CloudProviderSettings(QStringLiteral("cloud-token")))};
    LLMProvider elevenLabs{QUuid::createUuid(),
                           LLMProviderSettings(LLMVendor::elevenLabs,
                                               APIKeyProviderSettings(QStringLiteral("Eleven"), LLMVendor::elevenLabs,
                                                                      std::nullopt, QStringLiteral("xi-key")))};
    // Has the realtime model's name in its text but is neither the cloud nor ElevenLabs, and the
    // tests expect no transcription from it. The transcriber below is the one they expect it from.
    LLMProvider other = test::fakeProvider(QStringLiteral("other scribe_v2_realtime"));
    LLMProvider transcriber = test::fakeProvider(QStringLiteral("transcriber +transcription"));
    const QString scribe = QStringLiteral("scribe_v2_realtime");
};

TEST_F(EngineChoice, TheSystemRecognizerWithoutReadingTheStore)
{
    const QString system = QLocale::system().name();
    // A provider that can transcribe is on offer, so the system recognizer is chosen for the
    // model's name and not for want of another. The empty language gives the system's locale.
    for (const char *model : {"", "siri"}) {
        const Made made = choose(QString::fromLatin1(model), std::nullopt, QString(), {transcriber});
        EXPECT_EQ(made.kind, Choice::system) << model;
        EXPECT_EQ(made.locale, system);
        EXPECT_FALSE(made.routerRead);
    }
    const Made german = choose(QStringLiteral("siri"), std::nullopt, QStringLiteral("de_DE"), {});
    EXPECT_EQ(german.locale, QStringLiteral("de_DE"));
    // "Siri" is no system model: the providers are asked first.
    const Made capital = choose(QStringLiteral("Siri"), std::nullopt, QStringLiteral("fr_FR"), {});
    // With no providers to find, the choice still ends at the system recognizer, and the language
    // asked for survives the detour.
    EXPECT_TRUE(capital.routerRead);
    EXPECT_EQ(capital.kind, Choice::system);
    EXPECT_EQ(capital.locale, QStringLiteral("fr_FR"));
}

TEST_F(EngineChoice, TheRealtimeModelOnTheCloudOrAnElevenLabsProvider)
{
    // The cloud's token serves twice, as the key and inside the Authorization header, and the
    // endpoint is the cloud's own.
    const Made onCloud = choose(scribe, cloud.id, QStringLiteral("de_DE"), {cloud, transcriber});
    EXPECT_EQ(onCloud.kind, Choice::realtime);
    EXPECT_EQ(onCloud.key, QStringLiteral("cloud-token"));
    EXPECT_EQ(onCloud.endpoint, QString::fromUtf16(Constants::cloudAPIBaseURL));
    EXPECT_EQ(onCloud.headers, (ElevenLabsRealtimeClient::Headers{{QStringLiteral("Authorization"),
                                                                   QStringLiteral("Bearer cloud-token")}}));
    // The realtime model does not take files, even on a provider where dictation uses it. Only
    // loadRouter is set here, so this question must be answered without the other makers.
    EXPECT_FALSE(TranscriptionHelper::canTranscribeFiles(scribe, cloud.id, {.loadRouter = [&] {
        return LLMRouter({cloud}, {&modelService, &test::makeFakeClient});
    }}));

    const Made onKey = choose(scribe, elevenLabs.id, QString(), {elevenLabs});
    EXPECT_EQ(onKey.kind, Choice::realtime);
    EXPECT_EQ(onKey.key, QStringLiteral("xi-key"));
    // With an ElevenLabs key of the user's own, neither endpoint nor headers are passed, which
    // leaves both to the realtime client.
    EXPECT_FALSE(onKey.endpoint);
    EXPECT_FALSE(onKey.headers);
}

TEST_F(EngineChoice, OtherwiseTheRecordingRecognizerElseTheSystemOne)
{
    // The realtime model on a provider of another kind, or with no provider found.
    Made made = choose(scribe, std::nullopt, QString(), {other, transcriber});
    EXPECT_EQ(made.kind, Choice::recording) << "the first provider that can transcribe";
    EXPECT_EQ(made.client, transcriber.name());
    // The model's name goes to the recording recognizer unchanged, even though it is the realtime
    // one.
    EXPECT_EQ(made.model, scribe);
    // The same two providers as before, but now with an id. It pins the choice to that provider,
    // so the transcriber beside it goes unused.
    made = choose(scribe, other.id, QString(), {other, transcriber});
    EXPECT_EQ(made.kind, Choice::system) << "the chosen provider cannot transcribe, and no other is asked";
    // An id that belongs to no provider. The only one listed cannot transcribe either, so the
    // system recognizer remains.
    made = choose(scribe, QUuid::createUuid(), QString(), {other});
    EXPECT_EQ(made.kind, Choice::system);

    // The provider that cannot transcribe stands first, so getting the second shows that the
    // search passes over it.
    made = choose(QStringLiteral("gpt-4o-transcribe"), std::nullopt, QStringLiteral("it_IT"), {other, transcriber});
    EXPECT_EQ(made.kind, Choice::recording);
    EXPECT_EQ(made.client, transcriber.name());
    EXPECT_EQ(made.model, QStringLiteral("gpt-4o-transcribe"));
    EXPECT_TRUE(TranscriptionHelper::canTranscribeFiles(QStringLiteral("gpt-4o-transcribe"), std::nullopt,
                                                        {.loadRouter = [&] {
                                                            return LLMRouter({transcriber},
                                                                             {&modelService, &test::makeFakeClient});
                                                        }}));

    // The language must reach the system recognizer also when it is only the fallback.
    made = choose(QStringLiteral("gpt-4o-transcribe"), std::nullopt, QStringLiteral("it_IT"), {other});
    EXPECT_EQ(made.kind, Choice::system) << "no provider can transcribe";
    EXPECT_EQ(made.locale, QStringLiteral("it_IT"));
}

TEST_F(EngineChoice, AStoreThatCannotBeReadIsTheChoicesFailure)
{
    // The failure comes from loading the router, before any provider is looked at. makeRecognizer
    // lets it through to its caller.
    TranscriptionHelper::Makers makers{.loadRouter = [] () -> LLMRouter { throw Error(QStringLiteral("The store cannot be read.")); }};
    EXPECT_THROW(TranscriptionHelper::makeRecognizer(QStringLiteral("gpt-4o-transcribe"), std::nullopt, QString(), makers),
                 Error);
    // choice, asked the same, swallows the failure and answers with the system recognizer, so here
    // the two part ways: an answer from choice does not promise that makeRecognizer will succeed.
    EXPECT_EQ(TranscriptionHelper::choice(QStringLiteral("gpt-4o-transcribe"), std::nullopt, makers), Choice::system);
    EXPECT_NO_THROW(TranscriptionHelper::choice(QStringLiteral("siri"), std::nullopt, makers));
}

} // namespace
} // namespace velmora
