// The client factory: which client class serves each settings case, and the
// questions that need a client.

#include "Velmora/Providers/LLMProviderSettings.h"

#include "LLMClients/NativeClients/ClaudeLLMClient.h"
#include "LLMClients/NativeClients/SystemModelClient.h"
#include "LLMClients/NativeClients/GeminiChatClient.h"
#include "LLMClients/NativeClients/OpenAIResponsesClient.h"
#include "LLMClients/NativeClients/RekaClient.h"
#include "LLMClients/NoClient.h"
#include "LLMClients/SpeechClient.h"
#include "LLMClients/TranscriptionClient.h"
#include "LLMClients/ServiceAddresses.h"
#include "LLMClients/VendorClients/AzureOpenAIClient.h"
#include "LLMClients/VendorClients/CloudLLMClient.h"
#include "LLMClients/VendorClients/DeepSeekClient.h"
#include "LLMClients/VendorClients/GitHubModelsClient.h"
#include "LLMClients/VendorClients/GroqClient.h"
#include "LLMClients/VendorClients/MistralClient.h"
#include "LLMClients/VendorClients/MoonshotClient.h"
#include "LLMClients/VendorClients/NvidiaClient.h"
#include "LLMClients/VendorClients/OllamaClient.h"
#include "LLMClients/VendorClients/OpenAIClient.h"
#include "LLMClients/VendorClients/OpenAICompatibleClient.h"
#include "LLMClients/VendorClients/OpenRouterClient.h"
#include "LLMClients/VendorClients/PoeClient.h"
#include "LLMClients/VendorClients/QwenClient.h"
#include "LLMClients/VendorClients/SiliconFlowClient.h"
#include "LLMClients/VendorClients/VelmoraTeamClient.h"
#include "LLMClients/VendorClients/VolcanoBotsClient.h"
#include "LLMClients/VendorClients/VolcanoClient.h"
#include "LLMClients/VendorClients/XaiClient.h"
#include "LLMClients/VendorClients/YiClient.h"
#include "LLMClients/VendorClients/ZhipuClient.h"
#include "LocalLLMClient/LocalModelClient.h"
#include "Velmora/Providers/LocalModelPathManager.h"

namespace velmora {

namespace {

// A failed fetch and an empty server list look the same to the caller, since every exception
// becomes an empty list. The client comes by value so that the coroutine frame owns a share of it
// and keeps it alive while fetchModels() is suspended.
QCoro::Task<QStringList> serverModels(std::shared_ptr<LLMClient> client)
{
    try {
        co_return co_await client->fetchModels();
    } catch (...) {
        co_return QStringList();
    }
}

// A client that lets its key go over plain http only when the user allowed it
// for the provider.
template<class Client, class... Args>
std::shared_ptr<LLMClient> made(std::optional<bool> allowInsecureSendKey, Args &&...args)
{
    auto client = std::make_shared<Client>(std::forward<Args>(args)...);
    // Only a present true passes: an absent optional compared with true is false, just like a
    // stored false. The flag is set before any caller holds the client.
    client->setAllowsKeyInTheClear(allowInsecureSendKey == true);
    return client;
}

QStringList customModels(const APIKeyProviderSettings &s)
{
    return s.customModels.value_or(QStringList());
}

// The mapping's key becomes the record's first field, in key order: {"d1": "gpt-4o"} gives {"d1",
// "gpt-4o"}. AzureUserPreferences keeps its map the other way round, model first, so the two maps
// cannot be exchanged.
QList<AzureDeployment> deploymentsOf(const APIKeyProviderSettings &s)
{
    QList<AzureDeployment> deployments;
    // A named copy, because value_or() returns a new map at each call and cbegin() and cend() must
    // belong to the same one.
    const QMap<QString, QString> mapping = s.modelMapping.value_or(QMap<QString, QString>());
    for (auto it = mapping.cbegin(); it != mapping.cend(); ++it)
        deployments.append({it.key(), it.value()});
    return deployments;
}

// Picks by kind alone. A kind that has no client here leaves the switch and gets a NoClient, so
// the result is never a null pointer.
std::shared_ptr<LLMClient> makeKeyedClient(LLMVendor kind, const APIKeyProviderSettings &s)
{
    switch (kind) {
    case LLMVendor::openai: {
        if (s.useResponsesAPI)
            return made<OpenAIResponsesClient>(s.allowInsecureSendKey,
                                               OpenAIResponsesClient::withCustomDomain(s.key, s.customDomain));
        // This constructor takes the optional itself, so absent and false reach it as different
        // values, which made() would fold into one.
        return std::make_shared<OpenAIClient>(s.key, s.customDomain, s.allowInsecureSendKey, customModels(s));
    }
    case LLMVendor::azure:
        return made<AzureOpenAIClient>(s.allowInsecureSendKey, s.key, s.customDomain.value_or(QString()), deploymentsOf(s));
    case LLMVendor::volcano:
        return made<VolcanoClient>(s.allowInsecureSendKey, s.key, s.modelMapping.value_or(QMap<QString, QString>()));
    case LLMVendor::openRouter: return made<OpenRouterClient>(s.allowInsecureSendKey, s.key, customModels(s));
    case LLMVendor::groq: return made<GroqClient>(s.allowInsecureSendKey, s.key, customModels(s));
    case LLMVendor::moonshot: return made<MoonshotClient>(s.allowInsecureSendKey, s.key, customModels(s));
    case LLMVendor::githubModels: return made<GitHubModelsClient>(s.allowInsecureSendKey, s.key, customModels(s));
    case LLMVendor::qwen: return made<QwenClient>(s.allowInsecureSendKey, s.key, customModels(s));
    case LLMVendor::xAI: return made<XaiClient>(s.allowInsecureSendKey, s.key, customModels(s));
    // The user's own GLM ids reach the client too, so that it serves them.
    case LLMVendor::zhipu: return made<ZhipuClient>(s.allowInsecureSendKey, s.key, customModels(s));
    case LLMVendor::volcanoBots: return made<VolcanoBotsClient>(s.allowInsecureSendKey, s.key, customModels(s));
    case LLMVendor::siliconflow: return made<SiliconFlowClient>(s.allowInsecureSendKey, s.key, customModels(s));
    case LLMVendor::poe: return made<PoeClient>(s.allowInsecureSendKey, s.key, customModels(s));
    case LLMVendor::nvidia: return made<NvidiaClient>(s.allowInsecureSendKey, s.key, customModels(s));
    case LLMVendor::deepSeek: return made<DeepSeekClient>(s.allowInsecureSendKey, s.key);
    case LLMVendor::mistral: return made<MistralClient>(s.allowInsecureSendKey, s.key);
    case LLMVendor::yi: return made<YiClient>(s.allowInsecureSendKey, s.key);
    case LLMVendor::anthropic:
        // Both the default base and the user's domain go in, unlike the Claude-compatible case of
        // makeClient(), which passes its own base and no domain.
        return made<ClaudeLLMClient>(s.allowInsecureSendKey, s.key, ClaudeClient::defaultBaseURL(), s.customDomain,
                                     customModels(s));
    case LLMVendor::gemini:
        return made<GeminiChatClient>(s.allowInsecureSendKey,
                                      GeminiClient(s.key, std::nullopt, GeminiClient::AuthType::apiKey, customModels(s)));
    case LLMVendor::minimax:
        return std::make_shared<MiniMaxClient>(s.key, MiniMaxClient::defaultBaseURL(), customModels(s));
    case LLMVendor::reka:
        return std::make_shared<RekaClient>(s.key, customModels(s));
    // No chat client exists for this vendor at all.
    case LLMVendor::elevenLabs:
        break;
    default:
        break;
    }
    return std::make_shared<NoClient>();
}

} // namespace

// Builds a new client on each call and keeps none. m_kind and the type held in m_payload must
// agree: the cases that use std::get throw std::bad_variant_access on a mismatch, while the
// default branch looks with std::get_if and falls back to NoClient.
std::shared_ptr<LLMClient> LLMProviderSettings::makeClient() const
{
    // Has to come before the switch: the cases pass the key or token from m_payload to the
    // client's constructor, so a payload completed later would not reach a client already built.
    readCredentials();
    switch (m_kind) {
    case LLMVendor::team: {
        const auto &team = std::get<TeamProviderSettings>(m_payload);
        return made<VelmoraTeamClient>(team.allowInsecureSendKey, team.domain, team.token);
    }
    case LLMVendor::openaiCompatible: {
        const auto &s = std::get<OpenAICompatibleSettings>(m_payload);
        // An absent authorization value becomes an empty string on both roads. The header name and
        // the custom models go to the chat completions client only.
        if (s.useResponsesAPI)
            return made<OpenAIResponsesClient>(
                s.allowInsecureSendKey, OpenAIResponsesClient::withBaseURL(s.AuthorizationValue.value_or(QString()), s.baseURL));
        return made<OpenAICompatibleClient>(s.allowInsecureSendKey, s.baseURL, s.AuthorizationValue.value_or(QString()),
                                            s.AuthorizationHeader.value_or(QString()), s.customModels.value_or(QStringList()));
    }
    case LLMVendor::ollama:
        return std::make_shared<OllamaClient>(std::get<OpenAICompatibleSettings>(m_payload).baseURL);
    case LLMVendor::claudeCompatible: {
        const auto &s = std::get<OpenAICompatibleSettings>(m_payload);
        // The key goes in an "Authorization" bearer header only when the user named exactly that header.
        const auto auth = s.AuthorizationHeader == QStringLiteral("Authorization") ? ClaudeClient::AuthType::bearer
                                                                                    : ClaudeClient::AuthType::apiKey;
        // The header comparison above is exact and case-sensitive: "authorization" in lower case,
        // or no header at all, selects apiKey.
        return made<ClaudeLLMClient>(s.allowInsecureSendKey, s.AuthorizationValue.value_or(QString()), s.baseURL,
                                     std::nullopt, s.customModels.value_or(QStringList()), auth);
    }
    case LLMVendor::cloud:
        return std::make_shared<CloudLLMClient>(std::get<CloudProviderSettings>(m_payload).token,
                                                QString::fromUtf16(Constants::cloudAPIBaseURL) + QStringLiteral("/1.1"));
    case LLMVendor::mlx:
        return std::make_shared<LocalModelClient>(LocalModelPathManager::modelsDirectory());
    // The system's on-device model has no backend on this platform: its
    // client reports it unavailable, and its provider is never listed.
    case LLMVendor::foundationModels:
        return std::make_shared<SystemModelClient>();
    default:
        // Key-based vendors are recognised by their payload type, not by a list of kinds, so a new
        // one needs its case in makeKeyedClient() and nothing here; without that case it gets a
        // NoClient.
        if (const auto *keyedSettings = std::get_if<APIKeyProviderSettings>(&m_payload))
            return makeKeyedClient(m_kind, *keyedSettings);
        break;
    }
    return std::make_shared<NoClient>();
}

bool LLMProviderSettings::supports(const QString &model) const
{
    // Each question costs a whole client, the credential step included, so a caller with many
    // models to check does better to hold one client from makeClient(). No null check is needed
    // because every return there hands out an object.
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
    // A list of the settings' own: no credential in it.
    if (m_kind != LLMVendor::ollama)
        return payloadSettings().availableModels();
    // This function is no coroutine: makeClient() runs during the call, outside the try in
    // serverModels(), so what it throws reaches the caller directly. Only a failure of the fetch
    // itself turns into an empty list.
    return serverModels(makeClient());
}

} // namespace velmora
