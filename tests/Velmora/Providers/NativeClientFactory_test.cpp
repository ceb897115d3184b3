// The native-protocol vendors get their real clients from the factory, built
// from the stored settings as the provider table says.
#include "LLMClients/NativeClients/ClaudeLLMClient.h"
#include "LLMClients/NativeClients/GeminiChatClient.h"
#include "LLMClients/NativeClients/OpenAIResponsesClient.h"
#include "LLMClients/NativeClients/RekaClient.h"
#include "LLMClients/NativeClients/SystemModelClient.h"
#include "Velmora/Providers/LLMProviderSettings.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Serves as both type check and access: dynamic_cast gives null for a client of another class, and
// also for a null client. The pointer is borrowed and is valid only while some shared_ptr keeps
// the client alive.
template<typename T>
const T *clientOf(const std::shared_ptr<LLMClient> &client)
{
    return dynamic_cast<const T *>(client.get());
}

} // namespace

TEST(NativeClientFactory, EveryNativeVendorGetsItsClient)
{
    APIKeyProviderSettings responses(QStringLiteral("OpenAI"), LLMVendor::openai);
    responses.key = QStringLiteral("sk");
    ASSERT_TRUE(responses.useResponsesAPI) << "a new OpenAI provider talks through the Responses interface";
    auto openai = LLMProviderSettings(LLMVendor::openai, responses).makeClient();
    // ASSERT rather than EXPECT, because the following lines dereference the result of the cast
    // and would crash on null. The same pattern guards the other clients.
    ASSERT_TRUE(clientOf<OpenAIResponsesClient>(openai));
    EXPECT_EQ(clientOf<OpenAIResponsesClient>(openai)->client().baseURL(), OpenAIResponsesClient::defaultBaseURL());
    EXPECT_EQ(clientOf<OpenAIResponsesClient>(openai)->client().apiKey(), "sk");
    EXPECT_EQ(openai->name(), "OpenAIResponses");
    responses.customDomain = QStringLiteral("proxy.example");
    // The client is a temporary here. It lives until the end of the full expression, which is long
    // enough for the comparison.
    EXPECT_EQ(clientOf<OpenAIResponsesClient>(LLMProviderSettings(LLMVendor::openai, responses).makeClient())->client().baseURL(),
              "https://proxy.example/v1");

    OpenAICompatibleSettings compatible(QStringLiteral("c"), LLMVendor::openaiCompatible, QStringLiteral("https://h/v1"));
    // This flag makes a compatible provider use the same client class as OpenAI. Its base URL is
    // already complete and is taken as it stands, and AuthorizationValue ends up as the API key.
    compatible.useResponsesAPI = true;
    compatible.AuthorizationValue = QStringLiteral("tok");
    auto compatibleClient = LLMProviderSettings::compatible(LLMVendor::openaiCompatible, compatible).makeClient();
    ASSERT_TRUE(clientOf<OpenAIResponsesClient>(compatibleClient));
    EXPECT_EQ(clientOf<OpenAIResponsesClient>(compatibleClient)->client().baseURL(), "https://h/v1");
    EXPECT_EQ(clientOf<OpenAIResponsesClient>(compatibleClient)->client().apiKey(), "tok");

    APIKeyProviderSettings anthropic(QStringLiteral("Claude"), LLMVendor::anthropic);
    anthropic.key = QStringLiteral("ak");
    anthropic.customDomain = QStringLiteral("claude-proxy.example");
    anthropic.customModels = QStringList{QStringLiteral("my-claude")};
    auto claude = LLMProviderSettings(LLMVendor::anthropic, anthropic).makeClient();
    ASSERT_TRUE(clientOf<ClaudeLLMClient>(claude));
    const ClaudeClient &claudeProtocol = clientOf<ClaudeLLMClient>(claude)->client();
    // Unlike the OpenAI client above, a custom domain leaves the base URL at its default here and
    // is kept by the protocol client as a separate value.
    EXPECT_EQ(claudeProtocol.baseURL(), ClaudeClient::defaultBaseURL());
    EXPECT_EQ(claudeProtocol.customDomain(), "claude-proxy.example");
    EXPECT_EQ(claudeProtocol.authType(), ClaudeClient::AuthType::apiKey);
    // Names from customModels must reach the client, or a model that the user added by hand would
    // be reported as unsupported.
    EXPECT_TRUE(claude->supportsModel(QStringLiteral("my-claude")));

    struct Header {
        // No value stands for settings without a header name.
        std::optional<QString> name;
        ClaudeClient::AuthType expected;
    };
    // The header name decides the authentication type, and the comparison is exact:
    // "Authorization" gives bearer, while "authorization" in lower case, another name or no name
    // at all gives apiKey.
    for (const Header &h : {Header{QStringLiteral("Authorization"), ClaudeClient::AuthType::bearer},
                            Header{QStringLiteral("authorization"), ClaudeClient::AuthType::apiKey},
                            Header{QStringLiteral("x-api-key"), ClaudeClient::AuthType::apiKey},
                            Header{std::nullopt, ClaudeClient::AuthType::apiKey}}) {
        OpenAICompatibleSettings claudeCompatible(QStringLiteral("cc"), LLMVendor::claudeCompatible, QStringLiteral("https://cc/v1"));
        claudeCompatible.AuthorizationHeader = h.name;
        auto client = LLMProviderSettings::compatible(LLMVendor::claudeCompatible, claudeCompatible).makeClient();
        ASSERT_TRUE(clientOf<ClaudeLLMClient>(client));
        EXPECT_EQ(clientOf<ClaudeLLMClient>(client)->client().authType(), h.expected) << h.name.value_or(QStringLiteral("-")).toStdString();
        // The compatible form sets the base URL itself, in contrast to the anthropic vendor, which
        // keeps the default and passes a domain.
        EXPECT_EQ(clientOf<ClaudeLLMClient>(client)->client().baseURL(), "https://cc/v1");
    }

    APIKeyProviderSettings gemini(QStringLiteral("Gemini"), LLMVendor::gemini);
    gemini.key = QStringLiteral("gk");
    auto geminiClient = LLMProviderSettings(LLMVendor::gemini, gemini).makeClient();
    ASSERT_TRUE(clientOf<GeminiChatClient>(geminiClient));
    EXPECT_EQ(clientOf<GeminiChatClient>(geminiClient)->client().baseURL(), GeminiClient::defaultBaseURL());
    // With just a key set, the client keeps the default address and sends the key in the API key
    // form.
    EXPECT_EQ(clientOf<GeminiChatClient>(geminiClient)->client().authType(), GeminiClient::AuthType::apiKey);

    APIKeyProviderSettings minimax(QStringLiteral("MiniMax"), LLMVendor::minimax);
    minimax.key = QStringLiteral("mk");
    auto minimaxClient = LLMProviderSettings(LLMVendor::minimax, minimax).makeClient();
    ASSERT_TRUE(clientOf<MiniMaxClient>(minimaxClient));
    // MiniMax is reached through nested clients: the first client() gives the wrapped client, the
    // second the Claude protocol client inside it. Bearer is expected although no header name was
    // configured, so it comes from the vendor and not from the settings.
    EXPECT_EQ(clientOf<MiniMaxClient>(minimaxClient)->client().client().authType(), ClaudeClient::AuthType::bearer);
    EXPECT_TRUE(clientOf<MiniMaxClient>(minimaxClient)->client().client().baseURL().endsWith(u"/anthropic/v1"));
}

TEST(NativeClientFactory, RekaAndTheOnDeviceModel)
{
    APIKeyProviderSettings reka(QStringLiteral("Reka"), LLMVendor::reka);
    reka.key = QStringLiteral("rk");
    // As with Claude, a custom model has to be accepted by supportsModel() in the finished client.
    reka.customModels = QStringList{QStringLiteral("my-reka")};
    const auto client = LLMProviderSettings(LLMVendor::reka, reka).makeClient();
    ASSERT_TRUE(clientOf<RekaClient>(client));
    EXPECT_EQ(clientOf<RekaClient>(client)->apiKey(), "rk");
    EXPECT_TRUE(client->supportsModel(QStringLiteral("my-reka")));
    EXPECT_TRUE(client->listsModels());

    // The on-device model needs neither a key nor an address, so its settings are made without
    // arguments, and yet they must produce a client.
    const auto onDevice = LLMProviderSettings::foundationModels().makeClient();
    ASSERT_TRUE(clientOf<SystemModelClient>(onDevice));
    EXPECT_EQ(onDevice->name(), "System Model");
    EXPECT_TRUE(onDevice->supportsModel(QStringLiteral("apple-foundation-model")));
}
