// The client factory: which client class serves each settings case, and the
// questions that need a client.

#include "Velmora/Providers/LLMProviderSettings.h"

#include "LLMClients/NoClient.h"
#include "LLMClients/SpeechClient.h"
#include "LLMClients/TranscriptionClient.h"
#include "LLMClients/VendorClients/OpenAIClient.h"
#include "LLMClients/VendorClients/OpenAICompatibleClient.h"
#include "LLMClients/VendorClients/VelmoraTeamClient.h"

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
        // The Responses interface has its own client, not part of this build.
        if (s.useResponsesAPI)
            break;
        return std::make_shared<OpenAIClient>(s.key, s.customDomain, std::nullopt, s.customModels.value_or(QStringList()));
    }
    case LLMVendor::openaiCompatible: {
        const auto &s = std::get<OpenAICompatibleSettings>(m_payload);
        if (s.useResponsesAPI)
            break;
        return std::make_shared<OpenAICompatibleClient>(s.baseURL, s.AuthorizationValue.value_or(QString()),
                                                        s.AuthorizationHeader.value_or(QString()),
                                                        s.customModels.value_or(QStringList()));
    }
    default:
        // Every other vendor's client arrives with its own protocol support;
        // until then its providers fail honestly with "No service found". The
        // system model has no backend on this platform at all.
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
