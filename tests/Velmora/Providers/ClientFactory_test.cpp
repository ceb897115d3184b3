// Settings to clients, live checks with their error texts, and model lists.
#include "LLMClients/AppError.h"
#include "LLMClients/ImageClient.h"
#include "LLMClients/NativeClients/ClaudeLLMClient.h"
#include "LLMClients/NativeClients/GeminiChatClient.h"
#include "LLMClients/NativeClients/OpenAIResponsesClient.h"
#include "LLMClients/NoClient.h"
#include "LLMClients/VendorClients/AzureOpenAIClient.h"
#include "LLMClients/VendorClients/OpenAIClient.h"
#include "LLMClients/VendorClients/OpenAICompatibleClient.h"
#include "LLMClients/VendorClients/VelmoraTeamClient.h"
#include "LLMClients/VendorClients/VolcanoClient.h"
#include "LocalLLMClient/LocalModelClient.h"
#include "Velmora/Providers/LLMProviderSettings.h"
#include "Velmora/Providers/LocalModelPathManager.h"

#include "support/Await.h"
#include "support/ScriptedHttpServer.h"

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "support/QtPrinters.h"

using namespace velmora;
using velmora::test::HttpScript;

namespace {

// Runs the call and returns the message of the AppError it throws, so a test can compare the text
// in one expression. Any other standard exception, or none, records a failure and returns empty
// text; the test then goes on, as no assertion here ends it.
QString apiErrorText(const std::function<void()> &run)
{
    try {
        run();
    } catch (const AppError &e) {
        // A wrong kind is recorded as a failure, yet the message is still returned, so the
        // caller's comparison shows the text as well.
        EXPECT_EQ(e.kind(), AppError::Kind::ApiError);
        return e.message();
    } catch (const std::exception &e) {
        ADD_FAILURE() << "not an AppError: " << e.what();
        return {};
    }
    ADD_FAILURE() << "nothing was thrown";
    return {};
}

// One streamed chunk that is a whole answer: it carries both the content and the finish reason, so
// the tests need to send only this and the closing [DONE].
QByteArray oneAnswer()
{
    return R"({"id":"c","object":"chat.completion.chunk","created":1,"model":"m","choices":[{"index":0,"delta":{"content":"hi"},"finish_reason":"stop"}]})";
}

TEST(ClientFactory, ClientsThatExistAreBuiltForReal)
{
    auto team = LLMProviderSettings::team({QStringLiteral("team.example"), QStringLiteral("tok")}).makeClient();
    // The cast to the concrete class proves which client was built; the assertion after it ends
    // the test before a null pointer could be used.
    auto *teamClient = dynamic_cast<VelmoraTeamClient *>(team.get());
    ASSERT_TRUE(teamClient);
    EXPECT_EQ(teamClient->domain(), QStringLiteral("team.example"));
    EXPECT_EQ(teamClient->baseURL(), QStringLiteral("https://team.example/v1"));

    // The trailing false turns the Responses interface off. Without it the OpenAI vendor would
    // build an OpenAIResponsesClient and the cast below would give null.
    APIKeyProviderSettings openai(QStringLiteral("OpenAI"), LLMVendor::openai, QStringLiteral("proxy.example"),
                                  QStringLiteral("sk"), QStringList{QStringLiteral("my-model")}, std::nullopt, false);
    auto chat = LLMProviderSettings(LLMVendor::openai, openai).makeClient();
    auto *openAIClient = dynamic_cast<OpenAIClient *>(chat.get());
    ASSERT_TRUE(openAIClient);
    EXPECT_EQ(openAIClient->apiKey(), QStringLiteral("sk"));
    EXPECT_EQ(openAIClient->customDomain(), QStringLiteral("proxy.example"));
    // The setting has three states, and nullopt, meaning the user has not chosen, must reach the
    // client as it is and not turn into false.
    EXPECT_EQ(openAIClient->allowInsecureSendKey(), std::nullopt);
    EXPECT_EQ(openAIClient->customModels(), QStringList{QStringLiteral("my-model")});

    auto plain = LLMProviderSettings::compatible(LLMVendor::openaiCompatible,
                                                 {QStringLiteral("c"), LLMVendor::openaiCompatible, QStringLiteral("https://h/v1")})
                     .makeClient();
    auto *compatible = dynamic_cast<OpenAICompatibleClient *>(plain.get());
    ASSERT_TRUE(compatible);
    EXPECT_EQ(compatible->baseURL(), QStringLiteral("https://h/v1"));
    EXPECT_EQ(compatible->apiKey(), QString()) << "no value: an empty key";
    EXPECT_EQ(compatible->headerKey(), QStringLiteral("Authorization")) << "no header: the client's default name";
    EXPECT_TRUE(compatible->models().isEmpty());

    auto local = LLMProviderSettings::mlx().makeClient();
    auto *localClient = dynamic_cast<LocalModelClient *>(local.get());
    ASSERT_TRUE(localClient);
    EXPECT_EQ(localClient->modelsPath(), LocalModelPathManager::modelsDirectory());
}

// Gives the class of the object behind the reference, not the declared LLMClient, because typeid
// looks at the dynamic type of a polymorphic object. The namespace is cut off so the table below
// can use short names.
QString className(const LLMClient &client)
{
    int status = 0;
    // The demangled name is allocated with malloc and belongs to the caller, hence std::free
    // below. On failure the result is null: the raw type name is used instead, and freeing null
    // does nothing.
    char *name = abi::__cxa_demangle(typeid(client).name(), nullptr, nullptr, &status);
    const QString out = QString::fromLatin1(name ? name : typeid(client).name()).remove(QStringLiteral("velmora::"));
    std::free(name);
    return out;
}

// Returns empty text for a client that does not speak the OpenAI-compatible protocol. An empty
// base in the table below can therefore mean either such a client or a compatible one whose
// address is still empty, as for openaiCompatible.
QString baseOf(const LLMClient &client)
{
    const auto *protocol = dynamic_cast<const OpenAICompatibleProtocol *>(&client);
    return protocol ? protocol->baseURL() : QString();
}

// Every vendor with the client its default settings build and where that
// client goes (the native-protocol clients' addresses are checked in
// NativeClientFactory_test.cpp). NoClient stands only for the vendor without a
// chat client.
TEST(ClientFactory, EveryVendorWithTheClientItBuilds)
{
    const struct {
        LLMVendor vendor;
        const char *client;
        const char *base;
        const char *media; // Speech, Transcription, Image
    } rows[] = {
        {LLMVendor::team, "VelmoraTeamClient", "/v1", "ST"}, // no domain yet
        {LLMVendor::cloud, "CloudLLMClient", "https://api.velmora.app/1.1", "STI"},
        {LLMVendor::mlx, "LocalModelClient", "", ""},
        {LLMVendor::foundationModels, "SystemModelClient", "", ""},
        {LLMVendor::openai, "OpenAIResponsesClient", "", ""}, // a new OpenAI provider talks through the Responses interface
        {LLMVendor::anthropic, "ClaudeLLMClient", "", ""},
        {LLMVendor::gemini, "GeminiChatClient", "", "SI"},
        {LLMVendor::openaiCompatible, "OpenAICompatibleClient", "", "STI"},
        {LLMVendor::claudeCompatible, "ClaudeLLMClient", "", ""},
        {LLMVendor::openRouter, "OpenRouterClient", "https://openrouter.ai/api/v1", "ST"},
        {LLMVendor::azure, "AzureOpenAIClient", "", "STI"},
        {LLMVendor::ollama, "OllamaClient", "/v1", ""},
        {LLMVendor::groq, "GroqClient", "https://api.groq.com/openai/v1", "ST"},
        {LLMVendor::moonshot, "MoonshotClient", "https://api.moonshot.cn/v1", ""},
        {LLMVendor::deepSeek, "DeepSeekClient", "https://api.deepseek.com", ""},
        {LLMVendor::mistral, "MistralClient", "https://api.mistral.ai/v1", ""},
        {LLMVendor::reka, "RekaClient", "", ""},
        {LLMVendor::githubModels, "GitHubModelsClient", "https://models.github.ai", ""},
        {LLMVendor::qwen, "QwenClient", "https://dashscope.aliyuncs.com/compatible-mode/v1", ""},
        {LLMVendor::yi, "YiClient", "https://api.lingyiwanwu.com/v1", ""},
        {LLMVendor::xAI, "XaiClient", "https://api.x.ai/v1", "I"},
        {LLMVendor::zhipu, "ZhipuClient", "https://open.bigmodel.cn/api/paas/v4", ""},
        {LLMVendor::volcano, "VolcanoClient", "https://ark.cn-beijing.volces.com/api/v3", "ST"},
        {LLMVendor::volcanoBots, "VolcanoBotsClient", "https://ark.cn-beijing.volces.com/api/v3/bots", ""},
        {LLMVendor::siliconflow, "SiliconFlowClient", "https://api.siliconflow.cn/v1", "ST"},
        {LLMVendor::poe, "PoeClient", "https://api.poe.com/v1", ""},
        {LLMVendor::minimax, "MiniMaxClient", "", ""},
        {LLMVendor::nvidia, "NvidiaClient", "https://integrate.api.nvidia.com/v1", ""},
        {LLMVendor::elevenLabs, "NoClient", "", ""}, // no chat client at all
    };
    // Ties the table to the list of vendors: a vendor added there without a row here ends the test
    // at once.
    ASSERT_EQ(std::size(rows), size_t(allLLMVendors().size()));
    for (const auto &row : rows) {
        SCOPED_TRACE(rawValue(row.vendor).toStdString());
        const auto client = defaultSettings(row.vendor).makeClient();
        EXPECT_EQ(className(*client), QString::fromUtf8(row.client));
        EXPECT_EQ(baseOf(*client), QString::fromUtf8(row.base));
        const LLMProviderSettings settings = defaultSettings(row.vendor);
        const QString media = QString::fromUtf8(row.media);
        // The letters are compared both ways: a missing letter asserts that the ability is absent.
        // "SI" for gemini, for example, also demands that transcription is not offered.
        EXPECT_EQ(settings.isSpeechClient(), media.contains(u'S'));
        EXPECT_EQ(settings.isTranscriptionClient(), media.contains(u'T'));
        EXPECT_EQ(settings.clientConforms<ImageClient>(), media.contains(u'I'));
    }

    // The media abilities follow the client that would be built, not the vendor. The openai row
    // above has none because it builds the Responses client; with that interface switched off the
    // same vendor offers speech, transcription and images.
    APIKeyProviderSettings chatCompletions(QStringLiteral("OpenAI"), LLMVendor::openai);
    chatCompletions.useResponsesAPI = false;
    const LLMProviderSettings openAIChat(LLMVendor::openai, chatCompletions);
    EXPECT_EQ(className(*openAIChat.makeClient()), QStringLiteral("OpenAIClient"));
    EXPECT_TRUE(openAIChat.isSpeechClient() && openAIChat.isTranscriptionClient() && openAIChat.clientConforms<ImageClient>());
    // The flag works in the other direction for a compatible provider: it builds an
    // OpenAICompatibleClient by default and moves to the Responses client when the flag is set.
    OpenAICompatibleSettings compatibleResponses(QStringLiteral("c"), LLMVendor::openaiCompatible, QString());
    compatibleResponses.useResponsesAPI = true;
    EXPECT_EQ(className(*LLMProviderSettings::compatible(LLMVendor::openaiCompatible, compatibleResponses).makeClient()),
              QStringLiteral("OpenAIResponsesClient"));
}

TEST(ClientFactory, KeyedVendorsGetTheirKeyModelsAndMappings)
{
    const QStringList custom{QStringLiteral("my-model")};
    // Each of these vendors has a client class of its own, yet they share one contract: the custom
    // model counts as supported, the key travels as a bearer token, and sending it in the clear is
    // off until chosen.
    for (LLMVendor vendor : {LLMVendor::groq, LLMVendor::moonshot, LLMVendor::githubModels, LLMVendor::qwen, LLMVendor::xAI,
                             LLMVendor::zhipu, LLMVendor::volcanoBots, LLMVendor::siliconflow, LLMVendor::poe,
                             LLMVendor::nvidia, LLMVendor::openRouter}) {
        const LLMProviderSettings settings(vendor, APIKeyProviderSettings(QStringLiteral("x"), vendor, std::nullopt,
                                                                          QStringLiteral("k"), custom));
        EXPECT_TRUE(settings.supports(QStringLiteral("my-model"))) << rawValue(vendor).toStdString();
        const auto client = settings.makeClient();
        const auto *protocol = dynamic_cast<const OpenAICompatibleProtocol *>(client.get());
        ASSERT_TRUE(protocol);
        EXPECT_EQ(protocol->headers().value("Authorization"), QByteArray("Bearer k"));
        EXPECT_FALSE(protocol->allowsKeyInTheClear());
    }

    // The provider's mapping goes from deployment name to model id, the reverse of the map in
    // AzureUserPreferences, which goes from model id to deployment. Mixing up the two would swap
    // the fields of each AzureDeployment.
    APIKeyProviderSettings azure(QStringLiteral("a"), LLMVendor::azure, QStringLiteral("https://res.openai.azure.com"),
                                 QStringLiteral("az"), std::nullopt,
                                 QMap<QString, QString>{{QStringLiteral("prod-chat"), QStringLiteral("gpt-4o")}});
    const auto azureClient = LLMProviderSettings(LLMVendor::azure, azure).makeClient();
    const auto *azureOpenAI = dynamic_cast<const AzureOpenAIClient *>(azureClient.get());
    ASSERT_TRUE(azureOpenAI);
    EXPECT_EQ(azureOpenAI->endpoint(), QStringLiteral("https://res.openai.azure.com"));
    EXPECT_EQ(azureOpenAI->deployments(), (QList<AzureDeployment>{{QStringLiteral("prod-chat"), QStringLiteral("gpt-4o")}}));
    EXPECT_TRUE(azureOpenAI->supportsModel(QStringLiteral("gpt-4o")));
    // The list offered to the user holds the model id gpt-4o, not the deployment name prod-chat.
    EXPECT_EQ(test::await(LLMProviderSettings(LLMVendor::azure, azure).availableModels()), QStringList{QStringLiteral("gpt-4o")});

    // The mapping goes from endpoint id to model name. The client is asked for models by name, so
    // chat-pro is supported while the endpoint id ep-1 is not.
    const QMap<QString, QString> mapping{{QStringLiteral("ep-1"), QStringLiteral("chat-pro")}};
    const auto volcano = LLMProviderSettings(LLMVendor::volcano, APIKeyProviderSettings(QStringLiteral("v"), LLMVendor::volcano,
                                                                                          std::nullopt, QStringLiteral("k"),
                                                                                          std::nullopt, mapping))
                             .makeClient();
    ASSERT_TRUE(dynamic_cast<const VolcanoClient *>(volcano.get()));
    EXPECT_EQ(dynamic_cast<const VolcanoClient *>(volcano.get())->modelMapping(), mapping);
    EXPECT_TRUE(volcano->supportsModel(QStringLiteral("chat-pro")));
    EXPECT_FALSE(volcano->supportsModel(QStringLiteral("ep-1")));

    const auto ollama = LLMProviderSettings::compatible(
                            LLMVendor::ollama, {QStringLiteral("o"), LLMVendor::ollama, QStringLiteral("http://127.0.0.1:11434/")})
                            .makeClient();
    // The trailing slash of the stored address is dropped before /v1 is added, so the result has
    // no double slash.
    EXPECT_EQ(baseOf(*ollama), QStringLiteral("http://127.0.0.1:11434/v1"));
}

// A key goes over plain http to another machine only where the user allowed
// it for that provider; the OpenAI provider's choice of sending the key to its
// custom domain at all reaches its client.
TEST(ClientFactory, SendingTheKeyInTheClearIsTheProvidersChoice)
{
    // The same settings go through the three states in turn: unset refuses plain http, false goes
    // further and leaves the client without any headers, and true permits the key in the clear. A
    // new client is built after each change, as the choice is passed on when the client is made.
    APIKeyProviderSettings openai(QStringLiteral("OpenAI"), LLMVendor::openai, QStringLiteral("http://10.0.0.2:8080"),
                                  QStringLiteral("sk"), std::nullopt, std::nullopt, false);
    const auto notSaid = LLMProviderSettings(LLMVendor::openai, openai).makeClient();
    EXPECT_EQ(dynamic_cast<const OpenAIClient &>(*notSaid).allowInsecureSendKey(), std::nullopt);
    EXPECT_FALSE(dynamic_cast<const OpenAIClient &>(*notSaid).allowsKeyInTheClear());
    openai.allowInsecureSendKey = false;
    const auto withheld = LLMProviderSettings(LLMVendor::openai, openai).makeClient();
    EXPECT_TRUE(dynamic_cast<const OpenAIClient &>(*withheld).headers().isEmpty()) << "no key to that domain at all";
    openai.allowInsecureSendKey = true;
    const auto allowed = LLMProviderSettings(LLMVendor::openai, openai).makeClient();
    EXPECT_TRUE(dynamic_cast<const OpenAIClient &>(*allowed).allowsKeyInTheClear());

    OpenAICompatibleSettings lan(QStringLiteral("c"), LLMVendor::openaiCompatible, QStringLiteral("http://192.168.1.9/v1"),
                                 std::nullopt, QStringLiteral("k"));
    // The client is a temporary that lives until the end of this statement, so the reference from
    // the cast must not be kept. A cast to a reference throws std::bad_cast on the wrong class
    // instead of giving null.
    EXPECT_FALSE(dynamic_cast<const OpenAICompatibleProtocol &>(*LLMProviderSettings::compatible(lan.vendor, lan).makeClient())
                     .allowsKeyInTheClear());
    lan.allowInsecureSendKey = true;
    EXPECT_TRUE(dynamic_cast<const OpenAICompatibleProtocol &>(*LLMProviderSettings::compatible(lan.vendor, lan).makeClient())
                    .allowsKeyInTheClear());
    // The native protocols follow the same choice.
    OpenAICompatibleSettings claudeLan(QStringLiteral("c"), LLMVendor::claudeCompatible, QStringLiteral("http://192.168.1.9/v1"),
                                       std::nullopt, QStringLiteral("k"));
    // Returns a plain bool, read while the temporary client still exists; returning a reference
    // into the client would leave it dangling.
    const auto claudeOf = [](const OpenAICompatibleSettings &s) {
        return dynamic_cast<const ClaudeLLMClient &>(*LLMProviderSettings::compatible(s.vendor, s).makeClient())
            .client()
            .allowsKeyInTheClear();
    };
    EXPECT_FALSE(claudeOf(claudeLan));
    claudeLan.allowInsecureSendKey = true;
    EXPECT_TRUE(claudeOf(claudeLan));
    // The choice made above is still set on these settings; only the interface changes, which
    // shows that the permission survives the move to another client class.
    lan.useResponsesAPI = true;
    EXPECT_TRUE(dynamic_cast<const OpenAIResponsesClient &>(*LLMProviderSettings::compatible(lan.vendor, lan).makeClient())
                    .client()
                    .allowsKeyInTheClear());
    for (LLMVendor vendor : {LLMVendor::anthropic, LLMVendor::gemini, LLMVendor::openai}) {
        APIKeyProviderSettings keyed(QStringLiteral("n"), vendor, std::nullopt, QStringLiteral("k"));
        // Needed for openai, whose cast below expects the Responses client; anthropic and gemini
        // are expected to build their native clients with the flag set as well.
        keyed.useResponsesAPI = true;
        keyed.allowInsecureSendKey = true;
        const auto client = LLMProviderSettings(vendor, keyed).makeClient();
        // The native clients do not answer through OpenAICompatibleProtocol, so the permission is
        // read from the inner client() of each, after a cast to the class that belongs to the
        // vendor.
        const bool allows = vendor == LLMVendor::anthropic ? dynamic_cast<const ClaudeLLMClient &>(*client).client().allowsKeyInTheClear()
                            : vendor == LLMVendor::gemini
                                ? dynamic_cast<const GeminiChatClient &>(*client).client().allowsKeyInTheClear()
                                : dynamic_cast<const OpenAIResponsesClient &>(*client).client().allowsKeyInTheClear();
        EXPECT_TRUE(allows) << rawValue(vendor).toStdString();
    }
    // The team provider takes a full address with scheme and port here, besides the bare domain
    // used in the first test.
    TeamProviderSettings team(QStringLiteral("http://10.0.0.5:3000"), QStringLiteral("tok"));
    team.allowInsecureSendKey = true;
    EXPECT_TRUE(dynamic_cast<const OpenAICompatibleProtocol &>(*LLMProviderSettings::team(team).makeClient())
                    .allowsKeyInTheClear());

    // The choice is kept with the provider's stored settings.
    EXPECT_EQ(APIKeyProviderSettings::fromJson(openai.toJson()).allowInsecureSendKey, true);
    EXPECT_EQ(OpenAICompatibleSettings::fromJson(lan.toJson()).allowInsecureSendKey, true);
    EXPECT_EQ(TeamProviderSettings::fromJson(team.toJson()).allowInsecureSendKey, true);
    // An unset choice leaves no entry in the JSON, which keeps it apart from a stored false, the
    // state that withholds the key altogether.
    EXPECT_FALSE(TeamProviderSettings(QStringLiteral("d"), QStringLiteral("t")).toJson().contains("allowInsecureSendKey"));
}

TEST(ClientFactory, EveryCallBuildsANewClient)
{
    const LLMProviderSettings settings = LLMProviderSettings::team({QStringLiteral("d"), QStringLiteral("t")});
    // Both temporaries live until the comparison is done, so the second client cannot reuse the
    // first one's address and different pointers really mean different objects.
    EXPECT_NE(settings.makeClient(), settings.makeClient());
    // The team provider supports the ids of the openai list, which holds gpt-4o but no Claude
    // model.
    EXPECT_TRUE(settings.supports(QStringLiteral("gpt-4o")));
    EXPECT_FALSE(settings.supports(QStringLiteral("claude-opus-4-1")));
}

TEST(ClientFactory, NoClientServesNothing)
{
    NoClient client;
    EXPECT_EQ(client.name(), QStringLiteral("Error"));
    EXPECT_EQ(client.id(), QStringLiteral("Error"));
    EXPECT_FALSE(client.supportsModel(QStringLiteral("gpt-4o")));
    EXPECT_TRUE(test::await(client.fetchModels()).isEmpty());
    const auto result = test::await(client.test(QStringLiteral("gpt-4o")));
    EXPECT_EQ(result, (LLMClient::TestResult{false, QStringLiteral("No service found")}));
}

// The model tried comes from the provider's own choices first: the first custom model for groq,
// the mapped model gpt-4.1 for azure. With nothing chosen a vendor default steps in, such as
// gpt-4o for an empty azure mapping. The volcanoBots vendor has no default and gives empty text,
// which validate() must refuse, as the next test shows.
TEST(Validation, TheModelTestedIsOneTheProviderServes)
{
    struct Case {
        APIKeyProviderSettings settings;
        const char *model;
    };
    const Case cases[] = {
        {APIKeyProviderSettings(QStringLiteral("g"), LLMVendor::groq), "llama-3.1-8b-instant"},
        {APIKeyProviderSettings(QStringLiteral("g"), LLMVendor::groq, std::nullopt, {},
                                QStringList{QStringLiteral("first"), QStringLiteral("second")}),
         "first"},
        {APIKeyProviderSettings(QStringLiteral("m"), LLMVendor::mistral), "mistral-small-latest"},
        {APIKeyProviderSettings(QStringLiteral("a"), LLMVendor::azure, QStringLiteral("https://r"), {}, std::nullopt,
                                QMap<QString, QString>{{QStringLiteral("prod"), QStringLiteral("gpt-4.1")}}),
         "gpt-4.1"},
        {APIKeyProviderSettings(QStringLiteral("a"), LLMVendor::azure, QStringLiteral("https://r"), {}, std::nullopt,
                                QMap<QString, QString>()),
         "gpt-4o"},
        {APIKeyProviderSettings(QStringLiteral("v"), LLMVendor::volcanoBots), ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.settings.testModel(), QString::fromUtf8(c.model)) << rawValue(c.settings.vendor).toStdString();
}

TEST(Validation, ErrorTextsOfTheSettingsThemselves)
{
    const APIKeyProviderSettings elevenEmpty(QStringLiteral("e"), LLMVendor::elevenLabs);
    EXPECT_EQ(apiErrorText([&] { test::await(elevenEmpty.validate()); }), QStringLiteral("ElevenLabs API key is required"));
    // A single blank counts as a key, so the check for a missing key lets it through. The call
    // must still fail, but with another message: apiErrorText would record a failure if nothing
    // were thrown.
    const APIKeyProviderSettings elevenBlank(QStringLiteral("e"), LLMVendor::elevenLabs, std::nullopt, QStringLiteral(" "));
    EXPECT_NE(apiErrorText([&] { test::await(elevenBlank.validate()); }), QStringLiteral("ElevenLabs API key is required"));

    // The constructors take any vendor; only validate() notices that the settings type does not
    // fit it. Ollama belongs to the compatible settings and Groq to the keyed ones, so each is
    // refused here in the other type, with the vendor's display name in the text.
    const APIKeyProviderSettings wrongKind(QStringLiteral("x"), LLMVendor::ollama);
    EXPECT_EQ(apiErrorText([&] { test::await(wrongKind.validate()); }), QStringLiteral("Incorrect setting for Ollama"));
    const OpenAICompatibleSettings wrongCompatible(QStringLiteral("x"), LLMVendor::groq, QString());
    EXPECT_EQ(apiErrorText([&] { test::await(wrongCompatible.validate()); }), QStringLiteral("Incorrect setting for Groq"));
    const OpenAICompatibleSettings ollama(QStringLiteral("x"), LLMVendor::ollama, QStringLiteral("http://127.0.0.1:9"));

    // Never checked with an empty model id, and Volcano never without a mapping.
    EXPECT_EQ(apiErrorText([&] { test::await(APIKeyProviderSettings(QStringLiteral("v"), LLMVendor::volcanoBots).validate()); }),
              QStringLiteral("No available model"));
    // Volcano takes its models from the mapping, so without one there is nothing to try and the
    // check ends with this text.
    EXPECT_EQ(apiErrorText([&] { test::await(APIKeyProviderSettings(QStringLiteral("v"), LLMVendor::volcano).validate()); }),
              QStringLiteral("No available model"));

    // A vendor without remote lists throws here and does not return an empty list. DeepSeek still
    // offers two models through availableModels(), which needs no server.
    EXPECT_EQ(apiErrorText([&] { test::await(APIKeyProviderSettings(QStringLiteral("d"), LLMVendor::deepSeek).fetchRemoteModels()); }),
              QStringLiteral("DeepSeek doesn't support remote model fetching"));
    EXPECT_EQ(apiErrorText([&] { test::await(ollama.fetchRemoteModels()); }),
              QStringLiteral("Ollama doesn't support remote model fetching"));

    // These three settings types accept their default values, so a successful check says nothing
    // about a domain or token having been entered.
    EXPECT_NO_THROW(test::await(TeamProviderSettings().validate()));
    EXPECT_NO_THROW(test::await(CloudProviderSettings().validate()));
    EXPECT_NO_THROW(test::await(LocalModelProviderSettings().validate()));
}

TEST(Validation, ACompatibleEndpointIsAskedForReal)
{
    test::ScriptedHttpServer server;
    const QString base = server.url("/v1").toString();
    OpenAICompatibleSettings settings(QStringLiteral("c"), LLMVendor::openaiCompatible, base, QStringLiteral("X-Key"),
                                      QStringLiteral("secret"));

    // The answer has to be queued before the call, because validate() sends its request while it
    // is being awaited.
    server.enqueue(HttpScript::sse({oneAnswer(), "[DONE]"}));
    EXPECT_NO_THROW(test::await(settings.validate()));
    // Ends the test if no request arrived, since at(0) below needs one.
    ASSERT_EQ(server.requestCount(), 1);
    const auto sent = server.requests().at(0);
    EXPECT_EQ(sent.path, QByteArray("/v1/chat/completions"));
    // Under a custom header name the key is sent as it is, without the Bearer prefix that the
    // keyed vendors above put into Authorization.
    EXPECT_EQ(sent.header("X-Key"), QByteArray("secret"));
    // With no custom models the compatible provider is tried with gpt-4o-mini; further down, the
    // first custom model takes its place.
    EXPECT_TRUE(sent.body.contains(R"("model":"gpt-4o-mini")")) << sent.body.toStdString();

    settings.customModels = QStringList{QStringLiteral("served-model")};
    const QByteArray refusal = R"({"error":{"message":"Incorrect API key provided","type":"invalid_request_error"}})";
    // The refusal is queued twice because two calls each use one up: the direct test() that
    // supplies the expected text, then validate() itself.
    server.enqueue(HttpScript::json(401, refusal));
    server.enqueue(HttpScript::json(401, refusal));
    const QString expected = test::await(
        LLMProviderSettings::compatible(LLMVendor::openaiCompatible, settings).makeClient()->test(QStringLiteral("served-model"))).message;
    // Without this check two empty texts could match and the comparison below would prove nothing.
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(apiErrorText([&] { test::await(settings.validate()); }), expected) << "the test's own text, unchanged";
    EXPECT_TRUE(server.requests().last().body.contains(R"("model":"served-model")"));

    // The ids come back in the server's order, and the list is asked for at models below the same
    // /v1 base as the chat call.
    server.enqueue(HttpScript::json(200, R"({"object":"list","data":[{"id":"a"},{"id":"b"}]})"));
    EXPECT_EQ(test::await(settings.fetchRemoteModels()), (QStringList{"a", "b"}));
    EXPECT_EQ(server.requests().last().path, QByteArray("/v1/models"));
}

// Checking an Ollama provider takes two steps: its installed models are read from /api/tags at the
// server's root, then the listed model is tried with a chat under /v1. No model has to be set
// beforehand.
TEST(Validation, AnOllamaServerIsAskedForItsModelsThenChattedWith)
{
    test::ScriptedHttpServer server;
    const OpenAICompatibleSettings settings(QStringLiteral("o"), LLMVendor::ollama, server.url("/").toString());
    const QByteArray tag = R"({"name":"llama3:8b","model":"llama3:8b","modified_at":"2024-05-01T10:00:00Z","size":4661224676,)"
                           R"("digest":"365c0bd3","details":{"parent_model":"","format":"gguf","family":"llama",)"
                           R"("families":["llama"],"parameter_size":"8.0B","quantization_level":"Q4_0"}})";

    // An empty list ends the check after a single request, with no chat attempted. That request is
    // number 0 in the record, which is why the successful run is found at 1 and 2 below.
    server.enqueue(HttpScript::json(200, R"({"models":[]})"));
    EXPECT_EQ(apiErrorText([&] { test::await(settings.validate()); }), QStringLiteral("No valid model for Ollama"));

    // Queued in the order in which validate() asks: first the model list, then the chat answer.
    server.enqueue(HttpScript::json(200, "{\"models\":[" + tag + "]}"));
    server.enqueue(HttpScript::sse({oneAnswer(), "[DONE]"}));
    EXPECT_NO_THROW(test::await(settings.validate()));
    const auto requests = server.requests();
    // One request from the empty list plus two from the successful check; the indexes below rely
    // on this count.
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[1].path, QByteArray("/api/tags"));
    EXPECT_EQ(requests[2].path, QByteArray("/v1/chat/completions"));
    EXPECT_TRUE(requests[2].body.contains(R"("model":"llama3:8b")")) << requests[2].body.toStdString();
    // No key was set, so the header is left out altogether and not sent with an empty value.
    EXPECT_FALSE(requests[2].header("Authorization").has_value());

    // Relies on nothing listening on port 9 of this machine. The failure arrives as HttpError and
    // not as AppError, so apiErrorText cannot be used here.
    const OpenAICompatibleSettings unreachable(QStringLiteral("o"), LLMVendor::ollama, QStringLiteral("http://127.0.0.1:9"));
    EXPECT_THROW(test::await(unreachable.validate()), HttpError) << "the server's own failure is passed on";
}

TEST(ModelLists, WithoutAServer)
{
    auto models = [](const LLMProviderSettings &s) { return test::await(s.availableModels()); };
    // Builds keyed settings with neither address nor key, so the lists that follow can only come
    // from custom models, a mapping or ids known to the program.
    auto keyed = [](LLMVendor vendor, std::optional<QStringList> custom = std::nullopt,
                    std::optional<QMap<QString, QString>> mapping = std::nullopt) {
        return LLMProviderSettings(vendor, APIKeyProviderSettings(QStringLiteral("x"), vendor, std::nullopt, {}, custom, mapping));
    };
    EXPECT_EQ(models(keyed(LLMVendor::azure, std::nullopt, QMap<QString, QString>{{QStringLiteral("dep"), QStringLiteral("gpt-4o")}})),
              QStringList{QStringLiteral("gpt-4o")});
    EXPECT_TRUE(models(keyed(LLMVendor::volcano)).isEmpty());
    EXPECT_EQ(models(keyed(LLMVendor::deepSeek)), (QStringList{"deepseek-chat", "deepseek-reasoner"}));
    // Qwen has six built-in models, yet they are not listed here: without custom models its list
    // stays empty.
    EXPECT_TRUE(models(keyed(LLMVendor::qwen)).isEmpty());
    EXPECT_EQ(models(keyed(LLMVendor::qwen, QStringList{QStringLiteral("q")})), QStringList{QStringLiteral("q")});
    // An empty custom list is treated like none, so openRouter falls back to the 71 built-in
    // models; otherwise the user would be left with nothing to choose from.
    EXPECT_EQ(models(keyed(LLMVendor::openRouter, QStringList())).size(), 71) << "an empty custom list does not count";
    EXPECT_EQ(models(keyed(LLMVendor::elevenLabs)), QStringList{QStringLiteral("scribe_v2_realtime")});
    EXPECT_EQ(models(keyed(LLMVendor::xAI)).size(), 5);
    // The default model that groq is tested with does not count as an available one, so the list
    // stays empty.
    EXPECT_EQ(models(keyed(LLMVendor::groq)), QStringList());

    const QStringList cloud = models(LLMProviderSettings::cloud(CloudProviderSettings(QStringLiteral("t"))));
    // The cloud list joins three groups in a fixed order: 71 chat models, 4 transcription models
    // and 6 image models, 81 in total. Index 71 is therefore the first transcription model, and
    // the last entry is an image model.
    ASSERT_EQ(cloud.size(), 71 + 4 + 6);
    EXPECT_EQ(cloud.at(71), QStringLiteral("whisper-1"));
    EXPECT_EQ(cloud.last(), QStringLiteral("gemini-2.5-flash-image"));
    // Even without a domain the team provider lists the 22 built-in openai models.
    EXPECT_EQ(models(LLMProviderSettings::team({})).size(), 22);
    EXPECT_EQ(models(LLMProviderSettings::foundationModels()), QStringList{QStringLiteral("apple-foundation-model")});
    EXPECT_TRUE(models(defaultSettings(LLMVendor::claudeCompatible)).isEmpty());
    // The same address makes validate() throw HttpError in the test above; listing models swallows
    // the failure, so an empty list here does not tell whether the server was reached.
    EXPECT_TRUE(models(LLMProviderSettings::compatible(
                           LLMVendor::ollama, {QStringLiteral("o"), LLMVendor::ollama, QStringLiteral("http://127.0.0.1:9")}))
                    .isEmpty())
        << "a server that cannot be asked lists nothing";
}

} // namespace
