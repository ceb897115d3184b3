// The client factory: which client class serves each settings case, and the
// questions that need a client.

#include "Velmora/Providers/LLMProviderSettings.h"

#include "LLMClients/NativeClients/ClaudeLLMClient.h"
#include "LLMClients/NativeClients/GeminiChatClient.h"
#include "LLMClients/NativeClients/OpenAIResponsesClient.h"
#include "LLMClients/NoClient.h"
#include "LLMClients/SpeechClient.h"
#include "LLMClients/TranscriptionClient.h"
#include "LLMClients/VendorClients/OpenAIClient.h"
#include "LLMClients/VendorClients/OpenAICompatibleClient.h"
#include "LLMClients/VendorClients/VelmoraTeamClient.h"
#include "MLXLLMClient/MLXClient.h"
#include "Velmora/Providers/MLXModelPathManager.h"

namespace velmora {

namespace {

QCoro::Task<QStringList> serverModels(std::shared_ptr<LLMClient> client)
{
    try {
        co_return co_await client->fetchModels();
    } catch (...) {
        co_return QStringList();
    }
}

} // namespace

std::shared_ptr<LLMClient> LLMProviderSettings::makeClient() const
{
    switch (m_kind) {
    case LLMVendor::team: {
        const auto &team = std::get<TeamProviderSettings>(m_payload);
        return std::make_shared<VelmoraTeamClient>(team.domain, team.token);
    }
    case LLMVendor::openai: {
        const auto &s = std::get<APIKeyProviderSettings>(m_payload);
        if (s.useResponsesAPI)
            return std::make_shared<OpenAIResponsesClient>(OpenAIResponsesClient::withCustomDomain(s.key, s.customDomain));
        return std::make_shared<OpenAIClient>(s.key, s.customDomain, std::nullopt, s.customModels.value_or(QStringList()));
    }
    case LLMVendor::openaiCompatible: {
        const auto &s = std::get<OpenAICompatibleSettings>(m_payload);
        if (s.useResponsesAPI)
            return std::make_shared<OpenAIResponsesClient>(
                OpenAIResponsesClient::withBaseURL(s.AuthorizationValue.value_or(QString()), s.baseURL));
        return std::make_shared<OpenAICompatibleClient>(s.baseURL, s.AuthorizationValue.value_or(QString()),
                                                        s.AuthorizationHeader.value_or(QString()),
                                                        s.customModels.value_or(QStringList()));
    }
    case LLMVendor::anthropic: {
        const auto &s = std::get<APIKeyProviderSettings>(m_payload);
        return std::make_shared<ClaudeLLMClient>(s.key, ClaudeClient::defaultBaseURL(), s.customDomain,
                                                 s.customModels.value_or(QStringList()));
    }
    case LLMVendor::gemini: {
        const auto &s = std::get<APIKeyProviderSettings>(m_payload);
        return std::make_shared<GeminiChatClient>(GeminiClient(s.key, std::nullopt, GeminiClient::AuthType::apiKey,
                                                               s.customModels.value_or(QStringList())));
    }
    case LLMVendor::claudeCompatible: {
        const auto &s = std::get<OpenAICompatibleSettings>(m_payload);
        // The key goes in an "Authorization" bearer header only when the user named exactly that header.
        const auto auth = s.AuthorizationHeader == QStringLiteral("Authorization") ? ClaudeClient::AuthType::bearer
                                                                                    : ClaudeClient::AuthType::apiKey;
        return std::make_shared<ClaudeLLMClient>(s.AuthorizationValue.value_or(QString()), s.baseURL, std::nullopt,
                                                 s.customModels.value_or(QStringList()), auth);
    }
    case LLMVendor::minimax: {
        const auto &s = std::get<APIKeyProviderSettings>(m_payload);
        return std::make_shared<MiniMaxClient>(s.key, MiniMaxClient::defaultBaseURL(), s.customModels.value_or(QStringList()));
    }
    // Each of these vendors is served by a client of its own (named beside
    // it) that is not part of this build yet; until it is, the provider fails
    // honestly with "No service found" instead of pretending.
    case LLMVendor::cloud:            // CloudLLMClient
    case LLMVendor::openRouter:       // OpenRouterClient
    case LLMVendor::azure:            // AzureOpenAIClient
    case LLMVendor::ollama:           // OllamaClient
    case LLMVendor::groq:             // GroqClient
    case LLMVendor::moonshot:         // MoonshotClient
    case LLMVendor::deepSeek:         // DeepSeekClient
    case LLMVendor::mistral:          // MistralClient
    case LLMVendor::reka:             // RekaClient
    case LLMVendor::githubModels:     // GitHubModelsClient
    case LLMVendor::qwen:             // QwenClient
    case LLMVendor::yi:               // YiClient
    case LLMVendor::xAI:              // XaiClient
    case LLMVendor::zhipu:            // ZhipuClient
    case LLMVendor::volcano:          // VolcanoClient
    case LLMVendor::volcanoBots:      // VolcanoBotsClient
    case LLMVendor::siliconflow:      // SiliconFlowClient
    case LLMVendor::poe:              // PoeClient
    case LLMVendor::nvidia:           // NvidiaClient
        break;
    case LLMVendor::mlx:
        return std::make_shared<MLXClient>(MLXModelPathManager::modelsDirectory());
    // No chat client exists for this vendor at all.
    case LLMVendor::elevenLabs:
        break;
    // The system's on-device model has no backend on this platform; its
    // provider is never listed.
    case LLMVendor::foundationModels:
        break;
    }
    return std::make_shared<NoClient>();
}

bool LLMProviderSettings::supports(const QString &model) const
{
    return makeClient()->supportsModel(model);
}

bool LLMProviderSettings::isSpeechClient() const
{
    return clientConforms<SpeechClient>();
}

bool LLMProviderSettings::isTranscriptionClient() const
{
    return clientConforms<TranscriptionClient>();
}

QCoro::Task<QStringList> LLMProviderSettings::availableModels() const
{
    if (m_kind != LLMVendor::ollama)
        return settings().availableModels();
    return serverModels(makeClient());
}

} // namespace velmora
