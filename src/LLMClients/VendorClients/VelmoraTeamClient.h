#pragma once

// A self-hosted team server the user has joined: its domain and the member's token.

#include "LLMClients/ChatCompletions/OpenAICompatibleCompletion.h"
#include "LLMClients/MediaClients/OpenAICompatibleSpeechAdapter.h"
#include "LLMClients/MediaClients/OpenAICompatibleTranscription.h"

namespace velmora {

class VelmoraTeamClient : public OpenAICompatibleCompletion,
                          public OpenAICompatibleSpeechAdapter,
                          public OpenAICompatibleTranscription {
public:
    // Without a base URL: the domain as normalizedBaseAddress() makes it,
    // followed by "/v1".
    VelmoraTeamClient(QString domain, QString token, std::optional<QString> baseURL = std::nullopt);

    QString name() const override { return QStringLiteral("Team"); }
    // Ids that start with "gpt", "tts", "whisper", "o1", "o3" or "chatgpt".
    bool supportsModel(const QString &model) const override;
    QString baseURL() const override { return m_baseURL; }
    HttpHeaders headers() const override { return bearer(m_token); }

    const QString &domain() const { return m_domain; }
    const QString &token() const { return m_token; }

private:
    QString m_domain;
    QString m_token;
    QString m_baseURL;
};

} // namespace velmora
