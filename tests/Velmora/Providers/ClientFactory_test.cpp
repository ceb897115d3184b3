// Settings to clients, live checks with their error texts, and model lists.
#include "LLMClients/AppError.h"
#include "LLMClients/NoClient.h"
#include "MLXLLMClient/MLXClient.h"
#include "Velmora/Providers/MLXModelPathManager.h"
#include "LLMClients/VendorClients/OpenAIClient.h"
#include "LLMClients/VendorClients/OpenAICompatibleClient.h"
#include "LLMClients/VendorClients/VelmoraTeamClient.h"
#include "Velmora/Providers/LLMProviderSettings.h"

#include "support/Await.h"
#include "support/ScriptedHttpServer.h"

#include <gtest/gtest.h>

#include "support/QtPrinters.h"

using namespace velmora;
using velmora::test::HttpScript;

namespace {

QString apiErrorText(const std::function<void()> &run)
{
    try {
        run();
    } catch (const AppError &e) {
        EXPECT_EQ(e.kind(), AppError::Kind::ApiError);
        return e.message();
    } catch (const std::exception &e) {
        ADD_FAILURE() << "not an AppError: " << e.what();
        return {};
    }
    ADD_FAILURE() << "nothing was thrown";
    return {};
}

QByteArray oneAnswer()
{
    return R"({"id":"c","object":"chat.completion.chunk","created":1,"model":"m","choices":[{"index":0,"delta":{"content":"hi"},"finish_reason":"stop"}]})";
}

TEST(ClientFactory, ClientsThatExistAreBuiltForReal)
{
    auto team = LLMProviderSettings::team({QStringLiteral("team.example"), QStringLiteral("tok")}).makeClient();
    auto *teamClient = dynamic_cast<VelmoraTeamClient *>(team.get());
    ASSERT_TRUE(teamClient);
    EXPECT_EQ(teamClient->domain(), QStringLiteral("team.example"));
    EXPECT_EQ(teamClient->baseURL(), QStringLiteral("https://team.example/v1"));

    APIKeyProviderSettings openai(QStringLiteral("OpenAI"), LLMVendor::openai, QStringLiteral("proxy.example"),
                                  QStringLiteral("sk"), QStringList{QStringLiteral("my-model")}, std::nullopt, false);
    auto chat = LLMProviderSettings(LLMVendor::openai, openai).makeClient();
    auto *openAIClient = dynamic_cast<OpenAIClient *>(chat.get());
    ASSERT_TRUE(openAIClient);
    EXPECT_EQ(openAIClient->apiKey(), QStringLiteral("sk"));
    EXPECT_EQ(openAIClient->customDomain(), QStringLiteral("proxy.example"));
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
    auto *localClient = dynamic_cast<MLXClient *>(local.get());
    ASSERT_TRUE(localClient);
    EXPECT_EQ(localClient->modelsPath(), MLXModelPathManager::modelsDirectory());
}

TEST(ClientFactory, VendorsWithoutAClientHereGetNoClient)
{
    // The native-protocol vendors have their own test (NativeClientFactory_test.cpp).
    const QList<LLMVendor> served{LLMVendor::team,      LLMVendor::openai, LLMVendor::openaiCompatible, LLMVendor::mlx,
                                  LLMVendor::anthropic, LLMVendor::gemini, LLMVendor::claudeCompatible, LLMVendor::minimax};
    for (LLMVendor vendor : allLLMVendors()) {
        if (served.contains(vendor))
            continue;
        const LLMProviderSettings settings = defaultSettings(vendor);
        EXPECT_TRUE(dynamic_cast<NoClient *>(settings.makeClient().get())) << rawValue(vendor).toStdString();
        EXPECT_FALSE(settings.supports(QStringLiteral("gpt-4o")));
        EXPECT_FALSE(settings.isSpeechClient());
        EXPECT_FALSE(settings.isTranscriptionClient());
    }
}

TEST(ClientFactory, EveryCallBuildsANewClient)
{
    const LLMProviderSettings settings = LLMProviderSettings::team({QStringLiteral("d"), QStringLiteral("t")});
    EXPECT_NE(settings.makeClient(), settings.makeClient());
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
    const APIKeyProviderSettings elevenBlank(QStringLiteral("e"), LLMVendor::elevenLabs, std::nullopt, QStringLiteral(" "));
    EXPECT_NE(apiErrorText([&] { test::await(elevenBlank.validate()); }), QStringLiteral("ElevenLabs API key is required"));

    const APIKeyProviderSettings wrongKind(QStringLiteral("x"), LLMVendor::ollama);
    EXPECT_EQ(apiErrorText([&] { test::await(wrongKind.validate()); }), QStringLiteral("Incorrect setting for Ollama"));
    const OpenAICompatibleSettings wrongCompatible(QStringLiteral("x"), LLMVendor::groq, QString());
    EXPECT_EQ(apiErrorText([&] { test::await(wrongCompatible.validate()); }), QStringLiteral("Incorrect setting for Groq"));
    const OpenAICompatibleSettings ollama(QStringLiteral("x"), LLMVendor::ollama, QStringLiteral("http://127.0.0.1:9"));
    EXPECT_EQ(apiErrorText([&] { test::await(ollama.validate()); }), QStringLiteral("Build client failed for Ollama"));

    const APIKeyProviderSettings groq(QStringLiteral("g"), LLMVendor::groq, std::nullopt, QStringLiteral("k"));
    EXPECT_EQ(apiErrorText([&] { test::await(groq.validate()); }), QStringLiteral("No service found"))
        << "a vendor without a client here cannot be confirmed";

    EXPECT_EQ(apiErrorText([&] { test::await(APIKeyProviderSettings(QStringLiteral("d"), LLMVendor::deepSeek).fetchRemoteModels()); }),
              QStringLiteral("DeepSeek doesn't support remote model fetching"));
    EXPECT_EQ(apiErrorText([&] { test::await(ollama.fetchRemoteModels()); }),
              QStringLiteral("Ollama doesn't support remote model fetching"));

    EXPECT_NO_THROW(test::await(TeamProviderSettings().validate()));
    EXPECT_NO_THROW(test::await(CloudProviderSettings().validate()));
    EXPECT_NO_THROW(test::await(MLXProviderSettings().validate()));
}

TEST(Validation, ACompatibleEndpointIsAskedForReal)
{
    test::ScriptedHttpServer server;
    const QString base = server.url("/v1").toString();
    OpenAICompatibleSettings settings(QStringLiteral("c"), LLMVendor::openaiCompatible, base, QStringLiteral("X-Key"),
                                      QStringLiteral("secret"));

    server.enqueue(HttpScript::sse({oneAnswer(), "[DONE]"}));
    EXPECT_NO_THROW(test::await(settings.validate()));
    ASSERT_EQ(server.requestCount(), 1);
    const auto sent = server.requests().at(0);
    EXPECT_EQ(sent.path, QByteArray("/v1/chat/completions"));
    EXPECT_EQ(sent.header("X-Key"), QByteArray("secret"));
    EXPECT_TRUE(sent.body.contains(R"("model":"gpt-4o-mini")")) << sent.body.toStdString();

    settings.customModels = QStringList{QStringLiteral("served-model")};
    const QByteArray refusal = R"({"error":{"message":"Incorrect API key provided","type":"invalid_request_error"}})";
    server.enqueue(HttpScript::json(401, refusal));
    server.enqueue(HttpScript::json(401, refusal));
    const QString expected = test::await(
        LLMProviderSettings::compatible(LLMVendor::openaiCompatible, settings).makeClient()->test(QStringLiteral("served-model"))).message;
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(apiErrorText([&] { test::await(settings.validate()); }), expected) << "the test's own text, unchanged";
    EXPECT_TRUE(server.requests().last().body.contains(R"("model":"served-model")"));

    server.enqueue(HttpScript::json(200, R"({"object":"list","data":[{"id":"a"},{"id":"b"}]})"));
    EXPECT_EQ(test::await(settings.fetchRemoteModels()), (QStringList{"a", "b"}));
    EXPECT_EQ(server.requests().last().path, QByteArray("/v1/models"));
}

TEST(ModelLists, WithoutAServer)
{
    auto models = [](const LLMProviderSettings &s) { return test::await(s.availableModels()); };
    auto keyed = [](LLMVendor vendor, std::optional<QStringList> custom = std::nullopt,
                    std::optional<QMap<QString, QString>> mapping = std::nullopt) {
        return LLMProviderSettings(vendor, APIKeyProviderSettings(QStringLiteral("x"), vendor, std::nullopt, {}, custom, mapping));
    };
    EXPECT_EQ(models(keyed(LLMVendor::azure, std::nullopt, QMap<QString, QString>{{QStringLiteral("dep"), QStringLiteral("gpt-4o")}})),
              QStringList{QStringLiteral("gpt-4o")});
    EXPECT_TRUE(models(keyed(LLMVendor::volcano)).isEmpty());
    EXPECT_EQ(models(keyed(LLMVendor::deepSeek)), (QStringList{"deepseek-chat", "deepseek-reasoner"}));
    EXPECT_TRUE(models(keyed(LLMVendor::qwen)).isEmpty());
    EXPECT_EQ(models(keyed(LLMVendor::qwen, QStringList{QStringLiteral("q")})), QStringList{QStringLiteral("q")});
    EXPECT_EQ(models(keyed(LLMVendor::openRouter, QStringList())).size(), 71) << "an empty custom list does not count";
    EXPECT_EQ(models(keyed(LLMVendor::elevenLabs)), QStringList{QStringLiteral("scribe_v2_realtime")});
    EXPECT_EQ(models(keyed(LLMVendor::xAI)).size(), 5);
    EXPECT_EQ(models(keyed(LLMVendor::groq)), QStringList());

    const QStringList cloud = models(LLMProviderSettings::cloud(CloudProviderSettings(QStringLiteral("t"))));
    ASSERT_EQ(cloud.size(), 71 + 4 + 6);
    EXPECT_EQ(cloud.at(71), QStringLiteral("whisper-1"));
    EXPECT_EQ(cloud.last(), QStringLiteral("gemini-2.5-flash-image"));
    EXPECT_EQ(models(LLMProviderSettings::team({})).size(), 22);
    EXPECT_EQ(models(LLMProviderSettings::foundationModels()), QStringList{QStringLiteral("apple-foundation-model")});
    EXPECT_TRUE(models(defaultSettings(LLMVendor::claudeCompatible)).isEmpty());
    EXPECT_TRUE(models(LLMProviderSettings::compatible(
                           LLMVendor::ollama, {QStringLiteral("o"), LLMVendor::ollama, QStringLiteral("http://127.0.0.1:9")}))
                    .isEmpty())
        << "a server that cannot be asked lists nothing";
}

} // namespace
